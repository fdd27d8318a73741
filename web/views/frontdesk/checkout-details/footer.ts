// The payment actions in the footer of the checkout details (pay, change of mode,
// safe deposit, product issue, storno, invoicing fee request), fetched with the
// dialog's first opening; they take these props and report their changes by
// these events.
import { defineAsyncComponent } from 'vue'
import type { RowRecord } from '@/core/components/table-types'
import type { Checkout } from '@/services/models'

export interface CheckoutFooterProps {
  /** The checkout as the dialog shows it. */
  checkout: Checkout
  /** The first row of the payments list; null until that list has answered. */
  firstPayment: RowRecord | null
  /** True until the items list has answered, then whether it holds a row. */
  hasItems: boolean
}

export interface CheckoutFooterEvents {
  /** Fields the actions changed on the checkout (its status after a payment or a deposit). */
  checkoutChanged: [fields: Partial<Checkout>]
  /** Fields the actions changed on the first payment (its mode after a change of mode). */
  paymentChanged: [fields: RowRecord]
}

export const CheckoutDetailsFooter = defineAsyncComponent(
  () => import('@/views/frontdesk/checkout-payments/CheckoutPaymentActions.vue'),
)

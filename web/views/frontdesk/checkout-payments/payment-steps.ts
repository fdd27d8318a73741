// What the payment steps share: the records they are given, the payloads they hand
// to their host, and when each of them is the step on screen.
import type { Id } from '@/services/models'
import type { FulfillDone } from '../checkout/checkout-steps'

export interface StepCheckout {
  id?: Id
  status?: string | null
  total?: number | null
  [field: string]: unknown
}

export interface StepPayment {
  id?: Id
  mode?: string | null
  status?: string | null
  amount?: number | null
  [field: string]: unknown
}

// The payloads the steps hand to their host are the checkout drawer's own.
export type { FulfillDone, PaymentDone } from '../checkout/checkout-steps'
export type IssuedItem = FulfillDone['items'][number]

/** A tanning session of the purchase, as the product-issue step shows it. */
export interface StepSession {
  id?: Id
  sequenceNumber?: number | string | null
  device?: { name?: string | null; [field: string]: unknown } | null
  deviceName?: string | null
  seconds?: number | null
  [field: string]: unknown
}

export interface CheckoutItem {
  product?: { id?: Id; name?: string | null; [field: string]: unknown } | null
  quantity?: number | null
  [field: string]: unknown
}

export type PaymentMode = 'cash' | 'card' | 'kiosk'

/** The props both pay steps take from their host. */
export interface PayStepProps {
  checkout: StepCheckout | null
  payment: StepPayment | null
  hideChangeButton?: boolean
  /** Inline in the host's page instead of a dialog. */
  embedded?: boolean
}

/** A pay step is on screen while its payment has its mode and the checkout waits for payment. */
export function payStepActive(
  checkout: StepCheckout | null | undefined,
  payment: StepPayment | null | undefined,
  mode: PaymentMode,
): boolean {
  return !!payment && payment.mode === mode && checkout?.status === 'created'
}

/** The product-issue step is on screen while the checkout is paid. */
export function fulfillStepActive(checkout: StepCheckout | null | undefined): boolean {
  return checkout?.status === 'paid'
}

export function idText(value: Id | null | undefined): string {
  return value === undefined || value === null ? '' : String(value)
}

/** The hand-over of every checkout item: its product and quantity. */
export function issuedItems(items: CheckoutItem[]): IssuedItem[] {
  return items.map((item) => ({
    productId: item.product?.id as Id,
    quantity: Number(item.quantity ?? 0),
  }))
}

/** The bed a session runs on, by its name. */
export function sessionBedName(session: StepSession): string {
  return session.device?.name ?? session.deviceName ?? ''
}

export function sessionKey(session: StepSession, index: number): string {
  const key = idText(session.id) || idText(session.sequenceNumber as Id | null | undefined)
  return key || `#${index}`
}

// The seam between the checkout drawer and the payment steps that fill it.
// The drawer shows one step at a time, picked from the created checkout and
// its payment, through a named slot per step; each slot gets the step's props
// and its event handlers as `on…` members, so `v-bind` of the slot props on a
// step component wires it whole. The handlers carry out the host's part of the
// step contract: a finished payment becomes the summary's `pay`, a switch of
// the payment mode its `changePaymentMethod`, a finished hand-over its
// `fulfill`, and a closed step closes the drawer and emits `reset`.
import type { Id } from '@/services/models'

export interface StepCheckout {
  id: Id
  status?: string
  [field: string]: unknown
}

export interface StepPayment {
  id?: Id
  mode?: string
  amount?: number
  [field: string]: unknown
}

export interface PaymentDone {
  paymentId: Id
  checkoutId: Id
  paidAmount: number
}

export interface FulfillDone {
  checkoutId: Id
  items: Array<{ productId: Id; quantity: number }>
}

interface StepBase {
  checkout: StepCheckout
  payment: StepPayment | null
  embedded: true
  onClose: () => void
}

export interface CardStepProps extends StepBase {
  manualCardPayment: boolean
  /** The host's failure to record the payment; empty while none. */
  payError: string
  /** The host has recorded the payment: the step shows its success. */
  payRecorded: boolean
  onDone: (payload: PaymentDone) => void
  onChangeToCash: () => void
}

export interface CashStepProps extends StepBase {
  onDone: (payload: PaymentDone) => void
  onChangeToCard: () => void
}

export interface FulfillStepProps extends StepBase {
  browningSessions: unknown[]
  onDone: (payload: FulfillDone) => void
}

/** The drawer's step slots: `card` (PayWithCard), `cash` (PayWithCash), `fulfill` (FulfillModal). */
export interface CheckoutStepSlots {
  card?: (props: CardStepProps) => unknown
  cash?: (props: CashStepProps) => unknown
  fulfill?: (props: FulfillStepProps) => unknown
}

export type CheckoutStepName = keyof CheckoutStepSlots

/** The step the drawer shows for a created checkout; none shows the overview. */
export function checkoutStep(
  checkout: { status?: unknown } | null | undefined,
  payment: { mode?: unknown } | null | undefined,
): CheckoutStepName | null {
  if (!checkout) return null
  if (checkout.status === 'paid') return 'fulfill'
  if (checkout.status !== 'created') return null
  if (payment?.mode === 'card') return 'card'
  if (payment?.mode === 'cash') return 'cash'
  return null
}

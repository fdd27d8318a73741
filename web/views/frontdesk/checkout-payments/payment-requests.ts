// The back-end calls of the payment steps and of the checkout's payment actions.
// The money-moving ones pass the client's cashier gate before anything is sent.
import { apiServiceFactory } from '@/services/api-service-factory'
import { postBody, seg } from '@/services/api-service'
import { rowsOf } from '@/core/components/service-call'
import type { Id } from '@/services/models'
import type { CheckoutItem, IssuedItem, StepPayment, StepSession } from './payment-steps'

const path = (checkoutId: Id, action: string) => `/checkouts/${seg(checkoutId)}/${action}`

export interface PayAnswer {
  status?: string
  sessions?: StepSession[] | null
  [field: string]: unknown
}

export async function payCheckout(
  checkoutId: Id,
  body: { paymentId: Id; paidAmount: number },
): Promise<PayAnswer> {
  return (await postBody<PayAnswer | null>(path(checkoutId, 'pay'), body)) ?? {}
}

export async function changePaymentMode(checkoutId: Id, mode: 'cash' | 'card'): Promise<void> {
  await postBody(path(checkoutId, mode === 'cash' ? 'to-cash' : 'to-card'))
}

export async function fulfillCheckout(checkoutId: Id, items: IssuedItem[]): Promise<void> {
  await postBody(path(checkoutId, 'fulfill'), { items })
}

export async function payToSafe(checkoutId: Id): Promise<{ status?: string }> {
  return (await postBody<{ status?: string } | null>(path(checkoutId, 'pay-to-safe'))) ?? {}
}

export async function requestFee(checkoutId: Id): Promise<void> {
  await postBody(path(checkoutId, 'billingo-fee-request'))
}

export async function retryCardPayment(checkoutId: Id): Promise<void> {
  await postBody(path(checkoutId, 'retry-card-payment'))
}

export const stornoPath = (checkoutId: Id) => path(checkoutId, 'storno')

const checkouts = () => apiServiceFactory.getService('checkoutApiService')

/** The checkout's items; an answer that is not a list reads as none. */
export async function loadItems(checkoutId: Id): Promise<CheckoutItem[]> {
  const answer = await checkouts().getItems({}, { id: checkoutId })
  return Array.isArray(answer) ? (answer as CheckoutItem[]) : []
}

/** The checkout's payments; an answer that is not a list reads as none. */
export async function loadPayments(checkoutId: Id): Promise<StepPayment[]> {
  const answer = await checkouts().getPayments({}, { id: checkoutId })
  return Array.isArray(answer) ? (answer as StepPayment[]) : []
}

/** Whether the studio has a card terminal device at all (the card step's automatic mode). */
export async function studioHasCardTerminal(): Promise<boolean> {
  const answer = await apiServiceFactory.getService('machineApiService').getAll({ limit: 1000 })
  return rowsOf(answer).some((d) => String(d.type ?? '').toLowerCase() === 'terminal')
}

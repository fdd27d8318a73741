// What a failed payment action tells the cashier.
import { failureText } from '@/core/components/failure-text'
import { ApiFailure } from '@/services/api-client'
import { cashierGateMessageKey } from '@/services/cashier-gate'

type Translate = (key: string) => string

/**
 * The back end's `message` (a list joined with ", "), else its `error`; a request
 * the cashier gate stopped says why in the cashier's language; else `fallback`.
 * Transport texts ("Request failed with status code 500") are never shown.
 */
export function paymentFailureText(failure: unknown, t: Translate, fallback: string): string {
  const message = failureText(failure, '')
  if (message !== '') return message
  if (failure instanceof ApiFailure) {
    if (failure.kind === 'ownership') return t(cashierGateMessageKey(failure.code))
    const body = failure.answer?.body as { error?: unknown } | null | undefined
    if (body && typeof body.error === 'string' && body.error.trim() !== '') return body.error
  }
  return fallback
}

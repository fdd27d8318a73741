import { ApiFailure, apiErrorMessage } from '@/services/api-client'

/**
 * What a failed request tells the user: the back end's `message` (a list joined
 * with ", "), else `fallback`; a refusal of the cashier gate reads as the staff's own text. Transport texts such as "HTTP 500" are never shown.
 */
export function failureText(failure: unknown, fallback: string): string {
  if (failure instanceof ApiFailure) {
    if (failure.kind === 'ownership') return apiErrorMessage(failure)
    const body = failure.answer?.body
    if (body && typeof body === 'object' && !Array.isArray(body)) {
      const message = (body as { message?: unknown }).message
      if (Array.isArray(message) && message.length > 0) return message.map(String).join(', ')
      if (typeof message === 'string' && message.trim() !== '') return message
    }
  }
  return fallback
}

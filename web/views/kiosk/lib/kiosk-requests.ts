// The kiosk shell's and welcome screen's back-end calls. A kiosk has no staff
// login: the back end knows it by its device headers.
import { apiClient, ApiFailure } from '@/services/api-client'
import type { ApiErrorBody, User } from '@/services/models'

/** The operator of the kiosk's studio, as the operator information lists it. */
export interface KioskOperator {
  name?: string
  address?: string
  taxId?: string
  contactName?: string
  contactEmail?: string
  contactPhone?: string
  [field: string]: unknown
}

export async function loadOperator(): Promise<KioskOperator> {
  const body = (await apiClient.get<KioskOperator | null>('/kiosk/subcompany')).body
  return body && typeof body === 'object' ? body : {}
}

/** The operator's phone, or '' when it has none. */
export async function loadSupportPhone(): Promise<string> {
  const phone = (await loadOperator()).contactPhone
  return typeof phone === 'string' ? phone.trim() : ''
}

/** The station's carousel images: a list, or an object with `imageUrls`; blanks dropped. */
export function imageUrlsOf(body: unknown): string[] {
  const list = Array.isArray(body)
    ? body
    : body && typeof body === 'object' && Array.isArray((body as { imageUrls?: unknown }).imageUrls)
      ? (body as { imageUrls: unknown[] }).imageUrls
      : []
  return list
    .filter((u): u is string => typeof u === 'string' && u.trim() !== '')
    .map((u) => u.trim())
}

export async function loadStationImages(): Promise<string[]> {
  return imageUrlsOf((await apiClient.get<unknown>('/kiosk/devices/current/images')).body)
}

export async function loginWithEmailPin(email: string, pinCode: string): Promise<User> {
  return (
    await apiClient.post<User>('/kiosk/auth/email-pin', {
      email: email.trim(),
      pinCode: pinCode.trim(),
    })
  ).body
}

export async function loginWithUuid(uuid: string): Promise<User> {
  return (await apiClient.get<User>(`/kiosk/auth/uuid/${encodeURIComponent(uuid)}`)).body
}

/** A failed login as the dialog says it: a message key, or the back end's own text. */
export type LoginError = { key: string } | { text: string }

function answerOf(failure: unknown): { status?: number; code?: string; message?: string } {
  if (!(failure instanceof ApiFailure)) return {}
  const { message, body } = failureOf(failure)
  const code =
    body && typeof body === 'object' && typeof (body as ApiErrorBody).code === 'string'
      ? (body as ApiErrorBody).code
      : undefined
  return { status: failure.status, code, message: message !== '' ? message : undefined }
}

export function classicLoginError(failure: unknown): LoginError {
  const { status, code, message } = answerOf(failure)
  if (status === 428 || code === 'USER_PIN_REQUIRED')
    return { key: 'kiosk.login.errors.pinRequired' }
  if (status === 404) return { key: 'kiosk.login.errors.emailNotFound' }
  if (status === 400) return { key: 'kiosk.login.errors.invalidPin' }
  return message ? { text: message } : { key: 'kiosk.login.errors.classicFailed' }
}

export function qrLoginError(failure: unknown): LoginError {
  const { status, message } = answerOf(failure)
  if (status === 404) return { key: 'kiosk.login.errors.uuidNotFound' }
  return message ? { text: message } : { key: 'kiosk.login.errors.qrFailed' }
}

/** The studio's beds as the kiosk's cleaning mode lists them. */
export async function loadKioskBeds(): Promise<unknown> {
  return (await apiClient.get<unknown>('/kiosk/beds')).body
}

/** The bed's waiting-time answer, as it came ({waitingSeconds}). */
export async function loadWaitingTime(deviceId: string): Promise<unknown> {
  return (
    await apiClient.get<unknown>(`/kiosk/devices/${encodeURIComponent(deviceId)}/waiting-time`)
  ).body
}

/** Reports a bed cleaned; the kiosk sends no cleaning time, it never saw the cleaning start. */
export async function resetBedCleaning(deviceId: string): Promise<void> {
  await apiClient.post(`/devices/${encodeURIComponent(deviceId)}/cleaning-reset`)
}

/** The customer's passes answer, as it came (a list). */
export async function loadCustomerPasses(userId: string): Promise<unknown> {
  return (await apiClient.get<unknown>(`/kiosk/users/${encodeURIComponent(userId)}/passes`)).body
}

/** One page of the tanning sessions a pass of the customer paid. */
export async function loadPassSessions(
  userId: string,
  passId: string,
  page: number,
  limit: number,
): Promise<unknown> {
  const path = `/kiosk/users/${encodeURIComponent(userId)}/passes/${encodeURIComponent(passId)}/sessions`
  return (await apiClient.get<unknown>(path, { query: { page, limit } })).body
}

/** The pass types the kiosk may sell, as they came (a paged answer). */
export async function loadKioskPassTypes(): Promise<unknown> {
  return (await apiClient.get<unknown>('/kiosk/pass-types', { query: { page: 1, limit: 1000 } }))
    .body
}

export async function validateKioskCheckout(request: object): Promise<unknown> {
  return (await apiClient.post<unknown>('/kiosk/checkouts/validate', request)).body
}

export async function createKioskCheckout(request: object): Promise<unknown> {
  return (await apiClient.post<unknown>('/kiosk/checkouts', request)).body
}

/** The card payment of a checkout: {status}. */
export async function loadKioskPayment(checkoutId: string): Promise<unknown> {
  return (
    await apiClient.get<unknown>(`/kiosk/checkouts/${encodeURIComponent(checkoutId)}/payment`)
  ).body
}

/** The back end's `message` of a failed request ("" without one), and its whole error body. */
export function failureOf(failure: unknown): { message: string; body: unknown } {
  if (!(failure instanceof ApiFailure)) return { message: '', body: null }
  const body = failure.answer?.body ?? null
  const message = body && typeof body === 'object' ? (body as ApiErrorBody).message : undefined
  const text = Array.isArray(message) ? message.join(', ') : message
  return { message: typeof text === 'string' ? text : '', body }
}

// Cash-register operations may only be done by the user who opened the
// studio's cashier session. The back end checks too; this gate stops the
// request before anything is sent and says why, so no screen half-acts.
import { messageKey } from '@/lib/message-key'
import { checkoutBelongsToOwnSession } from './cashier-ownership'
import type { CashierSession, Checkout } from './models'
import { ApiFailure, type HttpAnswer, type RequestOptions, type RequestRecord } from './http-client'
import { station } from './station-context'

export const CashierGateCode = {
  contextChanged: 'CASHIER_CONTEXT_CHANGED',
  checkoutOwnershipRequired: 'CHECKOUT_CASHIER_OWNERSHIP_REQUIRED',
  ownershipRequired: 'CASHIER_OWNERSHIP_REQUIRED',
} as const

export const CASHIER_GATE_MESSAGES: Record<string, string> = {
  [CashierGateCode.contextChanged]: 'Cash register context changed.',
  [CashierGateCode.checkoutOwnershipRequired]:
    'The purchase must belong to your current cash register session.',
  [CashierGateCode.ownershipRequired]:
    'Only the user who opened the cash register may perform this operation.',
}

/** What staff read for each refusal, as message keys. */
export const CASHIER_GATE_MESSAGE_KEYS: Record<string, string> = {
  [CashierGateCode.contextChanged]: messageKey('cashierContextChanged'),
  [CashierGateCode.checkoutOwnershipRequired]: messageKey('checkoutPaymentOwnershipRequired'),
  [CashierGateCode.ownershipRequired]: messageKey('cashierOwnershipRequired'),
}

/** The message key of a refusal's text; an unknown code reads as the plain ownership refusal. */
export function cashierGateMessageKey(code: string | undefined): string {
  return (
    (code && CASHIER_GATE_MESSAGE_KEYS[code]) ||
    CASHIER_GATE_MESSAGE_KEYS[CashierGateCode.ownershipRequired]!
  )
}

const READS = new Set(['GET', 'HEAD', 'OPTIONS'])
const PAYMENT_ACTIONS = [
  'pay',
  'pay-to-safe',
  'retry-card-payment',
  'to-card',
  'to-cash',
  'payment-mode',
]
const OTHER_CHECKOUT_ACTIONS = ['fulfill', 'cancel', 'refund']

function isRead(method: string | undefined): boolean {
  return READS.has((method ?? 'GET').toUpperCase())
}

function pathOf(url: string): string {
  const q = url.indexOf('?')
  return (q >= 0 ? url.slice(0, q) : url).replace(/^\/+|\/+$/g, '')
}

/** Whether a request changes the studio's cash register and so needs the cashier check. */
export function isCashierGuardedRequest(method: string | undefined, url: string): boolean {
  if (isRead(method)) return false
  const path = pathOf(url)
  if (path === 'checkouts/validate') return false
  const s = path.split('/')
  if (path === 'checkouts') return true
  if (s[0] === 'checkouts' && s.length === 2 && s[1] !== '') return true
  if (
    s[0] === 'checkouts' &&
    s.length === 3 &&
    s[1] !== '' &&
    [...PAYMENT_ACTIONS, ...OTHER_CHECKOUT_ACTIONS].includes(s[2]!)
  ) {
    return true
  }
  if (path === 'cashier-sessions/end') return true
  if (
    s[0] === 'cashier-sessions' &&
    s[1] === 'duties' &&
    s.length === 4 &&
    s[2] !== '' &&
    (s[3] === 'complete' || s[3] === 'review')
  ) {
    return true
  }
  if (path === 'cash-flow/cash') return true
  return path === 'product-stocks' || path.startsWith('product-stocks/')
}

/** The purchase id of a payment action (`checkouts/{id}/pay` and its siblings), else undefined. */
export function checkoutPaymentActionId(
  method: string | undefined,
  url: string,
): string | undefined {
  if (isRead(method)) return undefined
  const s = pathOf(url).split('/')
  if (s.length === 3 && s[0] === 'checkouts' && s[1] !== '' && PAYMENT_ACTIONS.includes(s[2]!)) {
    return s[1]
  }
  return undefined
}

function refuse(code: string, request: RequestRecord): ApiFailure {
  return new ApiFailure('ownership', CASHIER_GATE_MESSAGES[code]!, undefined, code, request)
}

type Getter = <T>(url: string, options?: RequestOptions) => Promise<HttpAnswer<T>>

function idText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}

/**
 * Lets the request through (at once when it is not guarded), or fails with an
 * ownership failure before anything of it is sent.
 */
export function cashierOwnershipGate(
  request: RequestRecord,
  get: Getter,
): Promise<void> | undefined {
  const app = station()
  if (app.mode === 'kiosk' || idText(app.studio.id) === 'root') return undefined
  if (!isCashierGuardedRequest(request.method, request.url ?? '')) return undefined
  return checkOwnership(request, get)
}

async function checkOwnership(request: RequestRecord, get: Getter): Promise<void> {
  const app = station()
  const studio = idText(app.studio.id)
  const user = idText(app.user.id)
  const changed = () => idText(app.studio.id) !== studio || idText(app.user.id) !== user

  const current = (await get<CashierSession | null>('/cashier-sessions')).body
  if (changed()) throw refuse(CashierGateCode.contextChanged, request)
  const session =
    current && typeof current === 'object' && idText((current as CashierSession).id) !== ''
      ? (current as CashierSession)
      : null
  app.setCashierSession(session)

  const checkoutId = checkoutPaymentActionId(request.method, request.url ?? '')
  if (checkoutId !== undefined) {
    const checkout = (await get<Checkout>(`/checkouts/${checkoutId}`)).body
    if (changed() || !checkoutBelongsToOwnSession(checkout, app.cashierSession, user)) {
      throw refuse(CashierGateCode.checkoutOwnershipRequired, request)
    }
  }
  if (!app.canOperateCashier) throw refuse(CashierGateCode.ownershipRequired, request)
}

// The simulated card terminal. A card payment sent to a terminal (a front-desk
// payment naming its terminal, or a kiosk's) waits there until the terminal
// reports what became of it: PAID, FAILED (a declined card) or CANCELLED. Tests
// report it themselves through /__control/terminal; the demo run lets the
// terminal answer by itself a few seconds after the payment reached it, as a
// customer paying there would, approving every card unless told to decline the
// next ones (/__control/terminal-auto).
import type { Platform } from './platform-types.ts'
import type { Entity } from './store.ts'
import { bad } from './request-checks.ts'
import { CHECKOUTS, PAYMENTS } from './money-records.ts'
import { completeSale } from './sale-completion.ts'
import { isSet } from './record-values.ts'

/** What a terminal reports of a card payment; PAID is the only paid one. */
const TERMINAL_STATES = new Set(['PAID', 'FAILED', 'CANCELLED'])

function terminalPayment(p: Platform, paymentId: unknown, checkoutId: unknown): Entity {
  const all = p.store.all(PAYMENTS)
  const found = isSet(paymentId)
    ? all.find((x) => String(x.id) === String(paymentId))
    : all.find((x) => isSet(checkoutId) && String(x.checkoutId) === String(checkoutId))
  if (!found) throw bad('paymentId or checkoutId must name a payment')
  return found
}

/** A card payment the terminal has in hand: sent to one and not yet answered. */
function atTerminal(p: Platform, payment: Entity): boolean {
  if (payment.mode !== 'card' || String(payment.status ?? '').toLowerCase() !== 'created')
    return false
  const checkout = p.store.find(CHECKOUTS, String(payment.checkoutId))
  if (!checkout || checkout.status !== 'created') return false
  // A front-desk payment without a terminal is confirmed by hand; no terminal answers it.
  return checkout.source === 'kiosk' || isSet(payment.posId ?? checkout.posId)
}

/**
 * When the payment reached the terminal: when it was made, or when it was last sent
 * again (after a decline, or switched to card). A time past the platform's clock is
 * no sending of this clock's.
 */
function reachedTerminal(payment: Entity, now: number): number {
  const times = [payment.createdAt, payment.updatedAt]
    .map((t) => Date.parse(String(t ?? '')) / 1000)
    .filter((t) => Number.isFinite(t) && t <= now)
  return times.length > 0 ? Math.max(...times) : now
}

/**
 * The terminal's report on a card payment. A kiosk's purchase has no cashier to
 * finish it, so the terminal's word pays it, and what follows a sale follows.
 */
function reportTerminal(p: Platform, payment: Entity, status: string): Entity {
  if (!TERMINAL_STATES.has(status)) throw bad('status must be PAID, FAILED or CANCELLED')
  if (payment.mode !== 'card') throw bad('the payment is not a card payment')
  if (String(payment.status ?? '').toLowerCase() !== 'created')
    throw bad(`a ${String(payment.status)} card payment is not at the terminal`)
  payment.status = status
  payment.terminalReportedAt = new Date(p.now() * 1000).toISOString()
  if (status === 'PAID') {
    payment.paidAmount = payment.amount
    payment.paidAt = payment.terminalReportedAt
    payment.transactionId = `SIM-${String(payment.id).slice(0, 8)}`
    const target = p.store.find(CHECKOUTS, String(payment.checkoutId))
    if (target?.source === 'kiosk' && target.status === 'created') {
      target.status = 'paid'
      completeSale(p, target)
    }
  }
  return payment
}

/**
 * The terminal's test control, and, given `autoSeconds` (the seconds from a payment
 * reaching the terminal to its answer), the terminal answering by itself. The answer
 * goes by the platform's clock, so a test can move time instead of waiting; the next
 * `decline` payments are declined.
 */
export function registerCardTerminal(p: Platform, autoSeconds: number | undefined): void {
  p.controlRoute('POST', 'terminal', (body) => ({
    body: reportTerminal(
      p,
      terminalPayment(p, body.paymentId, body.checkoutId),
      String(body.status ?? 'PAID').toUpperCase(),
    ),
  }))

  let declines = 0
  let seconds = autoSeconds
  p.onReset(() => {
    declines = 0
    seconds = autoSeconds
  })
  p.controlRoute('POST', 'terminal-auto', (body) => {
    if (body.seconds !== undefined) {
      const given = body.seconds
      if (given !== null && (typeof given !== 'number' || !(given >= 0)))
        throw bad('seconds must be a number of 0 or more, or null to answer by hand')
      seconds = given === null ? undefined : given
    }
    if (body.decline !== undefined) {
      if (typeof body.decline !== 'number' || !Number.isInteger(body.decline) || body.decline < 0)
        throw bad('decline must be a whole number of card payments')
      declines = body.decline
    }
    return { body: { seconds: seconds ?? null, decline: declines } }
  })

  const answer = () => {
    if (seconds === undefined) return
    const now = p.now()
    for (const payment of p.store.all(PAYMENTS)) {
      if (!atTerminal(p, payment)) continue
      if (now - reachedTerminal(payment, now) < seconds) continue
      const status = declines > 0 ? 'FAILED' : 'PAID'
      if (declines > 0) declines -= 1
      reportTerminal(p, payment, status)
    }
  }
  p.onTick(answer)
}

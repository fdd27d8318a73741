// A checkout's payment actions: paying it, switching its payment between cash and
// card, depositing renting income into the safe, handing over its products, storno,
// the invoicing fee request and sending a card payment to the terminal again. Each
// refuses what does not fit the checkout's state, so a screen never sees a wrong
// step pass as done. Paying books the money into the cashier session's records and
// sends the receipt to the gateway; a storno of a paid purchase gives the money
// back and sends its storno document. A card payment is paid only once the
// (simulated) card terminal said so.
import type { Platform, RouteContext } from './server.ts'
import { errorBody, HttpError, type Entity } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'
import { openSessionOf, roundCash } from './money-records.ts'
import { checkRefund, isRefund } from './cash-refunds.ts'
import { applyCardChange } from './card-deposits.ts'
import { completeSale } from './sale-completion.ts'

const CHECKOUTS = 'checkouts'
const PAYMENTS = 'checkout-payments'
const SESSIONS = 'checkout-sessions'

function checkout(ctx: RouteContext): Entity {
  return ctx.store.get(CHECKOUTS, ctx.params.id!)
}

function payments(ctx: RouteContext, checkoutId: string): Entity[] {
  return ctx.store.all(PAYMENTS).filter((p) => String(p.checkoutId) === checkoutId)
}

function firstPayment(ctx: RouteContext, target: Entity): Entity {
  const found = payments(ctx, String(target.id))[0]
  if (!found) throw bad('the checkout has no payment')
  return found
}

function requireStatus(target: Entity, status: string): void {
  if (target.status !== status) {
    throw bad(`a checkout in status ${String(target.status ?? '?')} cannot do this`)
  }
}

function stamp(ctx: RouteContext, ...records: Entity[]): void {
  const at = new Date(ctx.platform.now() * 1000).toISOString()
  for (const record of records) record.updatedAt = at
}

function isWhole(value: unknown, min: number): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= min
}

function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && value !== ''
}

const forbidden = (message: string) => new HttpError(403, errorBody(403, message))

/**
 * The cashier session a payment of the checkout is booked to: the caller's own
 * open one. A checkout of another session (or of another cashier's) is not the
 * caller's to take money for.
 */
function payingSession(ctx: RouteContext, target: Entity): Entity {
  const open = openSessionOf(ctx.store, ctx.headers['x-studio-id'] ?? '')
  if (!open) throw bad('the studio has no open cashier session')
  const by = (open.startedBy ?? {}) as Entity
  if (String(by.userId ?? '') !== (ctx.claims?.sub ?? ''))
    throw forbidden('the open cashier session belongs to another user')
  const own = (target.cashierSession ?? null) as Entity | null
  if (own && isSet(own.id) && String(own.id) !== String(open.id))
    throw forbidden("the checkout belongs to another cashier session, not the caller's open one")
  return open
}

/** What a cashier may book as paid: the payment's amount; in cash also rounded to 5 Ft. */
function checkPaidAmount(payment: Entity, paid: unknown): number {
  if (typeof paid !== 'number' || !Number.isInteger(paid))
    throw bad('paidAmount must be a whole number of forints')
  const amount = Number(payment.amount ?? 0)
  const allowed = payment.mode === 'cash' ? [amount, roundCash(amount)] : [amount]
  if (!allowed.includes(paid)) {
    const rounded = payment.mode === 'cash' && roundCash(amount) !== amount
    throw bad(
      `paidAmount must be the payment's amount, ${amount} Ft${rounded ? ` (or ${roundCash(amount)} Ft rounded to 5)` : ''}, not ${paid} Ft`,
    )
  }
  return paid
}

export function registerCheckoutPaymentRoutes(p: Platform): void {
  p.route('POST', `/${CHECKOUTS}/:id/pay`, (ctx) => {
    const body = objectBody(ctx.body)
    const target = checkout(ctx)
    requireStatus(target, 'created')
    const payment = payments(ctx, String(target.id)).find(
      (one) => isSet(body.paymentId) && String(one.id) === String(body.paymentId),
    )
    if (!payment) throw bad('paymentId must name a payment of the checkout')
    if (!['cash', 'card'].includes(String(payment.mode))) {
      throw bad(`a ${String(payment.mode ?? '?')} payment is not paid at the front desk`)
    }
    const session = payingSession(ctx, target)
    const refund = isRefund(payment)
      ? checkRefund(ctx.store, session, payment, body.paidAmount)
      : null
    const paid = refund ? refund.paidAmount : checkPaidAmount(payment, body.paidAmount)
    if (payment.mode === 'card' && String(payment.status) !== 'PAID')
      throw new HttpError(
        409,
        errorBody(409, 'the card terminal has not reported this payment as paid'),
      )
    payment.status = 'paid'
    payment.paidAmount = paid
    payment.paidAt = new Date(ctx.platform.now() * 1000).toISOString()
    payment.cashierSessionId = session.id
    if (refund) payment.cashRegisterId = refund.cashRegisterId
    target.cashierSession = target.cashierSession ?? { id: session.id }
    target.cashierSessionId = session.id
    target.status = 'paid'
    stamp(ctx, payment, target)
    applyCardChange(ctx.store, target)
    if (refund) ctx.platform.fiscal.refund(target)
    else completeSale(ctx.platform, target)
    const sessions = ctx.store.all(SESSIONS).filter((s) => String(s.checkoutId) === target.id)
    return { status: 201, body: { ...target, sessions } }
  })

  for (const [action, from, to] of [
    ['to-cash', 'card', 'cash'],
    ['to-card', 'cash', 'card'],
  ] as const) {
    p.route('POST', `/${CHECKOUTS}/:id/${action}`, (ctx) => {
      noBody(ctx.body)
      const target = checkout(ctx)
      requireStatus(target, 'created')
      if (target.autoGeneratedRentingIncome === true)
        throw bad('renting income is paid to the safe')
      const payment = firstPayment(ctx, target)
      if (payment.mode !== from) throw bad(`the payment is not a ${from} payment`)
      if (to === 'card' && isRefund(payment)) throw bad('money is paid back in cash, not by card')
      payment.mode = to
      payment.status = 'created'
      stamp(ctx, payment, target)
      return { status: 201, body: target }
    })
  }

  p.route('POST', `/${CHECKOUTS}/:id/pay-to-safe`, (ctx) => {
    noBody(ctx.body)
    const target = checkout(ctx)
    requireStatus(target, 'created')
    if (target.autoGeneratedRentingIncome !== true) {
      throw bad('only renting income is deposited into the safe')
    }
    target.status = 'paid'
    for (const payment of payments(ctx, String(target.id))) payment.status = 'paid'
    stamp(ctx, target)
    return { status: 201, body: target }
  })

  p.route('POST', `/${CHECKOUTS}/:id/fulfill`, (ctx) => {
    const items = objectBody(ctx.body).items
    const target = checkout(ctx)
    requireStatus(target, 'paid')
    if (!Array.isArray(items)) throw bad('items must be a list')
    for (const item of items) {
      const entry = objectBody(item)
      if (!isSet(entry.productId) || !isWhole(entry.quantity, 1)) {
        throw bad('every item needs a productId and a quantity of 1 or more')
      }
    }
    target.status = 'fulfilled'
    target.fulfilledItems = items
    stamp(ctx, target)
    return { status: 201, body: target }
  })

  // A purchase not yet paid is called off; a paid one is reversed: its money goes back
  // out of the register and its receipt gets its storno document.
  p.route('POST', `/${CHECKOUTS}/:id/storno`, async (ctx) => {
    noBody(ctx.body)
    const target = checkout(ctx)
    if (!['created', 'paid', 'fulfilled'].includes(String(target.status))) {
      throw bad(`a checkout in status ${String(target.status ?? '?')} cannot do this`)
    }
    const wasPaid = target.status !== 'created'
    // Cash paid back over the counter has its refund document; no storno takes it back in.
    if (wasPaid && payments(ctx, String(target.id)).some(isRefund))
      throw bad('a refund paid out is not reversed by a storno')
    if (wasPaid) await ctx.platform.fiscal.storno(target)
    target.status = 'storno'
    for (const payment of payments(ctx, String(target.id)))
      payment.status = wasPaid && String(payment.status) === 'paid' ? 'refunded' : 'cancelled'
    stamp(ctx, target)
    return { status: 201, body: target }
  })

  p.route('POST', `/${CHECKOUTS}/:id/billingo-fee-request`, (ctx) => {
    noBody(ctx.body)
    const target = checkout(ctx)
    requireStatus(target, 'created')
    const user = target.user as Entity | null | undefined
    if (!user || !isSet(user.reseller)) throw bad('a fee request is made for resellers only')
    if (isSet(target.billingoFeeRequestId)) {
      throw new HttpError(409, errorBody(409, 'the checkout has a fee request already'))
    }
    target.billingoFeeRequestId = `bfr-${String(target.id)}`
    stamp(ctx, target)
    return { status: 201, body: target }
  })

  p.route('POST', `/${CHECKOUTS}/:id/retry-card-payment`, (ctx) => {
    noBody(ctx.body)
    const target = checkout(ctx)
    requireStatus(target, 'created')
    const payment = firstPayment(ctx, target)
    if (payment.mode !== 'card') throw bad('the payment is not a card payment')
    if (!['created', 'failed', 'cancelled'].includes(String(payment.status ?? '').toLowerCase())) {
      throw bad(`a ${String(payment.status)} card payment is not sent again`)
    }
    payment.status = 'created'
    stamp(ctx, payment)
    return { status: 201, body: payment }
  })
}

// A checkout's payment actions: paying it, switching its payment between cash and
// card, depositing renting income into the safe, handing over its products, storno,
// the invoicing fee request and sending a card payment to the terminal again. Each
// refuses what does not fit the checkout's state, so a screen never sees a wrong
// step pass as done. Paying books the money into the cashier session's records and
// sends the receipt to the gateway; a storno of a paid purchase gives the money
// back and sends its storno document. The card terminal is simulated through
// /__control/terminal; a card payment the cashier confirmed by hand (no terminal
// at the station) is booked the same way.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'
import { openSessionOf, roundCash, tipOf } from './money-records.ts'
import { checkRefund, isRefund } from './cash-refunds.ts'
import { applyCardChange } from './card-deposits.ts'
import { completeSale } from './sale-completion.ts'
import { returnSoldStock } from './sold-stock.ts'
import { isSet } from './record-values.ts'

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
  if (!found) throw bad('A vásárlásnak nincs fizetése.')
  return found
}

function requireStatus(target: Entity, status: string): void {
  if (target.status !== status) {
    throw bad(`${String(target.status ?? '?')} állapotú vásárláson ez nem végezhető el.`)
  }
}

function stamp(ctx: RouteContext, ...records: Entity[]): void {
  const at = new Date(ctx.platform.now() * 1000).toISOString()
  for (const record of records) record.updatedAt = at
}

function isWhole(value: unknown, min: number): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= min
}

const forbidden = (message: string) => new HttpError(403, errorBody(403, message))

/**
 * The cashier session a payment of the checkout is booked to: the caller's own
 * open one. A checkout of another session (or of another cashier's) is not the
 * caller's to take money for.
 */
function payingSession(ctx: RouteContext, target: Entity): Entity {
  const open = openSessionOf(ctx.store, ctx.headers['x-studio-id'] ?? '')
  if (!open) throw bad('A stúdióban nincs nyitott kassza.')
  const by = (open.startedBy ?? {}) as Entity
  if (String(by.userId ?? '') !== (ctx.claims?.sub ?? ''))
    throw forbidden('A nyitott kasszát egy másik munkatárs nyitotta.')
  const own = (target.cashierSession ?? null) as Entity | null
  if (own && isSet(own.id) && String(own.id) !== String(open.id))
    throw forbidden('A vásárlás egy másik kasszanyitáshoz tartozik, nem a te nyitott kasszádhoz.')
  return open
}

/**
 * What a cashier may book as paid: the payment's amount; in cash also that
 * rounded to 5 Ft, or a larger round sum the customer paid leaving the rest as
 * a tip. A card payment is booked at its amount, whether the terminal reported
 * it or the cashier confirmed it by hand (a station without a terminal).
 */
function checkPaidAmount(payment: Entity, paid: unknown): number {
  if (typeof paid !== 'number' || !Number.isInteger(paid))
    throw bad('A fizetett összeg (paidAmount) egész forintösszeg kell legyen.')
  const amount = Number(payment.amount ?? 0)
  if (payment.mode === 'cash') {
    const least = Math.min(amount, roundCash(amount))
    if (paid < least)
      throw bad(`A fizetett összeg (${paid} Ft) kevesebb a fizetendőnél (${least} Ft).`)
    return paid
  }
  if (paid !== amount)
    throw bad(`A kártyás fizetés összege a fizetendő összeg, ${amount} Ft, nem ${paid} Ft.`)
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
    if (!payment) throw bad('A paymentId nem a vásárlás egyik fizetése.')
    if (!['cash', 'card'].includes(String(payment.mode))) {
      throw bad(`${String(payment.mode ?? '?')} módú fizetés nem a recepción fizetendő.`)
    }
    const session = payingSession(ctx, target)
    const refund = isRefund(payment)
      ? checkRefund(ctx.store, session, payment, body.paidAmount)
      : null
    const paid = refund ? refund.paidAmount : checkPaidAmount(payment, body.paidAmount)
    payment.status = 'paid'
    payment.paidAmount = paid
    payment.tip = tipOf(payment)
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
        throw bad('A bérleti bevételt a széfbe kell befizetni.')
      const payment = firstPayment(ctx, target)
      if (payment.mode !== from) throw bad(`A fizetés nem ${from} módú.`)
      if (to === 'card' && isRefund(payment))
        throw bad('A visszafizetés készpénzben történik, nem kártyával.')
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
      throw bad('Csak bérleti bevétel fizethető be a széfbe.')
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
    if (!Array.isArray(items)) throw bad('Az items mezőt listában kell megadni.')
    for (const item of items) {
      const entry = objectBody(item)
      if (!isSet(entry.productId) || !isWhole(entry.quantity, 1)) {
        throw bad('Minden tételhez productId és legalább 1 mennyiség kell.')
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
      throw bad(`${String(target.status ?? '?')} állapotú vásárláson ez nem végezhető el.`)
    }
    const wasPaid = target.status !== 'created'
    // Cash paid back over the counter has its refund document; no storno takes it back in.
    if (wasPaid && payments(ctx, String(target.id)).some(isRefund))
      throw bad('A kifizetett visszatérítés nem sztornózható.')
    if (wasPaid) await ctx.platform.fiscal.storno(target)
    target.status = 'storno'
    for (const payment of payments(ctx, String(target.id)))
      payment.status = wasPaid && String(payment.status) === 'paid' ? 'refunded' : 'cancelled'
    if (wasPaid)
      returnSoldStock(ctx.store, target, new Date(ctx.platform.now() * 1000).toISOString())
    stamp(ctx, target)
    return { status: 201, body: target }
  })

  p.route('POST', `/${CHECKOUTS}/:id/billingo-fee-request`, (ctx) => {
    noBody(ctx.body)
    const target = checkout(ctx)
    requireStatus(target, 'created')
    const user = target.user as Entity | null | undefined
    if (!user || !isSet(user.reseller)) throw bad('Díjbekérő csak viszonteladónak készíthető.')
    if (isSet(target.billingoFeeRequestId)) {
      throw new HttpError(409, errorBody(409, 'A vásárláshoz már készült díjbekérő.'))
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
    if (payment.mode !== 'card') throw bad('A fizetés nem kártyás fizetés.')
    if (!['created', 'failed', 'cancelled'].includes(String(payment.status ?? '').toLowerCase())) {
      throw bad(`${String(payment.status)} állapotú kártyás fizetés nem küldhető újra.`)
    }
    payment.status = 'created'
    stamp(ctx, payment)
    return { status: 201, body: payment }
  })
}

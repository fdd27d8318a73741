// What a kiosk customer buys with: the expected waiting time of each bed, the
// logged-in customer's own passes and the tanning sessions paid from one of
// them; the kiosk's purchase, priced as the front desk's is, paid by card or
// by passes alone, and its card payment's state. The bed reservations are the
// front desk's first-come ones, shared. Validation errors, the coverage flag
// and the card payment's later states are not made up here: tests script them
// through the control API's answer rules.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity } from './store.ts'
import { BED_TYPES } from './device-routes.ts'
import { kioskDevice } from './kiosk-routes.ts'
import { createCheckout, price, validation, type Priced } from './checkout-routes.ts'
import { bad } from './request-checks.ts'

const PASS_USES = 'pass-sessions'
const KIOSK_MODES = new Set(['card', 'nothing'])

/** What a kiosk may buy: its own source, a card payment or none, nothing to pay for none. */
function kioskPurchase(body: Record<string, unknown>, priced: Priced): void {
  if (body.source !== 'kiosk') throw bad('A source értéke csak "kiosk" lehet.')
  if (!KIOSK_MODES.has(String(body.paymentMode)))
    throw bad('A paymentMode értéke card vagy nothing lehet.')
  if (Array.isArray(body.items) && body.items.length > 0) throw bad('A kioszk nem árul terméket.')
  if (body.paymentMode === 'nothing' && priced.subtotal > 0)
    throw bad('A nothing fizetési mód csak fizetendő nélküli vásárláshoz való.')
}

/** A bed of the calling kiosk's own studio. */
function studioBed(ctx: RouteContext): Entity {
  const studioId = String(kioskDevice(ctx).studioId ?? '')
  const bed = ctx.store.find('devices', ctx.params.id!)
  if (!bed || !BED_TYPES.has(String(bed.type ?? '')) || String(bed.studioId) !== studioId)
    throw new HttpError(404, errorBody(404, `A szolárium nem található: ${ctx.params.id}.`))
  return bed
}

function customer(ctx: RouteContext): Entity {
  kioskDevice(ctx)
  const user = ctx.store.find('users', ctx.params.userId!)
  if (!user || user.active === false)
    throw new HttpError(404, errorBody(404, `Az ügyfél nem található: ${ctx.params.userId}.`))
  return user
}

function ownerOf(pass: Entity): string {
  const user = pass.user as Entity | null | undefined
  return String(pass.userId ?? user?.id ?? '')
}

function customerPass(ctx: RouteContext): Entity {
  const user = customer(ctx)
  const pass = ctx.store.find('passes', ctx.params.passId!)
  if (!pass)
    throw new HttpError(404, errorBody(404, `A bérlet nem található: ${ctx.params.passId}.`))
  if (ownerOf(pass) !== String(user.id))
    throw new HttpError(403, errorBody(403, 'A bérlet másik ügyfélhez tartozik.'))
  return pass
}

/** Seconds the bed's own record says one waits; a record without it has no queue to wait for. */
function waitingSeconds(bed: Entity): number {
  const value = Number(bed.waitingSeconds ?? 0)
  return Number.isFinite(value) && value > 0 ? Math.round(value) : 0
}

export function registerKioskSaleRoutes(p: Platform): void {
  p.route('GET', '/kiosk/devices/:id/waiting-time', (ctx) => {
    const bed = studioBed(ctx)
    return { body: { deviceId: String(bed.id), waitingSeconds: waitingSeconds(bed) } }
  })

  p.route('GET', '/kiosk/users/:userId/passes', (ctx) => {
    const id = String(customer(ctx).id)
    return { body: ctx.store.all('passes').filter((pass) => ownerOf(pass) === id) }
  })

  p.route('GET', '/kiosk/users/:userId/passes/:passId/sessions', (ctx) => {
    const id = String(customerPass(ctx).id)
    const rows = ctx.store.all(PASS_USES).filter((use) => String(use.passId) === id)
    return { body: pageOf(rows, ctx.query) }
  })

  p.route('POST', '/kiosk/checkouts/validate', (ctx) => {
    kioskDevice(ctx)
    const { body, priced } = price(ctx)
    if (body.source !== 'kiosk') throw bad('A source értéke csak "kiosk" lehet.')
    return { status: 201, body: validation(priced, body) }
  })

  p.route('POST', '/kiosk/checkouts', (ctx) => {
    kioskDevice(ctx)
    return createCheckout(ctx, () => null, kioskPurchase)
  })

  p.route('GET', '/kiosk/checkouts/:id/payment', (ctx) => {
    kioskDevice(ctx)
    const checkout = ctx.store.get('checkouts', ctx.params.id!)
    const payment = ctx.store.all('checkout-payments').find((x) => x.checkoutId === checkout.id)
    return { body: { checkoutId: checkout.id, status: payment?.status ?? checkout.status } }
  })
}

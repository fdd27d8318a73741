// The front desk's checkout: the cart priced and checked from the seed, the
// purchase created with its payment and tanning sessions, and what the
// checkout screen reads around it (the cashier session's card terminals,
// recommended products, active campaigns, a customer's last session).
// Errors, pre-orders and the coverage flag are not made up here: tests script
// them through the control API's answer rules.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity } from './store.ts'
import { bad, objectBody } from './request-checks.ts'
import { studioDevices } from './device-routes.ts'
import { openSessionOf, registersOf } from './money-records.ts'
import { commissionOf, commissionRate } from './session-reports.ts'
import { applyCardChange, cardChange, type CardChange } from './card-deposits.ts'
import { nextTicketNumber } from './bed-runs.ts'
import { completeSale } from './sale-completion.ts'
import { isSet } from './record-values.ts'

const MODES = new Set(['card', 'cash', 'kiosk', 'nothing'])
const COVERAGE = new Set(['pay_difference', 'consume_more_minutes'])
const SOURCES = new Set(['kestrow', 'kiosk'])
const DEFAULT_PASS_MINIMUM_MINUTES = 8
/** One loyalty point per this many forints spent. */
const FORINTS_PER_POINT = 100

interface PricedLine {
  gross: number
  discount: number
}

export interface Priced {
  subtotal: number
  discount: number
  items: Array<{ product: Entity; quantity: number; price: number; discount: number }>
  sessions: Array<{
    device: Entity
    seconds: number
    price: number
    discount: number
    parts: Array<{ passId: string; seconds: number }>
  }>
  passes: Array<{
    passType: Entity
    entry: Record<string, unknown>
    price: number
    discount: number
  }>
  card?: CardChange
}

function list(body: Record<string, unknown>, key: string): Record<string, unknown>[] {
  const value = body[key] ?? []
  if (!Array.isArray(value)) throw bad(`A(z) ${key} mezőt listában kell megadni.`)
  return value.map((entry, i) => {
    if (typeof entry !== 'object' || entry === null || Array.isArray(entry))
      throw bad(`A(z) ${key}[${i}] elem objektum kell legyen.`)
    return entry as Record<string, unknown>
  })
}

function number(value: unknown, field: string, min = 0): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < min)
    throw bad(`A(z) ${field} legalább ${min} kell legyen.`)
  return value
}

function discounted(price: number, fraction: number): PricedLine {
  const discount = price * Math.min(1, Math.max(0, fraction))
  return { gross: price, discount }
}

/** A discount counts only with a reason: one without is a request the platform refuses. */
function checkDiscount(entry: Record<string, unknown>, field: string): void {
  const value = Number(entry.discountPercentage ?? 0)
  if (!Number.isFinite(value) || value < 0)
    throw bad(`A(z) ${field}.discountPercentage nem lehet negatív.`)
  const reason = typeof entry.discountComment === 'string' ? entry.discountComment.trim() : ''
  if (value > 0 && reason === '')
    throw bad(`A(z) ${field} kedvezményéhez indoklás (discountComment) kell.`)
}

/** A pass a session's minutes are taken from: the customer's own, or one bought in this cart. */
function checkPass(
  ctx: RouteContext,
  body: Record<string, unknown>,
  passId: string,
  field: string,
) {
  const bought = Array.isArray(body.passes)
    ? body.passes.some((p) => String((p as Record<string, unknown>)?.id ?? '') === passId)
    : false
  if (bought) return
  const pass = passId === '' ? undefined : ctx.store.find('passes', passId)
  if (!pass) throw bad(`A(z) ${field}.passId nem egy bérlet azonosítója.`)
  const owner = String(pass.userId ?? (pass.user as Entity | undefined)?.id ?? '')
  if (owner !== String(body.userId ?? '')) throw bad(`A(z) ${field}.passId nem az ügyfél bérlete.`)
}

function priceOf(record: Entity): number {
  return Number(record.defaultPrice ?? record.price ?? 0) || 0
}

/** Checks the body the way the platform would and prices it from the seed. */
export function price(ctx: RouteContext): { body: Record<string, unknown>; priced: Priced } {
  const body = objectBody(ctx.body)
  if (!SOURCES.has(String(body.source))) throw bad('A source értéke "kestrow" vagy "kiosk" lehet.')
  if (!MODES.has(String(body.paymentMode)))
    throw bad('A paymentMode értéke card, cash, kiosk vagy nothing lehet.')
  if (isSet(body.passCoverageMode) && !COVERAGE.has(String(body.passCoverageMode)))
    throw bad('A passCoverageMode értéke pay_difference vagy consume_more_minutes lehet.')
  if (isSet(body.userId) && !ctx.store.find('users', String(body.userId)))
    throw bad(`A(z) ${String(body.userId)} azonosító nem ügyfélé.`)
  if (isSet(body.cashRegisterId)) {
    const register = ctx.store.find('devices', String(body.cashRegisterId))
    if (register?.type !== 'cash_register')
      throw bad('A cashRegisterId nem egy kassza azonosítója.')
  }
  const studio = ctx.store.find('studios', ctx.headers['x-studio-id'] ?? '')
  const passMinimum = Number(studio?.passMinimumMinutes ?? DEFAULT_PASS_MINIMUM_MINUTES)

  const priced: Priced = { subtotal: 0, discount: 0, items: [], sessions: [], passes: [] }
  const add = (line: PricedLine) => {
    priced.subtotal += line.gross - line.discount
    priced.discount += line.discount
  }
  list(body, 'items').forEach((item, i) => {
    const product = ctx.store.find('products', String(item.productId ?? ''))
    if (!product) throw bad(`Az items[${i}].productId nem egy termék azonosítója.`)
    const quantity = number(item.quantity, `items[${i}].quantity`, 1)
    checkDiscount(item, `items[${i}]`)
    const line = discounted(priceOf(product) * quantity, Number(item.discountPercentage ?? 0))
    add(line)
    priced.items.push({
      product,
      quantity,
      price: line.gross - line.discount,
      discount: line.discount,
    })
  })
  list(body, 'sessions').forEach((session, i) => {
    const device = ctx.store.find('devices', String(session.deviceId ?? ''))
    if (!device || !/bed/i.test(String(device.type ?? '')))
      throw bad(`A sessions[${i}].deviceId nem egy szolárium azonosítója.`)
    const seconds = number(session.seconds, `sessions[${i}].seconds`, 1)
    checkDiscount(session, `sessions[${i}]`)
    const parts = (Array.isArray(session.parts) ? session.parts : []).map((part, j) => {
      const p = (part ?? {}) as Record<string, unknown>
      const used = {
        passId: String(p.passId ?? ''),
        seconds: number(p.seconds, `sessions[${i}].parts[${j}].seconds`),
      }
      if (used.seconds > 0) checkPass(ctx, body, used.passId, `sessions[${i}].parts[${j}]`)
      return used
    })
    const byPass = parts.reduce((sum, p) => sum + p.seconds, 0)
    const minutes = byPass > 0 ? Math.max(seconds / 60, passMinimum) : seconds / 60
    const paidMinutes = Math.max(0, minutes - byPass / 60)
    const line = discounted(
      Math.round(paidMinutes * (Number(device.minutePrice) || 0)),
      Number(session.discountPercentage ?? 0) / 100,
    )
    add(line)
    priced.sessions.push({
      device,
      seconds,
      price: line.gross - line.discount,
      discount: line.discount,
      parts: parts.filter((p) => p.seconds > 0),
    })
  })
  list(body, 'passes').forEach((pass, i) => {
    const passType = ctx.store.find('pass-types', String(pass.passTypeId ?? ''))
    if (!passType) throw bad(`A passes[${i}].passTypeId nem egy bérlettípus azonosítója.`)
    checkDiscount(pass, `passes[${i}]`)
    const line = discounted(priceOf(passType), Number(pass.discountPercentage ?? 0) / 100)
    add(line)
    priced.passes.push({
      passType,
      entry: pass,
      price: line.gross - line.discount,
      discount: line.discount,
    })
  })
  priced.card = cardChange(ctx.store, ctx.headers['x-studio-id'] ?? '', body)
  priced.subtotal += priced.card.amount
  priced.subtotal = Math.round(priced.subtotal)
  priced.discount = Math.round(priced.discount)
  return { body, priced }
}

/** The platform gives points to a customer only: a guest's purchase earns none (null). */
export function validation(priced: Priced, body: Record<string, unknown>) {
  const customer = body.userId !== undefined && body.userId !== null && body.userId !== ''
  return {
    checkout: {
      subtotal: priced.subtotal,
      discount: priced.discount,
      earnedPoints: customer ? Math.max(0, Math.floor(priced.subtotal / FORINTS_PER_POINT)) : null,
      campaigns: [],
    },
    errors: [],
    hasExpensivePassCoverage: false,
    sessions: priced.sessions.map((s) => ({ deviceId: s.device.id, usages: s.parts })),
    preorders: [],
  }
}

function openSession(ctx: RouteContext): Entity | undefined {
  return openSessionOf(ctx.store, ctx.headers['x-studio-id'] ?? '')
}

/** What the front desk's purchase must say about its money before it is booked. */
function checkFrontDeskMoney(ctx: RouteContext, body: Record<string, unknown>, priced: Priced) {
  const mode = String(body.paymentMode)
  if (mode === 'kiosk' && priced.subtotal < 0)
    throw bad('A visszafizetés a recepción, készpénzben történik.')
  if (mode === 'kiosk') return
  if (mode === 'nothing' && priced.subtotal !== 0)
    throw bad(
      `A nothing fizetési mód csak 0 Ft-os vásárláshoz való; ez a vásárlás ${priced.subtotal} Ft.`,
    )
  if (mode !== 'nothing' && priced.subtotal === 0)
    throw bad('A 0 Ft-os vásárlás a nothing fizetési móddal zárul.')
  if (mode === 'card' && priced.subtotal < 0)
    throw bad('A visszafizetés készpénzben történik, nem kártyával.')
  if (mode === 'cash') {
    const id = String(body.cashRegisterId ?? '')
    // A refund names no register: it is paid out of the studio's default one.
    if (id === '' && priced.subtotal < 0) return
    if (id === '') throw bad('A készpénzes vásárláshoz meg kell adni a kasszát (cashRegisterId).')
    const studio = ctx.headers['x-studio-id'] ?? ''
    if (!registersOf(ctx.store, studio).some((r) => String(r.id) === id))
      throw bad('A cashRegisterId nem a stúdió egyik kasszája.')
  }
}

function create(ctx: RouteContext) {
  return createCheckout(
    ctx,
    () => {
      const session = openSession(ctx)
      if (!session) throw bad('A stúdióban nincs nyitott kassza.')
      const by = (session.startedBy ?? {}) as Entity
      if (String(by.userId ?? '') !== (ctx.claims?.sub ?? ''))
        throw new HttpError(403, errorBody(403, 'A kasszát egy másik munkatárs nyitotta.'))
      return { id: session.id }
    },
    (body, priced) => checkFrontDeskMoney(ctx, body, priced),
  )
}

/**
 * The kind of sale the purchase lists show: a pass sold makes it a pass sale,
 * else bed minutes a tanning sale, else a product sale.
 */
function saleType(priced: Priced): 'pass_sell' | 'minute_sell' | 'product_sell' {
  if (priced.passes.length > 0) return 'pass_sell'
  if (priced.sessions.length > 0) return 'minute_sell'
  return 'product_sell'
}

/**
 * Creates the priced purchase with its payment and tanning sessions. `cashier`
 * names the cashier session it belongs to, or refuses; a kiosk sells without one.
 */
export function createCheckout(
  ctx: RouteContext,
  cashier: () => { id: unknown } | null,
  check: (body: Record<string, unknown>, priced: Priced) => void = () => undefined,
) {
  const { body, priced } = price(ctx)
  check(body, priced)
  const session = cashier()
  const now = new Date(ctx.platform.now() * 1000).toISOString()
  const mode = String(body.paymentMode)
  const user = isSet(body.userId) ? ctx.store.find('users', String(body.userId)) : undefined
  // Nothing to pay needs no payment step: the purchase is paid at once.
  const status = mode === 'nothing' ? 'paid' : 'created'
  const checkout = ctx.store.create('checkouts', {
    id: randomUUID(),
    type: saleType(priced),
    status,
    total: priced.subtotal,
    subtotal: priced.subtotal,
    discount: priced.discount,
    source: body.source,
    paymentMode: mode,
    user: user ?? null,
    userId: user?.id ?? null,
    studioId: ctx.headers['x-studio-id'] ?? null,
    cashierSession: session,
    cashierSessionId: session?.id ?? null,
    cashRegisterId: body.cashRegisterId ?? null,
    posId: body.posId ?? null,
    passCoverageMode: body.passCoverageMode ?? 'pay_difference',
    cardChange: priced.card ?? null,
    createdAt: now,
  })
  // Paid at once, the card changes hands at once.
  if (status === 'paid') applyCardChange(ctx.store, checkout)
  const payment = ctx.store.create('checkout-payments', {
    id: randomUUID(),
    checkoutId: checkout.id,
    mode,
    status: status === 'paid' ? 'paid' : 'created',
    amount: priced.subtotal,
    posId: body.posId ?? null,
    cashRegisterId: body.cashRegisterId ?? null,
    cashierSessionId: session?.id ?? null,
    createdAt: now,
  })
  for (const item of priced.items) {
    // The commission is the product's rate of the line at the moment of the sale.
    const rate = commissionRate(ctx.store, item.product.id)
    ctx.store.create('checkout-items', {
      id: randomUUID(),
      checkoutId: checkout.id,
      product: { id: item.product.id, name: item.product.name },
      quantity: item.quantity,
      price: item.price,
      subtotal: item.price,
      discount: item.discount,
      currency: 'HUF',
      commissionPercentage: rate,
      commissionTotal: commissionOf(rate, item.price),
    })
  }
  const firstTicket = nextTicketNumber(ctx.store, checkout.studioId, now)
  const sessions = priced.sessions.map((s, i) =>
    ctx.store.create('checkout-sessions', {
      id: randomUUID(),
      checkoutId: checkout.id,
      sequenceNumber: firstTicket + i,
      device: { id: s.device.id, name: s.device.name, placeNumber: s.device.placeNumber ?? null },
      deviceName: s.device.name,
      seconds: s.seconds,
      usages: s.parts,
      price: s.price,
      discount: s.discount,
      status: 'created',
      createdAt: now,
    }),
  )
  for (const pass of priced.passes) {
    ctx.store.create('checkout-passes', {
      id: randomUUID(),
      checkoutId: checkout.id,
      passType: { id: pass.passType.id, name: pass.passType.name, type: pass.passType.type },
      price: pass.price,
      discount: pass.discount,
    })
  }
  // Paid at once, its beds are started at once.
  if (status === 'paid') completeSale(ctx.platform, checkout)
  return { status: 201, body: { checkout: { id: checkout.id, status }, payment, sessions } }
}

// A draft campaign of the marketing editor is not offered until it is activated.
function campaignIsActive(c: Entity): boolean {
  return c.active !== false && c.status !== 'draft'
}

export function registerCheckoutRoutes(p: Platform): void {
  p.route('POST', '/checkouts/validate', (ctx) => {
    const { body, priced } = price(ctx)
    return { status: 201, body: validation(priced, body) }
  })
  p.route('POST', '/checkouts', create)

  // The card terminals of the open cashier session: those it names, else the studio's own.
  p.route('GET', '/cashier-sessions/current/pos-devices', (ctx) => {
    const session = openSession(ctx)
    if (!session) return { body: [] }
    if (Array.isArray(session.posDevices)) return { body: session.posDevices }
    return { body: studioDevices(ctx).filter((d) => d.type === 'terminal') }
  })

  p.route('GET', '/my/products/recommendations', (ctx) => ({
    body: ctx.store.all('products').filter((product) => product.recommended !== false),
  }))

  // Conditions and rewards stay JSON text inside the record, as the platform sends them.
  p.route('GET', '/loyalty/campaigns/active', (ctx) => ({
    body: ctx.store.all('campaigns').filter(campaignIsActive),
  }))

  p.route('GET', '/browning-sessions/last', (ctx) => {
    const userId = typeof ctx.query.userId === 'string' ? ctx.query.userId : ''
    if (userId === '') throw bad('A userId megadása kötelező.')
    const last = ctx.store
      .all('browning-sessions')
      .filter((s) => String(s.userId ?? (s.user as Entity | undefined)?.id ?? '') === userId)
      .sort((a, b) => String(b.createdAt ?? '').localeCompare(String(a.createdAt ?? '')))[0]
    if (!last) throw new HttpError(404, errorBody(404, 'Az ügyfélnek nincs szoláriumozása.'))
    return { body: last }
  })
}

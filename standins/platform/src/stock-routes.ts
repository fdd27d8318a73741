// The studio stock's endpoints: one stock record per product and studio (or
// internal store) with its history, stock-ins, corrections and the bulk
// stock-in, the order-id lookup, the stock-taking count, start and settings,
// and delivery notes that move stock between studios in three steps. Every
// change of an amount is booked once, with its history line, or refused whole.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity, type Store } from './store.ts'
import { bad, objectBody } from './request-checks.ts'
import { idOf, nowIso } from './record-values.ts'

const STOCKS = 'product-stocks'
const HISTORY = 'product-stock-history'
const PRODUCTS = 'products'
const STUDIOS = 'studios'
const TAKINGS = 'product-stock-takings'
const NOTES = 'product-delivery-notes'
const NOTE_ITEMS = 'delivery-note-items'
const CATEGORIES = 'product-categories'
const CONFIG = 'stock-taking-config'
const TAKING_TYPES = new Set(['quick', 'category', 'full'])

const num = (value: unknown) => (Number.isFinite(Number(value)) ? Number(value) : 0)
const studioHeader = (ctx: RouteContext) => ctx.headers['x-studio-id'] ?? ''

function conflict(message: string): HttpError {
  return new HttpError(409, errorBody(409, [message]))
}

function whole(value: unknown, field: string, min: number): number {
  if (typeof value !== 'number' || !Number.isSafeInteger(value) || value < min) {
    throw bad(`A(z) ${field} legalább ${min} egész szám kell legyen.`)
  }
  return value
}

/** Later bookings first; of two in the same moment, the one booked later. */
function newestFirst(rows: Entity[]): Entity[] {
  return [...rows]
    .reverse()
    .sort((a, b) => String(b.createdAt ?? '').localeCompare(String(a.createdAt ?? '')))
}

const stockProduct = (s: Entity) => String(s.productId ?? idOf(s.product))
const stockStudio = (s: Entity) => String(s.studioId ?? idOf(s.studio))

function productRef(p: Entity) {
  return {
    id: p.id,
    name: p.name ?? null,
    barcodes: p.barcodes ?? null,
    packaging: p.packaging ?? null,
  }
}

const studioRef = (s: Entity) => ({ id: s.id, name: s.name ?? null })

/** The studio a request acts for: the one in its headers, which must be a real studio. */
function ownStudio(ctx: RouteContext): Entity {
  const studio = ctx.store.find(STUDIOS, studioHeader(ctx))
  if (!studio) throw bad('Ehhez a kéréshez egy konkrét stúdió kell.')
  return studio
}

function product(store: Store, id: unknown, field: string): Entity {
  const found = id === undefined || id === null ? undefined : store.find(PRODUCTS, String(id))
  if (!found) throw bad(`A(z) ${field} nem egy termék azonosítója.`)
  return found
}

function findStock(store: Store, productId: unknown, studioId: unknown): Entity | undefined {
  return store
    .all(STOCKS)
    .find((s) => stockProduct(s) === String(productId) && stockStudio(s) === String(studioId))
}

/** The product's record in the studio; made (empty) the first time stock arrives there. */
function stockFor(store: Store, p: Entity, studio: Entity): Entity {
  const found = findStock(store, p.id, studio.id)
  if (found) return found
  return store.create(STOCKS, {
    productId: p.id,
    studioId: studio.id,
    product: productRef(p),
    studio: studioRef(studio),
    available: 0,
    minimumStock: num(p.minimumStock),
    permanentStock: num(p.permanentStock),
    upcomingStock: 0,
  })
}

function author(ctx: RouteContext) {
  const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
  return account
    ? { firstName: account.firstName ?? null, lastName: account.lastName ?? null }
    : null
}

/** Changes a record's available amount and writes the history line that says so. */
export function bookStockChange(
  ctx: RouteContext,
  stock: Entity,
  type: string,
  amount: number,
  orderId: string | null = null,
): Entity {
  stock.available = num(stock.available) + amount
  stock.updatedAt = nowIso(ctx)
  return ctx.store.create(HISTORY, {
    productStockId: stock.id,
    type,
    amount,
    orderId,
    newAmount: stock.available,
    createdAt: nowIso(ctx),
    createdBy: author(ctx),
    stock: { id: stock.id, product: stock.product ?? null, studio: stock.studio ?? null },
  })
}

/** The stock record of a product in a studio, for other modules that book stock. */
export function stockOf(store: Store, productId: unknown, studioId: unknown): Entity | undefined {
  const p = store.find(PRODUCTS, String(productId))
  const studio = store.find(STUDIOS, String(studioId))
  return p && studio ? stockFor(store, p, studio) : undefined
}

function stockRoutes(p: Platform): void {
  // Many arrivals at once, at the headers' studio: every line is checked before any is booked.
  p.route('POST', `/${STOCKS}`, (ctx) => {
    const studio = ownStudio(ctx)
    const items = objectBody(ctx.body).items
    // The bulk screen's send button works on an empty list as well; that books nothing.
    if (!Array.isArray(items)) throw bad('A tételeket (items) listában kell megadni.')
    const seen = new Set<string>()
    const lines = items.map((entry: unknown, i: number) => {
      const e = objectBody(entry)
      const p = product(ctx.store, e.productId, `items[${i}].productId`)
      if (seen.has(String(p.id))) throw bad(`Az items[${i}].productId kétszer szerepel.`)
      seen.add(String(p.id))
      return { p, amount: whole(e.amount, `items[${i}].amount`, 0) }
    })
    for (const { p, amount } of lines) {
      if (amount > 0) bookStockChange(ctx, stockFor(ctx.store, p, studio), 'stock_in', amount)
    }
    return { status: 201, body: {} }
  })

  p.route('GET', `/${STOCKS}/admin/order-id-history`, (ctx) => {
    const orderId = ctx.query.orderId
    if (typeof orderId !== 'string' || orderId === '') throw bad('Az orderId megadása kötelező.')
    const rows = ctx.store.all(HISTORY).filter((h) => h.orderId === orderId)
    return { body: pageOf(newestFirst(rows), { page: ctx.query.page, limit: ctx.query.limit }) }
  })

  p.route('GET', `/${STOCKS}/:id/history`, (ctx) => {
    const stock = ctx.store.get(STOCKS, ctx.params.id!)
    const rows = ctx.store.all(HISTORY).filter((h) => String(h.productStockId) === String(stock.id))
    return { body: pageOf(newestFirst(rows), { page: ctx.query.page, limit: ctx.query.limit }) }
  })

  // The same product in every other studio and store.
  p.route('GET', `/${STOCKS}/:id/search`, (ctx) => {
    const stock = ctx.store.get(STOCKS, ctx.params.id!)
    const rows = ctx.store
      .all(STOCKS)
      .filter(
        (s) =>
          s.id !== stock.id &&
          stockProduct(s) === stockProduct(stock) &&
          stockStudio(s) !== stockStudio(stock),
      )
    return { body: pageOf(rows, { page: ctx.query.page, limit: ctx.query.limit }) }
  })

  // Only the limits the body names change; each must be a whole number of at least 0.
  p.route('POST', `/${STOCKS}/:id/limits`, (ctx) => {
    const stock = ctx.store.get(STOCKS, ctx.params.id!)
    const body = objectBody(ctx.body)
    const limits: Record<string, number> = {}
    for (const key of ['minimumStock', 'permanentStock'])
      if (body[key] !== undefined) limits[key] = whole(body[key], key, 0)
    Object.assign(stock, limits, { updatedAt: nowIso(ctx) })
    return { status: 201, body: stock }
  })

  // The stock-in and correction dialogs start at 0 and send what stands in the field, 0 too,
  // which is booked as a change of nothing.
  p.route('POST', `/${STOCKS}/:id/stock-in`, (ctx) => {
    const stock = ctx.store.get(STOCKS, ctx.params.id!)
    const amount = whole(objectBody(ctx.body).amount, 'amount', 0)
    return { status: 201, body: bookStockChange(ctx, stock, 'stock_in', amount) }
  })

  p.route('POST', `/${STOCKS}/:id/correction`, (ctx) => {
    const stock = ctx.store.get(STOCKS, ctx.params.id!)
    const body = objectBody(ctx.body)
    const amount = whole(body.amount, 'amount', Number.MIN_SAFE_INTEGER)
    const orderId = body.orderId
    if (orderId !== null && orderId !== undefined && typeof orderId !== 'string')
      throw bad('Az orderId szöveg vagy null lehet.')
    const id = typeof orderId === 'string' && orderId.trim() !== '' ? orderId.trim() : null
    return { status: 201, body: bookStockChange(ctx, stock, 'correction', amount, id) }
  })

  // The product's stock at the headers' studio; nothing held reads as none available.
  p.route('GET', `/${PRODUCTS}/:id/stock`, (ctx) => {
    const p = ctx.store.get(PRODUCTS, ctx.params.id!)
    const found = findStock(ctx.store, p.id, studioHeader(ctx))
    return { body: found ?? { available: 0, minimumStock: 0, permanentStock: 0, upcomingStock: 0 } }
  })
}

function stockTakingRoutes(p: Platform): void {
  const ofStudio = (ctx: RouteContext) =>
    ctx.store.all(TAKINGS).filter((t) => {
      const studio = idOf(t.studio) || String(t.studioId ?? '')
      return studio === '' || studio === studioHeader(ctx)
    })
  p.route('GET', '/my/product-stock-takings/count', (ctx) => ({
    body: { count: ofStudio(ctx).filter((t) => t.status === 'open').length },
  }))
  p.route('GET', '/my/product-stock-takings', (ctx) => ({
    body: pageOf(newestFirst(ofStudio(ctx)), ctx.query),
  }))
  p.route('POST', '/my/product-stock-takings', (ctx) => {
    const studio = ownStudio(ctx)
    const type = objectBody(ctx.body).type
    if (typeof type !== 'string' || !TAKING_TYPES.has(type))
      throw bad('A type értéke quick, category vagy full lehet.')
    const taking = ctx.store.create(TAKINGS, {
      type,
      status: 'open',
      deleteable: true,
      createdAt: nowIso(ctx),
      finalizedAt: null,
      createdBy: author(ctx),
      studio: studioRef(studio),
      deficitQuantity: 0,
      deficitAmount: 0,
    })
    return { status: 201, body: taking }
  })

  const config = (store: Store) =>
    store.singleton<{ frequency: number; quickCategories: number; categoryIds: string[] }>(
      CONFIG,
    ) ?? { frequency: 0, quickCategories: 1, categoryIds: [] }
  p.route('GET', '/product-stock-takings/config', (ctx) => {
    const c = config(ctx.store)
    const categories = c.categoryIds
      .map((id) => ctx.store.find(CATEGORIES, id))
      .filter((x): x is Entity => x !== undefined)
      .map((x) => ({ id: x.id, name: x.name ?? null, stockTakingOnly: x.stockTakingOnly === true }))
    return {
      body: { frequency: c.frequency, quickCategories: c.quickCategories, categories },
    }
  })
  p.route('POST', '/product-stock-takings/config', (ctx) => {
    const body = objectBody(ctx.body)
    const frequency = whole(body.frequency, 'frequency', 0)
    if (frequency > 2) throw bad('A frequency értéke 0, 1 vagy 2 lehet.')
    const quickCategories = whole(body.quickCategories, 'quickCategories', 1)
    if (!Array.isArray(body.categoryIds)) throw bad('A categoryIds mezőt listában kell megadni.')
    const categoryIds = body.categoryIds.map((id: unknown, i: number) => {
      const c = ctx.store.find(CATEGORIES, String(id))
      if (!c || c.stockTakingOnly !== true)
        throw bad(`A categoryIds[${i}] nem egy leltárkategória azonosítója.`)
      return String(c.id)
    })
    ctx.store.setSingleton(CONFIG, { frequency, quickCategories, categoryIds })
    return { status: 201, body: {} }
  })
}

interface OrderLine {
  p: Entity
  amount: number
  subtotal: number
}

const price = (p: Entity) => num(p.defaultPrice ?? p.price)

/** A delivery order checked against the source's stock now; refused whole when a line is wrong. */
function order(ctx: RouteContext, emptyTaken = false) {
  const target = ownStudio(ctx)
  const body = objectBody(ctx.body)
  const source = ctx.store.find(STUDIOS, String(body.fromStudioId ?? ''))
  if (!source) throw bad('A fromStudioId nem egy stúdió vagy raktár azonosítója.')
  if (String(source.id) === String(target.id)) throw bad('Egy stúdió nem rendelhet önmagától.')
  const day = body.expectedDeliveryDate
  if (typeof day !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(day) || Number.isNaN(Date.parse(day)))
    throw bad('Az expectedDeliveryDate dátum kell legyen (ÉÉÉÉ-HH-NN).')
  if (!Array.isArray(body.items) || (body.items.length === 0 && !emptyTaken))
    throw bad('A tételek (items) listája nem lehet üres.')
  const seen = new Set<string>()
  const lines: OrderLine[] = body.items.map((entry: unknown, i: number) => {
    const e = objectBody(entry)
    const p = product(ctx.store, e.productId, `items[${i}].productId`)
    if (seen.has(String(p.id))) throw bad(`Az items[${i}].productId kétszer szerepel.`)
    seen.add(String(p.id))
    const amount = whole(e.amount, `items[${i}].amount`, 1)
    const held = findStock(ctx.store, p.id, source.id)
    if (amount > num(held?.available))
      throw bad(`Az items[${i}].amount több, mint ami a forrásnál elérhető.`)
    return { p, amount, subtotal: amount * price(p) }
  })
  return { source, target, day, lines, subtotal: lines.reduce((sum, l) => sum + l.subtotal, 0) }
}

function isoDate(value: unknown, field: string): string {
  if (typeof value !== 'string' || Number.isNaN(Date.parse(value))) {
    throw bad(`A(z) ${field} ISO 8601 dátum kell legyen.`)
  }
  return new Date(value).toISOString()
}

function noteStep(ctx: RouteContext, from: string, step: string): Entity {
  const note = ctx.store.get(NOTES, ctx.params.id!)
  if (note.status !== from) throw conflict(`${String(note.status)} állapotú szállítólevél ${step}.`)
  return note
}

const itemsOf = (store: Store, note: Entity) =>
  store.all(NOTE_ITEMS).filter((i) => String(i.deliveryNoteId) === String(note.id))

function deliveryNoteRoutes(p: Platform): void {
  p.route('GET', `/${NOTES}`, (ctx) => {
    const { all, ...query } = ctx.query
    const every = all === 'true'
    if (all !== undefined && all !== 'true' && all !== 'false')
      throw bad('Az all értéke true vagy false lehet.')
    const rows = every
      ? ctx.store.all(NOTES)
      : ctx.store.all(NOTES).filter((n) => idOf(n.toStudio) === studioHeader(ctx))
    return { body: pageOf(newestFirst(rows), query) }
  })

  // The order dialog validates after every change of its items, the removal of the last one too.
  p.route('POST', `/${NOTES}/validate`, (ctx) => {
    const o = order(ctx, true)
    return {
      status: 201,
      body: {
        items: o.lines.map((l) => ({
          product: { id: l.p.id },
          amount: l.amount,
          subtotal: l.subtotal,
        })),
        note: { subtotal: o.subtotal },
      },
    }
  })

  // The ordered pieces are on their way to the ordering studio until delivered or cancelled.
  p.route('POST', `/${NOTES}`, (ctx) => {
    const o = order(ctx)
    const note = ctx.store.create(NOTES, {
      status: 'created',
      fromStudio: studioRef(o.source),
      toStudio: studioRef(o.target),
      expectedDeliveryDate: o.day,
      createdAt: nowIso(ctx),
      subtotal: o.subtotal,
    })
    for (const l of o.lines) {
      ctx.store.create(NOTE_ITEMS, {
        deliveryNoteId: note.id,
        product: productRef(l.p),
        amount: l.amount,
        subtotal: l.subtotal,
      })
      const upcoming = stockFor(ctx.store, l.p, o.target)
      upcoming.upcomingStock = num(upcoming.upcomingStock) + l.amount
    }
    return { status: 201, body: note }
  })

  p.route('POST', `/${NOTES}/:id/schedule`, (ctx) => {
    const deliveryDate = isoDate(objectBody(ctx.body).deliveryDate, 'deliveryDate')
    const note = noteStep(ctx, 'created', 'nem ütemezhető')
    Object.assign(note, { status: 'scheduled', deliveryDate, updatedAt: nowIso(ctx) })
    return { status: 201, body: note }
  })

  // The pieces leave the source and arrive at the ordering studio, all lines or none.
  p.route('POST', `/${NOTES}/:id/deliver`, (ctx) => {
    const finalDeliveryDate = isoDate(objectBody(ctx.body).deliveryDate, 'deliveryDate')
    const note = noteStep(ctx, 'scheduled', 'nem jelölhető kiszállítottnak')
    const source = ctx.store.find(STUDIOS, idOf(note.fromStudio))
    const target = ctx.store.find(STUDIOS, idOf(note.toStudio))
    const moves = itemsOf(ctx.store, note).map((item) => {
      const p = ctx.store.find(PRODUCTS, idOf(item.product))
      if (!p || !source || !target) throw conflict('A szállítólevél már nem egyezik a készlettel.')
      const from = findStock(ctx.store, p.id, source.id)
      if (!from || num(from.available) < num(item.amount))
        throw conflict(`${String(p.name)}: a forrásraktárban már nincs elég elérhető készlet.`)
      return { p, from, target, amount: num(item.amount) }
    })
    for (const m of moves) {
      const to = stockFor(ctx.store, m.p, m.target)
      bookStockChange(ctx, m.from, 'delivery_note_out', -m.amount)
      bookStockChange(ctx, to, 'delivery_note_in', m.amount)
      to.upcomingStock = Math.max(0, num(to.upcomingStock) - m.amount)
    }
    Object.assign(note, { status: 'delivered', finalDeliveryDate, updatedAt: nowIso(ctx) })
    return { status: 201, body: note }
  })

  p.route('DELETE', `/${NOTES}/:id/cancel`, (ctx) => {
    const note = noteStep(ctx, 'created', 'nem mondható le')
    const target = ctx.store.find(STUDIOS, idOf(note.toStudio))
    for (const item of itemsOf(ctx.store, note)) {
      const p = ctx.store.find(PRODUCTS, idOf(item.product))
      if (!p || !target) continue
      const to = findStock(ctx.store, p.id, target.id)
      if (to) to.upcomingStock = Math.max(0, num(to.upcomingStock) - num(item.amount))
    }
    Object.assign(note, { status: 'cancelled', updatedAt: nowIso(ctx) })
    return { body: note }
  })
}

export function registerStockRoutes(p: Platform): void {
  stockRoutes(p)
  stockTakingRoutes(p)
  deliveryNoteRoutes(p)
}

// The stock-taking screens' endpoints: one stock taking's category and product
// lines, the saves of whole lists, adding a product, the closing simulation,
// the closing itself, its reversal and the deletion of an open one. The
// stand-in's own demo stock takings are put in place at start and on reset.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity, type Store } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'
import { bookStockChange, stockOf } from './stock-routes.ts'

const TAKINGS = 'product-stock-takings'
const CATEGORY_LINES = 'stock-taking-categories'
const PRODUCT_LINES = 'stock-taking-products'
const BASE = '/my/product-stock-takings/:id'

const num = (value: unknown): number => Number(value) || 0

function taking(ctx: RouteContext): Entity {
  return ctx.store.get(TAKINGS, ctx.params.id!)
}

function open(ctx: RouteContext): Entity {
  const t = taking(ctx)
  if (t.status !== 'open') throw bad('A leltár már le van zárva.')
  return t
}

function linesOf(store: Store, collection: string, takingId: unknown): Entity[] {
  return store.all(collection).filter((l) => String(l.stockTakingId) === String(takingId))
}

/** Counted minus expected: 0 inside the range, else the distance to its nearer end. */
function difference(line: Entity): number {
  const count = num(line.count) + num(line.correction)
  const lower = Math.max(0, num(line.lowerBound))
  const upper = num(line.upperBound)
  if (count < lower) return count - lower
  if (count > upper) return count - upper
  return 0
}

function price(store: Store, productId: unknown): number {
  return num(store.find('products', String(productId))?.price)
}

function productOf(store: Store, id: unknown) {
  const p = store.find('products', String(id))
  if (!p) return undefined
  return {
    id: p.id,
    name: p.name,
    media: p.media ?? null,
    barcodes: p.barcodes ?? null,
    packaging: p.packaging ?? null,
    category: p.category ?? null,
  }
}

/** What a closing would do now, without doing it. */
function simulate(store: Store, t: Entity) {
  const products = linesOf(store, PRODUCT_LINES, t.id)
  const categories = linesOf(store, CATEGORY_LINES, t.id)
  if (products.length === 0) {
    const unmatched = categories.filter((l) => difference(l) !== 0)
    if (unmatched.length > 0) {
      const ids = new Set(unmatched.map((l) => String((l.category as Entity | undefined)?.id)))
      const newProducts = store
        .all('products')
        .filter((p) => ids.has(String((p.category as Entity | undefined)?.id)))
        .map((p) => ({ id: p.id, product: { id: p.id, name: p.name } }))
      return { nextStatus: 'open', newProducts, corrections: [] }
    }
  }
  const corrections = products
    .filter((l) => difference(l) !== 0)
    .map((l) => {
      const product = l.product as Entity
      return {
        productId: product.id,
        productName: product.name,
        difference: difference(l),
        subtotal: difference(l) * price(store, product.id),
      }
    })
  return { nextStatus: 'done', newProducts: [], corrections }
}

interface Correction {
  productId: unknown
  difference: number
}

/** Books each counted difference into the studio's stock; returns what was booked. */
function bookCorrections(
  ctx: RouteContext,
  t: Entity,
  corrections: Correction[],
  sign: 1 | -1,
): Correction[] {
  const studioId = (t.studio as Entity | undefined)?.id
  const booked: Correction[] = []
  for (const c of corrections) {
    const stock = stockOf(ctx.store, c.productId, studioId)
    if (!stock) continue
    bookStockChange(ctx, stock, 'stock_taking', sign * c.difference)
    booked.push({ productId: c.productId, difference: c.difference })
  }
  return booked
}

/**
 * The counting screen posts its whole list after every load, a closed one too; the closed
 * count is what the closing booked, so such a save is taken and changes nothing.
 */
function saveLines(ctx: RouteContext, collection: string, key: string) {
  const t = taking(ctx)
  const list = objectBody(ctx.body)[key]
  if (!Array.isArray(list)) throw bad(`A(z) ${key} mezőt listában kell megadni.`)
  const lines = linesOf(ctx.store, collection, t.id)
  const changes = list.map((item) => {
    const row = objectBody(item)
    const line = lines.find((l) => String(l.id) === String(row.id))
    if (!line) throw bad(`A(z) ${String(row.id)} nem ennek a leltárnak a sora.`)
    if (typeof row.count !== 'number' || !Number.isFinite(row.count) || row.count < 0) {
      throw bad('A count darabszám kell legyen.')
    }
    if (typeof row.checked !== 'boolean') throw bad('A checked értéke true vagy false lehet.')
    return { line, count: row.count, checked: row.checked }
  })
  if (t.status !== 'open') return { status: 201, body: {} }
  for (const { line, count, checked } of changes) {
    line.count = count
    line.checked = checked
    line.difference = difference(line)
  }
  return { status: 201, body: {} }
}

const demoProducts = (): Entity[] => [
  {
    id: 'p-st-1',
    name: 'Bronzosító krém 150 ml',
    price: 1500,
    barcodes: '["5999012345678"]',
    packaging: { searchKey: '150 ml' },
    category: { id: 'pc-1' },
  },
  {
    id: 'p-st-2',
    name: 'Testápoló 250 ml',
    price: 1000,
    barcodes: '[]',
    packaging: { searchKey: '250 ml' },
    category: { id: 'pc-2' },
  },
  {
    id: 'p-st-3',
    name: 'Napszemüveg',
    price: 3000,
    barcodes: '["5999000000031"]',
    category: { id: 'pc-2' },
  },
]

const user = (firstName: string, lastName: string) => ({ firstName, lastName })

function line(id: string, stockTakingId: string, extra: Record<string, unknown>): Entity {
  return {
    count: 0,
    checked: false,
    lowerBound: 0,
    upperBound: 0,
    correction: 0,
    difference: 0,
    ...extra,
    id,
    stockTakingId,
  }
}

/** The demo stock takings: one to count by product, one by category, one closed. */
function seed(store: Store): void {
  for (const p of demoProducts())
    if (!store.find('products', String(p.id))) store.create('products', p)
  for (const c of [
    { id: 'pc-1', name: 'Krémek' },
    { id: 'pc-2', name: 'Kiegészítők', parent: { name: 'Termékek' } },
  ]) {
    if (!store.find('product-categories', c.id)) store.create('product-categories', c)
  }
  const studio = { id: 's-1', name: 'Belváros' }
  const takings: Entity[] = [
    {
      id: 'st1',
      type: 'full',
      status: 'open',
      deleteable: true,
      createdAt: '2026-03-02T08:00:00.000Z',
      finalizedAt: null,
      createdBy: user('Anna', 'Kovács'),
      previousCashierSessionStartedBy: { user: user('Béla', 'Nagy') },
      studio,
      deficitQuantity: 0,
      deficitAmount: 0,
    },
    {
      id: 'st2',
      type: 'category',
      status: 'open',
      deleteable: false,
      createdAt: '2026-03-02T09:00:00.000Z',
      finalizedAt: null,
      createdBy: user('Anna', 'Kovács'),
      previousCashierSessionStartedBy: null,
      studio,
      deficitQuantity: 0,
      deficitAmount: 0,
    },
    {
      id: 'st3',
      type: 'quick',
      status: 'done',
      deleteable: false,
      createdAt: '2026-03-01T08:00:00.000Z',
      finalizedAt: '2026-03-01T10:00:00.000Z',
      createdBy: user('Béla', 'Nagy'),
      previousCashierSessionStartedBy: { user: user('Anna', 'Kovács') },
      studio,
      deficitQuantity: 2,
      deficitAmount: 3000,
    },
  ]
  for (const t of takings) if (!store.find(TAKINGS, String(t.id))) store.create(TAKINGS, t)
  const product = (id: string) => productOf(store, id)
  const products = [
    line('stp-1', 'st1', { product: product('p-st-2'), lowerBound: 3, upperBound: 4, count: 3 }),
    line('stp-2', 'st1', { product: product('p-st-3'), lowerBound: -2, upperBound: 1, count: 1 }),
    line('stp-3', 'st3', {
      product: product('p-st-3'),
      lowerBound: 2,
      upperBound: 2,
      count: 1,
      checked: true,
      difference: -1,
    }),
    line('stp-4', 'st3', {
      product: product('p-st-2'),
      lowerBound: 1,
      upperBound: 1,
      count: 1,
      checked: true,
    }),
  ]
  const categories = [
    line('stc-1', 'st2', {
      category: { id: 'pc-1', name: 'Krémek' },
      lowerBound: 2,
      upperBound: 3,
      count: 2,
    }),
    line('stc-2', 'st2', {
      category: { id: 'pc-2', name: 'Kiegészítők', parent: { name: 'Termékek' } },
      lowerBound: 4,
      upperBound: 4,
      count: 1,
      difference: -3,
    }),
  ]
  for (const l of products)
    if (!store.find(PRODUCT_LINES, String(l.id))) store.create(PRODUCT_LINES, l)
  for (const l of categories)
    if (!store.find(CATEGORY_LINES, String(l.id))) store.create(CATEGORY_LINES, l)
  const sessionRow = {
    id: 'st3',
    cashierSessionId: 'cs-fiscal-1',
    status: 'done',
    type: 'quick',
    createdAt: '2026-03-01T08:00:00.000Z',
    closedAt: '2026-03-01T10:00:00.000Z',
    createdBy: user('Béla', 'Nagy'),
    difference: -1,
    differenceMoney: -3000,
  }
  if (!store.find('cashier-session-stock-takings', 'st3'))
    store.create('cashier-session-stock-takings', sessionRow)
}

export function registerStockTakingRoutes(p: Platform): void {
  seed(p.store)
  p.onReset(() => seed(p.store))

  p.route('GET', `${BASE}/categories`, (ctx) => ({
    body: linesOf(ctx.store, CATEGORY_LINES, taking(ctx).id),
  }))
  p.route('GET', `${BASE}/products`, (ctx) => ({
    body: linesOf(ctx.store, PRODUCT_LINES, taking(ctx).id),
  }))
  p.route('POST', `${BASE}/categories`, (ctx) => saveLines(ctx, CATEGORY_LINES, 'categories'))
  p.route('POST', `${BASE}/products`, (ctx) => saveLines(ctx, PRODUCT_LINES, 'products'))

  p.route('POST', `${BASE}/products/add`, (ctx) => {
    const t = open(ctx)
    const productId = objectBody(ctx.body).productId
    const product = productOf(ctx.store, productId)
    if (!product) throw bad('A productId nem egy termék azonosítója.')
    const lines = linesOf(ctx.store, PRODUCT_LINES, t.id)
    if (lines.some((l) => String((l.product as Entity | undefined)?.id) === String(product.id))) {
      throw new HttpError(
        409,
        errorBody(409, ['A termék már szerepel ebben a leltárban.'], 'product_already_added'),
      )
    }
    const created = ctx.store.create(
      PRODUCT_LINES,
      line(`stp-${t.id}-${product.id}`, String(t.id), { product }),
    )
    return { status: 201, body: created }
  })

  p.route('POST', `${BASE}/validate`, (ctx) => {
    noBody(ctx.body)
    return { status: 201, body: simulate(ctx.store, open(ctx)) }
  })

  p.route('POST', `${BASE}/finalize`, (ctx) => {
    noBody(ctx.body)
    const t = open(ctx)
    const result = simulate(ctx.store, t)
    if (result.nextStatus === 'done') {
      t.status = 'done'
      t.finalizedAt = new Date(ctx.platform.now() * 1000).toISOString()
      const deficits = result.corrections.filter((c) => c.difference < 0)
      t.deficitQuantity = deficits.reduce((sum, c) => sum - c.difference, 0)
      t.deficitAmount = deficits.reduce((sum, c) => sum - c.subtotal, 0)
      t.booked = bookCorrections(ctx, t, result.corrections, 1)
    } else {
      // Unmatched categories are broken into product lines, counted again.
      for (const n of result.newProducts) {
        ctx.store.create(
          PRODUCT_LINES,
          line(`stp-${t.id}-${n.id}`, String(t.id), { product: productOf(ctx.store, n.id) }),
        )
      }
    }
    return { status: 201, body: {} }
  })

  p.route('POST', `${BASE}/revert`, (ctx) => {
    noBody(ctx.body)
    const t = taking(ctx)
    if (t.status !== 'done') throw bad('Csak lezárt leltár vonható vissza.')
    t.status = 'open'
    t.finalizedAt = null
    // What the closing booked is taken back, so a closing after the reversal books afresh.
    bookCorrections(ctx, t, Array.isArray(t.booked) ? (t.booked as Correction[]) : [], -1)
    t.booked = []
    return { status: 201, body: {} }
  })

  p.route('DELETE', BASE, (ctx) => {
    const t = open(ctx)
    if (t.deleteable !== true) throw bad('Ez a leltár nem törölhető.')
    for (const collection of [CATEGORY_LINES, PRODUCT_LINES]) {
      for (const l of linesOf(ctx.store, collection, t.id))
        ctx.store.remove(collection, String(l.id))
    }
    return { body: ctx.store.remove(TAKINGS, String(t.id)) }
  })
}

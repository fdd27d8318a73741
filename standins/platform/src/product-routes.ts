// The product catalogue's endpoints: the product list with the filters the back
// office sends, products that carry their packaging and categories as records,
// the category and price writes, and packagings named by the back end.
import type { Platform, RouteContext } from './server.ts'
import { type Entity, type ListParams, type Store } from './store.ts'
import { bad, objectBody } from './request-checks.ts'

const PRODUCTS = 'products'
const PACKAGING = 'product-packaging'
const PLANS = 'product-pricing-plans'
const CATEGORIES = 'product-categories'
const STOCKS = 'product-stocks'
const MODES = new Set(['gross', 'net'])

/** The fields a write sets; the record's id is never one of them. */
type Values = Record<string, unknown>

const values = (wanted: string | string[]) => (Array.isArray(wanted) ? wanted : [wanted])
const idOf = (ref: unknown) =>
  typeof ref === 'object' && ref !== null ? String((ref as Entity).id ?? '') : ''
const isSet = (value: unknown) => value !== undefined && value !== null && value !== ''

function flag(name: string, wanted: string | string[]): boolean {
  const text = values(wanted)[0]
  if (text === 'true') return true
  if (text === 'false') return false
  throw bad(`${name} must be true or false`)
}

/** What the product list's own parameters select. */
function productParams(studioOf: () => string, store: Store): ListParams {
  return {
    // A category selects its own products, by the category record they carry.
    categoryId: (rows, wanted) => {
      const ids = values(wanted)
      return rows.filter(
        (p) => ids.includes(idOf(p.category)) || ids.includes(String(p.categoryId ?? '')),
      )
    },
    // true: only products without a sales category; false: every product.
    uncategorized: (rows, wanted) =>
      flag('uncategorized', wanted) ? rows.filter((p) => !isSet(idOf(p.category))) : rows,
    // true: only products the request's studio holds some of; false: every product.
    onlyInStock: (rows, wanted) => {
      if (!flag('onlyInStock', wanted)) return rows
      const studio = studioOf()
      const held = new Set(
        store
          .all(STOCKS)
          .filter((s) => String(s.studioId ?? idOf(s.studio)) === studio && Number(s.quantity) > 0)
          .map((s) => String(s.productId ?? idOf(s.product))),
      )
      return rows.filter((p) => held.has(String(p.id)))
    },
    productIds: (rows, wanted) => {
      const ids = values(wanted)
      return rows.filter((p) => ids.includes(String(p.id)))
    },
    packagingIds: (rows, wanted) => {
      const ids = values(wanted)
      return rows.filter((p) => ids.includes(idOf(p.packaging)))
    },
    // Every studio's records: the catalogue is company-wide already.
    all: (rows) => rows,
  }
}

function packagingRef(store: Store, id: unknown) {
  if (!isSet(id)) return null
  const found = store.find(PACKAGING, String(id))
  if (!found) throw bad('productPackagingId must name a packaging')
  return { id: found.id, searchKey: found.searchKey ?? null }
}

function categoryRef(store: Store, id: unknown, field: string) {
  if (!isSet(id)) return null
  const found = store.find(CATEGORIES, String(id))
  if (!found) throw bad(`${field} must name a product category`)
  const parentId = idOf(found.parent) || String(found.parentId ?? '')
  const parent = parentId ? store.find(CATEGORIES, parentId) : undefined
  return {
    id: found.id,
    name: found.name ?? null,
    parent: parent ? { id: parent.id, name: parent.name ?? null } : (found.parent ?? null),
  }
}

/** The product's JSON lists are stored as text, as the back end keeps them. */
function asText(value: unknown): unknown {
  return Array.isArray(value) ? JSON.stringify(value) : value
}

function productValues(store: Store, body: unknown): Values {
  const values = { ...objectBody(body) }
  delete values.id
  if ('productPackagingId' in values)
    values.packaging = packagingRef(store, values.productPackagingId)
  if ('categoryId' in values) values.category = categoryRef(store, values.categoryId, 'categoryId')
  if ('stockTakingCategoryId' in values)
    values.stockTakingCategory = categoryRef(
      store,
      values.stockTakingCategoryId,
      'stockTakingCategoryId',
    )
  for (const key of ['prices', 'barcodes']) if (key in values) values[key] = asText(values[key])
  for (const key of ['purchasePrice', 'defaultPrice', 'discountPrice', 'weight']) {
    if (isSet(values[key]) && !Number.isFinite(Number(values[key])))
      throw bad(`${key} must be a number`)
  }
  if (values.name !== undefined && (typeof values.name !== 'string' || values.name.trim() === ''))
    throw bad('name must not be empty')
  return values
}

function number(value: unknown, field: string): number {
  if (value === undefined || value === null || value === '') return 0
  const n = Number(value)
  if (typeof value === 'boolean' || !Number.isFinite(n)) throw bad(`${field} must be a number`)
  return n
}

/** The save body of a product's prices: the two base prices and a list of plan prices. */
function pricesOf(store: Store, body: unknown) {
  const b = objectBody(body)
  if (!Array.isArray(b.prices)) throw bad('prices must be a list')
  const prices = b.prices.map((entry: unknown, i: number) => {
    const e = objectBody(entry)
    if (!isSet(e.pricingPlanId) || !store.find(PLANS, String(e.pricingPlanId)))
      throw bad(`prices[${i}].pricingPlanId must name a pricing plan`)
    return {
      pricingPlanId: e.pricingPlanId,
      price: number(e.price, `prices[${i}].price`),
      discountPrice: number(e.discountPrice, `prices[${i}].discountPrice`),
    }
  })
  return {
    defaultPrice: number(b.defaultPrice, 'defaultPrice'),
    discountPrice: number(b.discountPrice, 'discountPrice'),
    prices: JSON.stringify(prices),
  }
}

function packagingValues(body: unknown, partial: boolean): Values {
  const values = { ...objectBody(body) }
  delete values.id
  delete values.searchKey
  if (!partial || 'size' in values) {
    if (!(typeof values.size === 'number' && values.size >= 0))
      throw bad('size must be a number of at least 0')
  }
  if (!partial || 'type' in values) {
    if (typeof values.type !== 'string' || values.type.trim() === '')
      throw bad('type must not be empty')
  }
  return values
}

function planValues(body: unknown, partial: boolean): Values {
  const values = { ...objectBody(body) }
  delete values.id
  if (!partial || 'name' in values) {
    if (typeof values.name !== 'string' || values.name.trim() === '')
      throw bad('name must not be empty')
  }
  if (isSet(values.mode) && !MODES.has(String(values.mode))) throw bad('mode must be gross or net')
  return values
}

const now = (ctx: RouteContext) => new Date(ctx.platform.now() * 1000).toISOString()

/**
 * POST `{base}/{id}/media` with {`mediaId`}: the record's picture becomes that stored
 * media. The media must exist, so a failed upload can never leave a broken picture.
 */
/** POST `{base}/{id}/{segment}` with {`mediaId`} points the record's `field` at that media. */
export function mediaRoute(
  p: Platform,
  base: string,
  collection: string,
  segment = 'media',
  field = segment,
): void {
  p.route('POST', `${base}/:id/${segment}`, (ctx) => {
    const target = ctx.store.get(collection, ctx.params.id!)
    const mediaId = objectBody(ctx.body).mediaId
    if (!isSet(mediaId) || !ctx.store.find('media', String(mediaId)))
      throw bad('mediaId must name an uploaded media')
    target[field] = { id: mediaId }
    target.updatedAt = now(ctx)
    return { status: 201, body: target }
  })
}

export function registerProductRoutes(p: Platform): void {
  p.route('GET', `/${PRODUCTS}`, (ctx) => ({
    body: ctx.store.list(
      PRODUCTS,
      ctx.query,
      productParams(() => ctx.headers['x-studio-id'] ?? '', ctx.store),
    ),
  }))
  p.route('POST', `/${PRODUCTS}`, (ctx) => ({
    status: 201,
    body: ctx.store.create(PRODUCTS, productValues(ctx.store, ctx.body)),
  }))
  p.route('POST', `/${PRODUCTS}/:id`, (ctx) => ({
    body: ctx.store.update(PRODUCTS, ctx.params.id!, productValues(ctx.store, ctx.body)),
  }))
  p.route('POST', `/${PRODUCTS}/:id/category`, (ctx) => {
    const product = ctx.store.get(PRODUCTS, ctx.params.id!)
    const b = objectBody(ctx.body)
    const categoryId = isSet(b.categoryId) ? b.categoryId : null
    const stockTakingCategoryId = isSet(b.stockTakingCategoryId) ? b.stockTakingCategoryId : null
    Object.assign(product, {
      categoryId,
      stockTakingCategoryId,
      category: categoryRef(ctx.store, categoryId, 'categoryId'),
      stockTakingCategory: categoryRef(ctx.store, stockTakingCategoryId, 'stockTakingCategoryId'),
      updatedAt: now(ctx),
    })
    return { status: 201, body: product }
  })
  mediaRoute(p, `/${PRODUCTS}`, PRODUCTS)
  // The whole list at once, kept as the JSON text products carry it in.
  p.route('POST', `/${PRODUCTS}/:id/barcodes`, (ctx) => {
    const product = ctx.store.get(PRODUCTS, ctx.params.id!)
    const barcodes = objectBody(ctx.body).barcodes
    if (
      !Array.isArray(barcodes) ||
      !barcodes.every((c) => typeof c === 'string' && c.trim() !== '')
    )
      throw bad('barcodes must be a list of codes')
    Object.assign(product, { barcodes: JSON.stringify(barcodes), updatedAt: now(ctx) })
    return { status: 201, body: product }
  })
  p.route('POST', `/${PRODUCTS}/:id/prices`, (ctx) => {
    const product = ctx.store.get(PRODUCTS, ctx.params.id!)
    Object.assign(product, pricesOf(ctx.store, ctx.body), { updatedAt: now(ctx) })
    return { status: 201, body: product }
  })

  // The display name of a packaging is the back end's: its size and type.
  const named = (e: Values): Values => ({ ...e, searchKey: `${String(e.size)} ${String(e.type)}` })
  p.route('POST', `/${PACKAGING}`, (ctx) => ({
    status: 201,
    body: ctx.store.create(PACKAGING, named(packagingValues(ctx.body, false))),
  }))
  p.route('POST', `/${PACKAGING}/:id`, (ctx) => {
    const stored = ctx.store.get(PACKAGING, ctx.params.id!)
    const { id: _id, ...kept } = stored
    const values = named({ ...kept, ...packagingValues(ctx.body, true) })
    return { body: ctx.store.update(PACKAGING, ctx.params.id!, values) }
  })

  // A category answers its parent as a record, as the lists and details read it.
  const categoryValues = (ctx: RouteContext, partial: boolean): Values => {
    const values = { ...objectBody(ctx.body) }
    delete values.id
    if (!partial || 'name' in values) {
      if (typeof values.name !== 'string' || values.name.trim() === '')
        throw bad('name must not be empty')
    }
    if ('parentId' in values) {
      if (isSet(values.parentId) && String(values.parentId) === ctx.params.id)
        throw bad('a category cannot be its own parent')
      const parent = categoryRef(ctx.store, values.parentId, 'parentId')
      values.parent = parent ? { id: parent.id, name: parent.name } : null
    }
    return values
  }
  p.route('POST', `/${CATEGORIES}`, (ctx) => ({
    status: 201,
    body: ctx.store.create(CATEGORIES, categoryValues(ctx, false)),
  }))
  p.route('POST', `/${CATEGORIES}/:id`, (ctx) => ({
    body: ctx.store.update(CATEGORIES, ctx.params.id!, categoryValues(ctx, true)),
  }))
  mediaRoute(p, `/${CATEGORIES}`, CATEGORIES)

  p.route('POST', `/${PLANS}`, (ctx) => ({
    status: 201,
    body: ctx.store.create(PLANS, planValues(ctx.body, false)),
  }))
  p.route('POST', `/${PLANS}/:id`, (ctx) => ({
    body: ctx.store.update(PLANS, ctx.params.id!, planValues(ctx.body, true)),
  }))
}

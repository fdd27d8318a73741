// The product catalogue's endpoints: the product list with the filters the back
// office sends, products that carry their packaging and categories as records,
// the category and price writes, packagings named by the back end, a product's
// attribute values, and what the lists nested under products and categories store.
import type { Platform, RouteContext } from './platform-types.ts'
import { type Entity, type ListParams, type Store } from './store.ts'
import { bad, objectBody } from './request-checks.ts'
import { idOf, isSet, nowIso } from './record-values.ts'

const PRODUCTS = 'products'
const PACKAGING = 'product-packaging'
const PLANS = 'product-pricing-plans'
const CATEGORIES = 'product-categories'
const STOCKS = 'product-stocks'
const CATEGORY_ATTRIBUTES = 'category-attributes'
const ATTRIBUTE_VALUES = 'product-attribute-values'
const LANGUAGES = new Set(['en', 'hu'])
const MODES = new Set(['gross', 'net'])

/** The fields a write sets; the record's id is never one of them. */
type Values = Record<string, unknown>

const values = (wanted: string | string[]) => (Array.isArray(wanted) ? wanted : [wanted])

function flag(name: string, wanted: string | string[]): boolean {
  const text = values(wanted)[0]
  if (text === 'true') return true
  if (text === 'false') return false
  throw bad(`A(z) ${name} értéke true vagy false lehet.`)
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
          .filter(
            (s) =>
              String(s.studioId ?? idOf(s.studio)) === studio &&
              Number(s.available ?? s.quantity) > 0,
          )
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
  if (!found) throw bad('A productPackagingId nem egy kiszerelés azonosítója.')
  return { id: found.id, searchKey: found.searchKey ?? null }
}

function categoryRef(store: Store, id: unknown, field: string) {
  if (!isSet(id)) return null
  const found = store.find(CATEGORIES, String(id))
  if (!found) throw bad(`A(z) ${field} nem egy termékkategória azonosítója.`)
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
      throw bad(`A(z) ${key} szám kell legyen.`)
  }
  if (values.name !== undefined && (typeof values.name !== 'string' || values.name.trim() === ''))
    throw bad('A név nem lehet üres.')
  return values
}

function number(value: unknown, field: string): number {
  if (value === undefined || value === null || value === '') return 0
  const n = Number(value)
  if (typeof value === 'boolean' || !Number.isFinite(n))
    throw bad(`A(z) ${field} szám kell legyen.`)
  return n
}

/** The save body of a product's prices: the two base prices and a list of plan prices. */
function pricesOf(store: Store, body: unknown) {
  const b = objectBody(body)
  if (!Array.isArray(b.prices)) throw bad('Az árakat (prices) listában kell megadni.')
  const prices = b.prices.map((entry: unknown, i: number) => {
    const e = objectBody(entry)
    if (!isSet(e.pricingPlanId) || !store.find(PLANS, String(e.pricingPlanId)))
      throw bad(`A prices[${i}].pricingPlanId nem egy árazási terv azonosítója.`)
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
      throw bad('A size legalább 0 kell legyen.')
  }
  if (!partial || 'type' in values) {
    if (typeof values.type !== 'string' || values.type.trim() === '')
      throw bad('A típus nem lehet üres.')
  }
  return values
}

function planValues(body: unknown, partial: boolean): Values {
  const values = { ...objectBody(body) }
  delete values.id
  if (!partial || 'name' in values) {
    if (typeof values.name !== 'string' || values.name.trim() === '')
      throw bad('A név nem lehet üres.')
  }
  if (isSet(values.mode) && !MODES.has(String(values.mode)))
    throw bad('A mode értéke gross vagy net lehet.')
  return values
}

function requiredName(values: Values): void {
  if (typeof values.name !== 'string' || values.name.trim() === '')
    throw bad('A név nem lehet üres.')
}

function optionalText(values: Values, field: string): void {
  if (isSet(values[field]) && typeof values[field] !== 'string')
    throw bad(`A(z) ${field} szöveg kell legyen.`)
}

/** A product's variant: a name and an optional description; the form's own keys stay out. */
export function variantValues(body: Values, ctx: RouteContext): Values {
  ctx.store.get(PRODUCTS, ctx.params.pid!)
  const { id: _id, productId: _productId, ...values } = body
  requiredName(values)
  optionalText(values, 'description')
  return values
}

/** A recommended connection between the product of the path and the product it names. */
export function connectionValues(body: Values, ctx: RouteContext): Values {
  const own = ctx.store.get(PRODUCTS, ctx.params.pid!)
  const other = isSet(body.productId) ? ctx.store.find(PRODUCTS, String(body.productId)) : undefined
  // The form offers every product, the one it hangs off too, and such a link is stored as well.
  if (!other) throw bad('A productId nem egy termék azonosítója.')
  const ref = (p: Entity) => ({ id: p.id, name: p.name ?? null })
  return { product1: ref(own), product2: ref(other) }
}

/**
 * A category's attribute. The allowed values come as a list (or the empty text for
 * free text) and are kept, and answered, as one text separated by commas.
 */
export function categoryAttributeValues(body: Values, ctx: RouteContext): Values {
  ctx.store.get(CATEGORIES, ctx.params.pid!)
  const { id: _id, attributeId: _attributeId, ...values } = body
  requiredName(values)
  optionalText(values, 'description')
  const allowed = values.values
  if (Array.isArray(allowed)) {
    if (!allowed.every((v) => typeof v === 'string' && !v.includes(',')))
      throw bad('Az értékek (values) vessző nélküli szövegek listája kell legyen.')
    values.values = allowed.join(',')
  } else if (isSet(allowed) && typeof allowed !== 'string') {
    throw bad('Az értékek (values) szövegek listája kell legyen.')
  } else {
    values.values = allowed ?? ''
  }
  return values
}

/** A factor customers rate the category's products by, in one of the two languages. */
export function reviewFactorValues(body: Values, ctx: RouteContext): Values {
  ctx.store.get(CATEGORIES, ctx.params.pid!)
  const { id: _id, ...values } = body
  if (!LANGUAGES.has(String(values.language))) throw bad('A language értéke en vagy hu lehet.')
  requiredName(values)
  optionalText(values, 'description')
  return values
}

/** The category a product belongs to, by the record it carries or its id. */
const categoryOf = (product: Entity) => idOf(product.category) || String(product.categoryId ?? '')

/** The pairs of an attribute save; an attribute no longer defined keeps its value too. */
function attributePairs(body: unknown): Array<{ attributeId: string; value: string | null }> {
  const list = objectBody(body).attributes
  if (!Array.isArray(list)) throw bad('A tulajdonságokat (attributes) listában kell megadni.')
  return list.map((entry: unknown, i: number) => {
    const e = objectBody(entry)
    if (!isSet(e.attributeId) || typeof e.attributeId === 'object')
      throw bad(`Az attributes[${i}].attributeId megadása kötelező.`)
    if (isSet(e.value) && typeof e.value !== 'string')
      throw bad(`Az attributes[${i}].value szöveg kell legyen.`)
    return { attributeId: String(e.attributeId), value: isSet(e.value) ? String(e.value) : null }
  })
}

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
      throw bad('A mediaId nem egy feltöltött média azonosítója.')
    target[field] = { id: mediaId }
    target.updatedAt = nowIso(ctx)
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
      updatedAt: nowIso(ctx),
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
      throw bad('A vonalkódokat (barcodes) kódok listájaként kell megadni.')
    Object.assign(product, { barcodes: JSON.stringify(barcodes), updatedAt: nowIso(ctx) })
    return { status: 201, body: product }
  })
  // The attributes of the product's category, and the values the product has of them.
  p.route('GET', `/${PRODUCTS}/:id/attributes-list`, (ctx) => {
    const category = categoryOf(ctx.store.get(PRODUCTS, ctx.params.id!))
    return {
      body: category
        ? ctx.store.all(CATEGORY_ATTRIBUTES).filter((a) => String(a.productCategoryId) === category)
        : [],
    }
  })
  p.route('GET', `/${PRODUCTS}/:id/attributes`, (ctx) => {
    ctx.store.get(PRODUCTS, ctx.params.id!)
    const mine = ctx.store.all(ATTRIBUTE_VALUES).filter((v) => v.productId === ctx.params.id)
    return {
      body: mine.map((v) => {
        const attribute = ctx.store.find(CATEGORY_ATTRIBUTES, String(v.attributeId))
        return {
          id: v.id,
          attribute: attribute ?? { id: v.attributeId },
          value: v.value,
        }
      }),
    }
  })
  // A save sets the values it names; values of other attributes stay as they were.
  p.route('POST', `/${PRODUCTS}/:id/attributes`, (ctx) => {
    ctx.store.get(PRODUCTS, ctx.params.id!)
    const pairs = attributePairs(ctx.body)
    const stored = ctx.store.all(ATTRIBUTE_VALUES)
    for (const { attributeId, value } of pairs) {
      const kept = stored.find(
        (v) => v.productId === ctx.params.id && v.attributeId === attributeId,
      )
      if (kept) Object.assign(kept, { value, updatedAt: nowIso(ctx) })
      else ctx.store.create(ATTRIBUTE_VALUES, { productId: ctx.params.id, attributeId, value })
    }
    return { status: 201, body: pairs }
  })
  p.route('POST', `/${PRODUCTS}/:id/prices`, (ctx) => {
    const product = ctx.store.get(PRODUCTS, ctx.params.id!)
    Object.assign(product, pricesOf(ctx.store, ctx.body), { updatedAt: nowIso(ctx) })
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
        throw bad('A név nem lehet üres.')
    }
    if ('parentId' in values) {
      if (isSet(values.parentId) && String(values.parentId) === ctx.params.id)
        throw bad('Egy kategória nem lehet önmaga szülője.')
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

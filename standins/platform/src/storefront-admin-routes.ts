// The back office's storefront endpoints: storefronts with their two pricing plans,
// and the eight content lists below each storefront (entries carry the category,
// product or campaign they name), with the banners' two pictures.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity } from './store.ts'
import { bad, objectBody } from './request-checks.ts'
import { mediaRoute } from './product-routes.ts'
import { nowIso } from './record-values.ts'

/** The fields a write sets; the record's id is never one of them. */
type Values = Record<string, unknown>

const STOREFRONTS = 'storefronts'
const PLANS = 'product-pricing-plans'
const PLAN_FIELDS = ['pricingPlanId', 'resellerPricingPlanId'] as const

type FieldRule =
  'text' | 'requiredText' | 'language' | 'order' | 'category' | 'product' | 'campaign'

interface Segment {
  /** Path segment below the storefront and the collection suffix. */
  sub: string
  fields: Record<string, FieldRule>
  /** Answers its list as a bare array rather than a page. */
  plain?: boolean
}

const PRODUCT_FIELDS: Segment['fields'] = { productId: 'product', order: 'order' }

const SEGMENTS: Segment[] = [
  {
    sub: 'features',
    fields: { name: 'requiredText', description: 'text', language: 'language', order: 'order' },
  },
  {
    sub: 'banners',
    fields: {
      title: 'requiredText',
      subtitle: 'text',
      header: 'text',
      categoryId: 'category',
      language: 'language',
      order: 'order',
    },
  },
  { sub: 'categories', fields: { categoryId: 'category' } },
  {
    sub: 'highlighted-categories',
    fields: { categoryId: 'category', order: 'order' },
    plain: true,
  },
  { sub: 'trending-products', fields: PRODUCT_FIELDS },
  { sub: 'new-products', fields: PRODUCT_FIELDS, plain: true },
  { sub: 'discount-products', fields: PRODUCT_FIELDS },
  { sub: 'highlighted-campaigns', fields: { campaignId: 'campaign', order: 'order' } },
]

/** Which collection a reference field points into, and the record field it is read as. */
const REFERENCES: Partial<Record<FieldRule, { collection: string; as: string }>> = {
  category: { collection: 'product-categories', as: 'category' },
  product: { collection: 'products', as: 'product' },
  campaign: { collection: 'campaigns', as: 'campaign' },
}

const isBlank = (value: unknown) => value === undefined || value === null || value === ''

function notFound(what: string): HttpError {
  return new HttpError(404, errorBody(404, `Nem található: ${what}.`))
}

function planRef(ctx: RouteContext, id: unknown): Entity | null {
  if (isBlank(id)) return null
  const plan = ctx.store.find(PLANS, String(id))
  return plan ? { id: plan.id, name: plan.name, currencyCode: plan.currencyCode } : null
}

function shownStorefront(ctx: RouteContext, storefront: Entity): Entity {
  return {
    ...storefront,
    pricingPlan: planRef(ctx, storefront.pricingPlanId),
    resellerPricingPlan: planRef(ctx, storefront.resellerPricingPlanId),
  }
}

function storefrontValues(ctx: RouteContext, creating: boolean): Values {
  const body = objectBody(ctx.body)
  const out: Values = {}
  if (creating || 'name' in body) {
    if (typeof body.name !== 'string' || body.name.trim() === '') {
      throw bad('A név nem lehet üres.')
    }
    out.name = body.name
  }
  if ('description' in body) {
    if (!isBlank(body.description) && typeof body.description !== 'string') {
      throw bad('A leírás szöveg kell legyen.')
    }
    out.description = isBlank(body.description) ? null : body.description
  }
  for (const key of PLAN_FIELDS) {
    if (!(key in body)) continue
    const id = body[key]
    if (!isBlank(id) && !ctx.store.find(PLANS, String(id))) {
      throw bad(`A(z) ${key} nem egy árazási terv azonosítója.`)
    }
    out[key] = isBlank(id) ? null : String(id)
  }
  return out
}

function storefrontOf(ctx: RouteContext): Entity {
  return ctx.store.get(STOREFRONTS, ctx.params.pid ?? ctx.params.id!)
}

/** A new entry needs every required field; a change checks the fields it carries. */
function entryValues(ctx: RouteContext, segment: Segment, creating: boolean): Values {
  const body = objectBody(ctx.body)
  if (!isBlank(body.storefrontId) && String(body.storefrontId) !== ctx.params.pid) {
    throw bad('A storefrontId az útvonal webáruháza kell legyen.')
  }
  const out: Values = {}
  for (const [key, rule] of Object.entries(segment.fields)) {
    if (!creating && !(key in body)) continue
    const value = body[key]
    const reference = REFERENCES[rule]
    if (reference) {
      if (!isBlank(value) && !ctx.store.find(reference.collection, String(value))) {
        throw bad(`A(z) ${key} nem a(z) ${reference.collection} egyik rekordja.`)
      }
      out[key] = isBlank(value) ? null : String(value)
    } else if (rule === 'requiredText') {
      if (typeof value !== 'string' || value.trim() === '') throw bad(`A(z) ${key} nem lehet üres.`)
      out[key] = value
    } else if (rule === 'text') {
      if (!isBlank(value) && typeof value !== 'string') throw bad(`A(z) ${key} szöveg kell legyen.`)
      out[key] = isBlank(value) ? null : value
    } else if (rule === 'language') {
      if (value !== 'en' && value !== 'hu') throw bad(`A(z) ${key} értéke en vagy hu lehet.`)
      out[key] = value
    } else if (rule === 'order') {
      if (typeof value !== 'number' || !Number.isInteger(value) || value < 1) {
        throw bad(`A(z) ${key} legalább 1 egész szám kell legyen.`)
      }
      out[key] = value
    }
  }
  return out
}

/** An entry as the back end answers it: with the records its references name. */
function shownEntry(ctx: RouteContext, segment: Segment, entry: Entity): Entity {
  const out: Entity = { ...entry }
  for (const [key, rule] of Object.entries(segment.fields)) {
    const reference = REFERENCES[rule]
    if (!reference) continue
    out[reference.as] = isBlank(entry[key])
      ? null
      : (ctx.store.find(reference.collection, String(entry[key])) ?? null)
  }
  return out
}

function registerSegment(p: Platform, segment: Segment): void {
  const collection = `storefront-${segment.sub}`
  const list = `/${STOREFRONTS}/:pid/${segment.sub}`
  const entryOf = (ctx: RouteContext): Entity => {
    storefrontOf(ctx)
    const entry = ctx.store.find(collection, ctx.params.id!)
    if (!entry || String(entry.storefrontId) !== ctx.params.pid) {
      throw notFound(`${segment.sub} entry ${ctx.params.id}`)
    }
    return entry
  }

  p.route('GET', list, (ctx) => {
    storefrontOf(ctx)
    const rows = ctx.store
      .all(collection)
      .filter((e) => String(e.storefrontId) === ctx.params.pid)
      .sort((a, b) => (Number(a.order) || 0) - (Number(b.order) || 0))
      .map((e) => shownEntry(ctx, segment, e))
    return { body: segment.plain ? rows : pageOf(rows, ctx.query) }
  })
  p.route('GET', `${list}/:id`, (ctx) => ({ body: shownEntry(ctx, segment, entryOf(ctx)) }))
  // A new entry is posted to the list's own address (the back end's path ends in a slash).
  p.route('POST', list, (ctx) => {
    storefrontOf(ctx)
    const entry = ctx.store.create(collection, {
      ...entryValues(ctx, segment, true),
      id: randomUUID(),
      storefrontId: ctx.params.pid,
    })
    return { status: 201, body: shownEntry(ctx, segment, entry) }
  })
  p.route('POST', `${list}/:id`, (ctx) => {
    const entry = entryOf(ctx)
    Object.assign(entry, entryValues(ctx, segment, false), { updatedAt: nowIso(ctx) })
    return { status: 201, body: shownEntry(ctx, segment, entry) }
  })
  p.route('DELETE', `${list}/:id`, (ctx) => {
    entryOf(ctx)
    return { body: ctx.store.remove(collection, ctx.params.id!) }
  })
}

export function registerStorefrontAdminRoutes(p: Platform): void {
  p.route('GET', `/${STOREFRONTS}`, (ctx) => ({
    body: pageOf(
      ctx.store.all(STOREFRONTS).map((s) => shownStorefront(ctx, s)),
      ctx.query,
    ),
  }))
  p.route('GET', `/${STOREFRONTS}/:id`, (ctx) => ({
    body: shownStorefront(ctx, storefrontOf(ctx)),
  }))
  p.route('POST', `/${STOREFRONTS}`, (ctx) => {
    const created = ctx.store.create(STOREFRONTS, {
      pricingPlanId: null,
      resellerPricingPlanId: null,
      description: null,
      ...storefrontValues(ctx, true),
      id: randomUUID(),
    })
    return { status: 201, body: shownStorefront(ctx, created) }
  })
  p.route('POST', `/${STOREFRONTS}/:id`, (ctx) => {
    const storefront = storefrontOf(ctx)
    Object.assign(storefront, storefrontValues(ctx, false), { updatedAt: nowIso(ctx) })
    return { status: 201, body: shownStorefront(ctx, storefront) }
  })
  // A storefront goes with its content.
  p.route('DELETE', `/${STOREFRONTS}/:id`, (ctx) => {
    const removed = ctx.store.remove(STOREFRONTS, ctx.params.id!)
    for (const segment of SEGMENTS) {
      const rows = ctx.store.all(`storefront-${segment.sub}`)
      for (let i = rows.length - 1; i >= 0; i -= 1) {
        if (String(rows[i]!.storefrontId) === String(removed.id)) rows.splice(i, 1)
      }
    }
    return { body: removed }
  })

  for (const segment of SEGMENTS) registerSegment(p, segment)
  mediaRoute(p, `/${STOREFRONTS}/:pid/banners`, 'storefront-banners')
  mediaRoute(p, `/${STOREFRONTS}/:pid/banners`, 'storefront-banners', 'background')
}

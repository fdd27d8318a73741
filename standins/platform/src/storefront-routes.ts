// A reseller's pricing per storefront: the product category tree with the plan
// and switch the reseller has in one storefront (named by X-Storefront-Id), the
// save of those plans, and the price list made as a stored spreadsheet.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity } from './store.ts'
import { bad, objectBody } from './request-checks.ts'

const PLANS = 'user-pricing-plans'

function text(value: unknown): string {
  return typeof value === 'string' || typeof value === 'number' ? String(value) : ''
}

function storefrontOf(ctx: RouteContext): Entity {
  const id = ctx.headers['x-storefront-id'] ?? ''
  if (id === '') throw bad('Az X-Storefront-Id fejléc megadása kötelező.')
  const found = ctx.store.find('storefronts', id)
  if (!found) throw new HttpError(404, errorBody(404, `A webáruház nem található: ${id}.`))
  return found
}

function userOf(ctx: RouteContext): Entity {
  return ctx.store.get('users', ctx.params.userId!)
}

function entryKey(userId: unknown, storefrontId: unknown, categoryId: unknown): string {
  return `${text(userId)}:${text(storefrontId)}:${text(categoryId)}`
}

function tree(ctx: RouteContext, user: Entity, storefront: Entity): Entity[] {
  const { store } = ctx
  const plans = new Map(store.all('product-pricing-plans').map((p) => [text(p.id), p]))
  const chosen = (categoryId: unknown) =>
    store.find(PLANS, entryKey(user.id, storefront.id, categoryId))
  const node = (category: Entity): Entity => {
    const entry = chosen(category.id)
    const plan = entry ? plans.get(text(entry.pricingPlanId)) : undefined
    return {
      id: category.id,
      name: category.name ?? null,
      enabled: entry ? entry.enabled === true : true,
      pricingPlan: entry ? entry.pricingPlanId : null,
      products: store
        .all('products')
        .filter((p) => text(p.categoryId) === text(category.id))
        .map((p) => ({
          id: p.id,
          name: p.name ?? null,
          media: p.media ?? null,
          mode: plan ? 'pricing_plan_price' : 'base_price',
          defaultPrice: p.defaultPrice ?? 0,
          currency: text(plan?.currencyCode) || 'HUF',
          pricingPlan: plan ? { id: plan.id, name: plan.name ?? null } : null,
        })),
      children: store
        .all('product-categories')
        .filter((c) => text(c.parentId) === text(category.id))
        .map(node),
    }
  }
  return store
    .all('product-categories')
    .filter((c) => text(c.parentId) === '')
    .map(node)
}

export function registerStorefrontRoutes(p: Platform): void {
  p.route('GET', '/storefront/product-categories/tree/:userId', (ctx) => {
    const storefront = storefrontOf(ctx)
    return { body: tree(ctx, userOf(ctx), storefront) }
  })

  p.route('POST', '/product-category-user-pricing-plans/:userId', (ctx) => {
    const user = userOf(ctx)
    const plans = objectBody(ctx.body).plans
    if (!Array.isArray(plans)) throw bad('A plans mezőt listában kell megadni.')
    const entries = plans.map((raw, i) => {
      const e = objectBody(raw)
      if (!ctx.store.find('storefronts', text(e.storefrontId)))
        throw bad(`A plans.${i}.storefrontId nem egy webáruház azonosítója.`)
      if (!ctx.store.find('product-categories', text(e.categoryId)))
        throw bad(`A plans.${i}.categoryId nem egy termékkategória azonosítója.`)
      if (!ctx.store.find('product-pricing-plans', text(e.pricingPlanId)))
        throw bad(`A plans.${i}.pricingPlanId nem egy árazási terv azonosítója.`)
      if (typeof e.enabled !== 'boolean')
        throw bad(`A plans.${i}.enabled értéke true vagy false lehet.`)
      return e
    })
    // The entries sent replace the reseller's earlier ones in their storefronts.
    const storefronts = new Set(entries.map((e) => text(e.storefrontId)))
    const all = ctx.store.all(PLANS)
    for (let i = all.length - 1; i >= 0; i -= 1) {
      const e = all[i]!
      if (text(e.userId) === text(user.id) && storefronts.has(text(e.storefrontId)))
        all.splice(i, 1)
    }
    for (const e of entries) {
      all.push({
        id: entryKey(user.id, e.storefrontId, e.categoryId),
        userId: user.id,
        storefrontId: e.storefrontId,
        categoryId: e.categoryId,
        pricingPlanId: e.pricingPlanId,
        enabled: e.enabled,
      })
    }
    return { status: 201, body: {} }
  })

  p.route('GET', '/product-category-user-pricing-plans/:userId/price-list', (ctx) => {
    const user = userOf(ctx)
    const storefront = storefrontOf(ctx)
    const eur = ctx.query.includeEurPrices
    if (eur !== 'true' && eur !== 'false')
      throw bad('Az includeEurPrices értéke "true" vagy "false" lehet.')
    const rows = tree(ctx, user, storefront).flatMap(function lines(n: Entity): string[] {
      const own = ((n.products as Entity[]) ?? []).map(
        (p) =>
          `${text(n.name)};${text(p.name)};${text(p.defaultPrice)}${eur === 'true' ? ';' : ''}`,
      )
      return [...own, ...((n.children as Entity[]) ?? []).flatMap(lines)]
    })
    const content = ['Kategória;Termék;Ár' + (eur === 'true' ? ';EUR' : ''), ...rows].join('\n')
    const media = ctx.store.create('media', {
      id: randomUUID(),
      originalFilename: `arlista_${text(storefront.id)}${eur === 'true' ? '_eur' : ''}.xlsx`,
      mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
      size: Buffer.byteLength(content),
      content,
    })
    const { content: _content, ...shown } = media
    return { body: shown }
  })
}

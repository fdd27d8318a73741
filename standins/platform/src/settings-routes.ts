// The settings screens' endpoints: a studio's opening hours and notification settings
// (the studio of the request's header), the per-studio prices of a pass type, a
// subcompany's invoicing account, and the system screens' device logs, setup checklist,
// currency rates and scheduled jobs.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'

const DAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday']
const OPENING = DAYS.flatMap((day) =>
  [
    ['openHour', 23],
    ['openMinute', 59],
    ['closeHour', 23],
    ['closeMinute', 59],
  ].map(([part, max]) => ({ field: `${part}${day}`, max: max as number })),
)
const NOTIFICATION_FLAGS = [
  'openingIncident',
  'openingIncidentTelegram',
  'autoCloseIncident',
  'autoCloseIncidentTelegram',
  'incidentTelegram',
  'supportTelegram',
]
const PASS_TYPES = 'pass-types'
const PRICES = 'pass-type-prices'
// The invoicing account of a subcompany, by the subcompany's id: kept apart from the
// record, since the platform hands it to the invoicing service and never answers it.
const BILLINGO = 'billingo-settings'
const BILLINGO_FIELDS = ['billingoApiKey', 'billingoDefaultBlockId']

function studioOf(ctx: RouteContext): Entity {
  const id = ctx.headers['x-studio-id']
  if (!id) throw bad('Az X-Studio-Id fejléc megadása kötelező.')
  return ctx.store.get('studios', id)
}

function amount(value: unknown, field: string): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0)
    throw bad(`A(z) ${field} legalább 0 kell legyen.`)
  return value
}

function storedPrices(ctx: RouteContext, passTypeId: string) {
  return ctx.store
    .all(PRICES)
    .filter((p) => String(p.passTypeId) === passTypeId)
    .map((p) => ({ studioId: String(p.studioId), price: Number(p.price ?? 0) }))
}

// What a studio's setup checklist asks about, and where the stand-in finds it.
const SETUP_CHECKS: { type: string; collection: string; ofStudio: boolean }[] = [
  { type: 'passType', collection: 'pass-types', ofStudio: false },
  { type: 'duty', collection: 'duties', ofStudio: true },
  { type: 'device', collection: 'devices', ofStudio: true },
  { type: 'employee', collection: 'employees', ofStudio: false },
  { type: 'shiftType', collection: 'shift-types', ofStudio: true },
  { type: 'shiftJobType', collection: 'shift-job-types', ofStudio: false },
  { type: 'level', collection: 'levels', ofStudio: false },
]

export function registerSettingsRoutes(p: Platform): void {
  p.route('GET', '/subcompanies/:id/billingo', (ctx) => {
    const company = ctx.store.get('subcompanies', ctx.params.id!)
    return { body: { configured: !!ctx.store.find(BILLINGO, String(company.id)) } }
  })
  // Both values at once; the answer says only that the account is set.
  p.route('POST', '/subcompanies/:id/billingo', (ctx) => {
    const company = ctx.store.get('subcompanies', ctx.params.id!)
    const body = objectBody(ctx.body)
    const extra = Object.keys(body).filter((k) => !BILLINGO_FIELDS.includes(k))
    if (extra.length) throw bad(`Ismeretlen mező: ${extra.join(', ')}.`)
    for (const f of BILLINGO_FIELDS)
      if (typeof body[f] !== 'string' || body[f].trim() === '')
        throw bad(`A(z) ${f} megadása kötelező.`)
    const id = String(company.id)
    const pair = {
      billingoApiKey: body.billingoApiKey,
      billingoDefaultBlockId: body.billingoDefaultBlockId,
    }
    if (ctx.store.find(BILLINGO, id)) ctx.store.update(BILLINGO, id, pair)
    else ctx.store.create(BILLINGO, { id, ...pair })
    return { status: 201, body: { configured: true } }
  })

  // The lines the device boards of the request's studio sent, newest first.
  p.route('GET', '/devices/logs/esp', (ctx) => {
    const studio = ctx.headers['x-studio-id']
    const rows = ctx.store
      .all('esp-logs')
      .filter((l) => !studio || String(l.studioId ?? '') === studio)
      .sort((a, b) => String(b.createdAt).localeCompare(String(a.createdAt)))
    return { body: pageOf(rows, ctx.query) }
  })

  p.route('GET', '/studio/current/is-completed', (ctx) => {
    const studio = studioOf(ctx)
    return {
      body: SETUP_CHECKS.map(({ type, collection, ofStudio }) => ({
        type,
        configured: ctx.store
          .all(collection)
          .some((r) => !ofStudio || String(r.studioId ?? '') === String(studio.id)),
      })),
    }
  })

  // Takes no body; every rate is fetched again, so each one's time is now.
  p.route('POST', '/currencies/rates/sync', (ctx) => {
    noBody(ctx.body)
    const now = new Date().toISOString()
    for (const rate of ctx.store.all('currency-rates')) rate.updatedAt = now
    return { status: 201, body: { synced: ctx.store.all('currency-rates').length } }
  })

  p.route('GET', '/cron-jobs', ({ store }) => ({ body: store.all('cron-jobs') }))

  // All 28 values at once, each a whole number in its range or null (never set).
  p.route('POST', '/studio/current/opening', (ctx) => {
    const studio = studioOf(ctx)
    const body = objectBody(ctx.body)
    const hours: Record<string, number | null> = {}
    for (const { field, max } of OPENING) {
      if (!(field in body)) throw bad(`A(z) ${field} megadása kötelező.`)
      const v = body[field]
      if (v !== null && (typeof v !== 'number' || !Number.isInteger(v) || v < 0 || v > max))
        throw bad(`A(z) ${field} 0 és ${max} közötti egész szám vagy null lehet.`)
      hours[field] = v as number | null
    }
    Object.assign(studio, hours)
    return { status: 201, body: hours }
  })

  // A studio that never saved its settings raises every incident and message.
  const notifications = (studio: Entity) => {
    const stored = (studio.notificationSettings ?? {}) as Record<string, unknown>
    return Object.fromEntries(
      NOTIFICATION_FLAGS.map((f) => [f, typeof stored[f] === 'boolean' ? stored[f] : true]),
    )
  }
  p.route('GET', '/studio/current/notification-settings', (ctx) => ({
    body: notifications(studioOf(ctx)),
  }))
  p.route('POST', '/studio/current/notification-settings', (ctx) => {
    const studio = studioOf(ctx)
    const body = objectBody(ctx.body)
    for (const f of NOTIFICATION_FLAGS)
      if (typeof body[f] !== 'boolean') throw bad(`A(z) ${f} értéke true vagy false lehet.`)
    studio.notificationSettings = Object.fromEntries(NOTIFICATION_FLAGS.map((f) => [f, body[f]]))
    return { status: 201, body: notifications(studio) }
  })

  p.route('GET', '/pass-types/:id/prices', (ctx) => {
    const type = ctx.store.get(PASS_TYPES, ctx.params.id!)
    return {
      body: {
        price: type.price ?? 0,
        discountPrice: type.discountPrice ?? null,
        prices: storedPrices(ctx, String(type.id)),
      },
    }
  })
  // The whole price list of the pass type: studios left out keep no price of their own.
  p.route('POST', '/pass-types/:id/prices', (ctx) => {
    const type = ctx.store.get(PASS_TYPES, ctx.params.id!)
    const body = objectBody(ctx.body)
    const price = amount(body.price, 'price')
    const discount =
      body.discountPrice === undefined || body.discountPrice === null
        ? null
        : amount(body.discountPrice, 'discountPrice')
    if (!Array.isArray(body.prices)) throw bad('Az árakat (prices) listában kell megadni.')
    const entries = body.prices.map((entry, i) => {
      const e = objectBody(entry)
      if (typeof e.studioId !== 'string' || !ctx.store.find('studios', e.studioId))
        throw bad(`A prices[${i}].studioId nem egy stúdió azonosítója.`)
      return { studioId: e.studioId, price: amount(e.price, `prices[${i}].price`) }
    })
    if (new Set(entries.map((e) => e.studioId)).size !== entries.length)
      throw new HttpError(400, errorBody(400, ['Egy stúdió kétszer szerepel.']))
    for (const old of ctx.store.all(PRICES).filter((p) => String(p.passTypeId) === type.id))
      ctx.store.remove(PRICES, String(old.id))
    for (const e of entries)
      if (e.price > 0)
        ctx.store.create(PRICES, { id: `${type.id}:${e.studioId}`, passTypeId: type.id, ...e })
    type.price = price
    type.discountPrice = discount
    return {
      status: 201,
      body: { price, discountPrice: discount, prices: storedPrices(ctx, String(type.id)) },
    }
  })
}

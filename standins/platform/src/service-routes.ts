// The endpoints the web interface's back-end services call that the generic
// CRUD cannot answer: collections under multi-segment paths, records nested
// under a parent, the ".../current" records of the identity headers, bare-array
// lists, media files and barcode pictures.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext, RouteHandler } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity, type ListParams, type Store } from './store.ts'
import { barcodeSvg } from './barcode-picture.ts'
import { startedByOf } from './money-records.ts'
import { registerBrowningSessionRoutes } from './browning-session-routes.ts'
import { registerCheckoutRoutes } from './checkout-routes.ts'
import { registerCashRoutes } from './cash-routes.ts'
import { registerCashMovementRoute } from './cash-routes.ts'
import { registerCheckoutPaymentRoutes } from './checkout-payment-routes.ts'
import { registerCustomerRoutes } from './customer-routes.ts'
import { registerDashboardRoutes } from './dashboard-routes.ts'
import { registerDeviceRoutes } from './device-routes.ts'
import { registerDocumentRoutes } from './document-routes.ts'
import { registerEmployeeRoutes } from './employee-routes.ts'
import { registerFinanceRoutes } from './finance-routes.ts'
import { registerFrontdeskDashboardRoutes } from './frontdesk-dashboard-routes.ts'
import { registerFrontdeskColumnRoutes } from './frontdesk-column-routes.ts'
import { registerKioskSaleRoutes } from './kiosk-sale-routes.ts'
import { registerMarketingRoutes, smtpValues } from './marketing-routes.ts'
import { registerPassRoutes } from './pass-routes.ts'
import {
  categoryAttributeValues,
  connectionValues,
  registerProductRoutes,
  reviewFactorValues,
  variantValues,
} from './product-routes.ts'
import { registerResellerRoutes } from './reseller-routes.ts'
import { registerSettingsRoutes } from './settings-routes.ts'
import { registerStockRoutes } from './stock-routes.ts'
import { registerStockTakingRoutes } from './stock-taking-routes.ts'
import { registerStorefrontRoutes } from './storefront-routes.ts'
import { registerStorefrontAdminRoutes } from './storefront-admin-routes.ts'
import { registerSupportRoutes } from './support-routes.ts'
import { registerWorktimeRoutes } from './worktime-routes.ts'
import { registerDutyRoutes } from './duty-routes.ts'
import { registerOwnShiftRoutes } from './own-shift-routes.ts'

type Answer = { status?: number; body?: unknown; headers?: Record<string, string> }

function record(body: unknown): Record<string, unknown> {
  if (body === undefined || body === null) return {}
  if (typeof body !== 'object' || Array.isArray(body)) {
    throw new HttpError(400, errorBody(400, ['A kérés törzse JSON objektum kell legyen.']))
  }
  return body as Record<string, unknown>
}

function header(ctx: RouteContext, name: string): string {
  const value = ctx.headers[name]
  if (!value) throw new HttpError(400, errorBody(400, [`A(z) ${name} fejléc kötelező.`]))
  return value
}

/** A collection under a path of several segments, with the generic CRUD's behaviour. */
function collection(
  p: Platform,
  base: string,
  name: string,
  opts: { listOnly?: boolean; params?: ListParams } = {},
) {
  p.route('GET', base, ({ store, query }) => ({ body: store.list(name, query, opts.params) }))
  if (opts.listOnly) return
  p.route('POST', base, ({ store, body }) => ({ status: 201, body: store.create(name, body) }))
  p.route('GET', `${base}/:id`, ({ store, params }) => ({ body: store.get(name, params.id!) }))
  p.route('POST', `${base}/:id`, ({ store, params, body }) => ({
    body: store.update(name, params.id!, body),
  }))
  p.route('DELETE', `${base}/:id`, ({ store, params }) => ({
    body: store.remove(name, params.id!),
  }))
}

/** What a child write stores of its body; it may refuse the body with a 400. */
export type ChildValues = (
  values: Record<string, unknown>,
  ctx: RouteContext,
) => Record<string, unknown>

/**
 * Records nested under a parent (`/parent/{pid}/sub`), kept in their own
 * collection with the parent's id in `field`. `array` answers lists as bare arrays;
 * `deletable` lets a child be removed through its parent's path, also where it
 * cannot be written; `values` checks and shapes what a write stores.
 */
function children(
  p: Platform,
  parent: string,
  sub: string,
  name: string,
  field: string,
  opts: {
    array?: boolean
    writable?: boolean
    one?: boolean
    deletable?: boolean
    params?: ListParams
    values?: ChildValues
  } = {},
) {
  const list = `${parent}/:pid/${sub}`
  // A child is found only under its own parent.
  const childOf = (store: Store, pid: string, id: string) => {
    const found = store.get(name, id)
    if (String(found[field]) !== pid) {
      throw new HttpError(404, errorBody(404, `A rekord nem található: ${name} ${id}.`))
    }
    return found
  }
  p.route('GET', list, ({ store, params, query }) => {
    const rows = store.all(name).filter((e) => String(e[field]) === params.pid)
    return { body: opts.array ? rows : pageOf(rows, query, opts.params) }
  })
  if (opts.one !== false) {
    p.route('GET', `${list}/:id`, ({ store, params }) => ({
      body: childOf(store, params.pid!, params.id!),
    }))
  }
  if (opts.deletable) {
    p.route('DELETE', `${list}/:id`, ({ store, params }) => {
      childOf(store, params.pid!, params.id!)
      return { body: store.remove(name, params.id!) }
    })
  }
  if (opts.writable === false) return
  const shaped = opts.values ?? ((values) => values)
  p.route('POST', list, (ctx) => ({
    status: 201,
    body: ctx.store.create(name, {
      ...shaped(record(ctx.body), ctx),
      id: randomUUID(),
      [field]: ctx.params.pid,
    }),
  }))
  p.route('POST', `${list}/:id`, (ctx) => {
    const { store, params } = ctx
    const values = { ...shaped(record(ctx.body), ctx), [field]: params.pid }
    const stored = store.find(name, params.id!)
    if (stored && String(stored[field]) !== params.pid) {
      throw new HttpError(404, errorBody(404, `A rekord nem található: ${name} ${params.id}.`))
    }
    if (!stored) {
      return { status: 201, body: store.create(name, { ...values, id: params.id }) }
    }
    return { body: store.update(name, params.id!, values) }
  })
}

function current(ctx: RouteContext, collectionName: string, headerName: string): Entity {
  return ctx.store.get(collectionName, header(ctx, headerName))
}

function settingsRoute(
  p: Platform,
  path: string,
  keys: string[],
  of: (ctx: RouteContext) => Entity,
) {
  p.route('GET', path, (ctx) => {
    const e = of(ctx)
    const out: Record<string, unknown> = {}
    for (const k of keys) if (e[k] !== undefined) out[k] = e[k]
    return { body: out }
  })
  p.route('POST', path, (ctx) => {
    const e = of(ctx)
    const b = record(ctx.body)
    for (const k of keys) if (k in b) e[k] = b[k]
    const out: Record<string, unknown> = {}
    for (const k of keys) out[k] = e[k] ?? null
    return { status: 201, body: out }
  })
}

function multipartFile(text: string): { name: string; type: string; content: string } {
  const name = /filename="([^"]*)"/.exec(text)?.[1] ?? 'file'
  const type = /Content-Type:\s*([^\r\n]+)/i.exec(text)?.[1]?.trim() ?? 'application/octet-stream'
  const start = text.indexOf('\r\n\r\n')
  const end = text.lastIndexOf('\r\n--')
  const content = start >= 0 && end > start ? text.slice(start + 4, end) : ''
  return { name, type, content }
}

type ActionEffect = (target: Entity, values: Record<string, unknown>, ctx: RouteContext) => void

/** Keeps the action's values on the record. */
const keep: ActionEffect = (target, values) => {
  const { id: _id, ...changes } = values
  Object.assign(target, changes)
}

/**
 * An action on one record, POST `{base}/{id}/{verb}`: the record must exist and
 * the body be a JSON object; the effect changes the record, which is the answer.
 * Only actions registered this way are answered; any other verb is a 404.
 */
function action(p: Platform, base: string, name: string, verb: string, effect = keep) {
  p.route('POST', `${base}/:id/${verb}`, (ctx) => {
    const target = ctx.store.get(name, ctx.params.id!)
    effect(target, record(ctx.body), ctx)
    target.updatedAt = new Date().toISOString()
    return { status: 201, body: target }
  })
}

const PROFILE_LOCKED = new Set(['id', 'username', 'password', 'roles', 'enabled'])

export function registerServiceRoutes(p: Platform): void {
  // The cloud API answers its health check too; the company read asks it for the main back end.
  p.route('GET', '/hc', () => ({ body: { status: 'ok', mainframeUrl: p.url('api') } }), {
    ports: ['api'],
    public: true,
  })

  // Company and studio of the identity headers.
  const company = (ctx: RouteContext) => current(ctx, 'companies', 'x-company-id')
  p.route('GET', '/company/current', (ctx) => ({ body: company(ctx) }))
  // The mail-server settings are fields of the company record, read back with it.
  p.route('POST', '/company/current/smtp', (ctx) => {
    const c = company(ctx)
    Object.assign(c, smtpValues(ctx.body))
    return { status: 201, body: c }
  })
  settingsRoute(p, '/company/current/mobile-app', ['subcompanyId'], company)

  const studio = (ctx: RouteContext) => current(ctx, 'studios', 'x-studio-id')
  p.route('GET', '/studio/current', (ctx) => ({ body: studio(ctx) }))
  p.route('POST', '/studio/current', (ctx) => {
    const s = studio(ctx)
    const { id: _id, ...changes } = record(ctx.body)
    Object.assign(s, changes, { updatedAt: new Date().toISOString() })
    return { status: 201, body: s }
  })
  settingsRoute(p, '/studio/current/telegram-settings', ['botToken', 'chatId'], studio)
  settingsRoute(p, '/studio/current/locker-settings', ['lockerCode', 'lockerDescription'], studio)
  settingsRoute(p, '/studio/current/kiosk-settings', ['kioskTwentyFourSeven'], studio)
  registerSettingsRoutes(p)
  p.route('POST', '/loyalty/configure/points', (ctx) => {
    const { store } = ctx
    const b = record(ctx.body)
    const points = {
      pointEarnRate: b.pointEarnRate,
      resellerPointEarnRate: b.resellerPointEarnRate,
    }
    store.setSingleton('loyaltyPoints', points)
    // The studio of the header reads them back with its record.
    const headerStudio = ctx.headers['x-studio-id']
    if (headerStudio && store.find('studios', headerStudio))
      Object.assign(store.get('studios', headerStudio), points)
    return { status: 201, body: points }
  })

  // The user's own profile; login names, passwords and roles are not the user's to change.
  p.route('POST', '/profile', ({ claims, store, body }) => {
    const account = claims ? store.find('accounts', claims.sub) : undefined
    if (!account) throw new HttpError(404, errorBody(404, 'A profil nem található.'))
    for (const [k, v] of Object.entries(record(body))) if (!PROFILE_LOCKED.has(k)) account[k] = v
    const { password: _password, ...profile } = account
    return { status: 201, body: profile }
  })

  // The music settings of the main header's form live with the caller's profile.
  const MUSIC = ['hostVolumePercent', 'spotifyVolumePercent', 'spotifyPlaylistId']
  const music = (ctx: RouteContext) => {
    const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
    if (!account) throw new HttpError(404, errorBody(404, 'A profil nem található.'))
    return account
  }
  settingsRoute(p, '/', MUSIC, music)

  // The open cashier session of the studio in the headers ({} when none is open).
  p.route('GET', '/cashier-sessions', (ctx) => {
    const studioId = ctx.headers['x-studio-id'] ?? ''
    const open = ctx.store
      .all('cashier-sessions')
      .find((s) => String(s.studioId ?? '') === studioId && !s.endedAt)
    return { body: open ? { ...open, startedBy: startedByOf(ctx.store, open) } : {} }
  })

  // Devices.
  registerCashRoutes(p)
  registerFrontdeskDashboardRoutes(p)
  registerFrontdeskColumnRoutes(p)
  registerKioskSaleRoutes(p)
  // The studio's tills (every studio's for the back office's company-wide view). A fiscal
  // register prints receipts and holds no cash, so it is no till: the screens offer every
  // record of this list as a register to book cash to.
  p.route('GET', '/devices/cash-registers', ({ store, headers }) => {
    const studio = headers['x-studio-id'] ?? ''
    const own = store.find('studios', studio) !== undefined
    return {
      body: store
        .all('devices')
        .filter((d) => d.type === 'cash_register')
        .filter((d) => !own || String(d.studioId ?? '') === studio),
    }
  })
  registerDeviceRoutes(p)
  collection(p, '/devices/logs/esp', 'esp-logs', { listOnly: true })
  children(p, '/devices/cash-registers', 'transactions', 'cash-register-transactions', 'deviceId', {
    writable: false,
  })
  children(p, '/devices', 'maintenances', 'device-maintenances', 'deviceId', { writable: false })
  p.route('POST', '/devices/:id/maintenance', ({ store, params, body, claims }) => {
    const device = store.get('devices', params.id!)
    const entry = record(body)
    const author = claims ? store.find('accounts', claims.sub) : undefined
    const lampReset = entry.type === 'lamp_reset'
    const created = store.create('device-maintenances', {
      ...entry,
      id: randomUUID(),
      deviceId: params.id,
      runningSeconds: Number(device.runningSeconds ?? 0),
      createdBy: author
        ? { id: author.id, firstName: author.firstName, lastName: author.lastName }
        : null,
    })
    if (lampReset) {
      device.runningSeconds = 0
      device.lampResetDate = typeof entry.date === 'string' ? entry.date : new Date().toISOString()
    }
    return { status: 201, body: created }
  })

  // Collections under paths of several segments (longer paths first).
  collection(p, '/currencies/rates', 'currency-rates')
  // Ahead of the rota's routes, which would take "my" for a shift's id.
  registerOwnShiftRoutes(p)
  registerWorktimeRoutes(p)
  registerSupportRoutes(p)
  // Ahead of the collections, whose reads would take "count" or "config" for an id.
  registerStockRoutes(p)
  // Ahead of the collection, whose deletion would not ask whether a taking may go.
  registerStockTakingRoutes(p)
  collection(p, '/my/product-stock-takings', 'product-stock-takings')
  collection(p, '/marketing/levels', 'levels')
  // Ahead of the campaign collection, whose single-record read would take "active" for an id.
  registerCheckoutRoutes(p)
  // Ahead of the loyalty collections, whose writes would store campaign lists as they came.
  registerMarketingRoutes(p)
  collection(p, '/loyalty/news', 'news')
  collection(p, '/loyalty/coupon-types', 'coupon-types')
  collection(p, '/loyalty/coupons', 'coupons')
  collection(p, '/loyalty/campaigns', 'campaigns')
  children(p, '/loyalty/games', 'activations', 'game-activations', 'gameId', { writable: false })
  children(p, '/loyalty/games', 'chances', 'game-chances', 'gameId')
  collection(p, '/loyalty/games', 'games')
  collection(p, '/duties/templates', 'duty-templates')
  registerDutyRoutes(p)
  collection(p, '/cash-flow/bills/templates', 'bill-templates')
  collection(p, '/cash-flow/bills', 'bills')
  collection(p, '/cash-flow/renting-incomes/templates', 'renting-income-templates')
  collection(p, '/cash-flow/renting-incomes', 'renting-incomes')
  collection(p, '/cash-flow/transactions', 'transactions')
  registerCashMovementRoute(p)

  // Salaries.
  p.route('GET', '/my/salaries/cashouts', ({ store, query, claims }) => {
    const mine = store.all('salary-cashouts').filter((c) => String(c.userId) === claims?.sub)
    return { body: pageOf(mine, query) }
  })
  p.route('POST', '/my/salaries/cashout', ({ store, body, claims }) => ({
    status: 201,
    body: store.create('salary-cashouts', {
      ...record(body),
      id: randomUUID(),
      userId: claims?.sub ?? null,
    }),
  }))
  registerFinanceRoutes(p)
  collection(p, '/my/salaries', 'salaries')

  // Storefronts with their content lists, resellers and their requests.
  registerStorefrontAdminRoutes(p)
  registerResellerRoutes(p)

  // Products, categories, stock.
  registerProductRoutes(p)
  children(p, '/products', 'reviews', 'product-reviews', 'productId', {
    writable: false,
    deletable: true,
  })
  children(p, '/products', 'variants', 'product-variants', 'productId', {
    deletable: true,
    values: variantValues,
  })
  children(p, '/products', 'connections', 'product-connections', 'productId', {
    one: false,
    deletable: true,
    values: connectionValues,
  })
  children(p, '/product-categories', 'attributes', 'category-attributes', 'productCategoryId', {
    deletable: true,
    values: categoryAttributeValues,
  })
  children(
    p,
    '/product-categories',
    'review-factors',
    'category-review-factors',
    'productCategoryId',
    { deletable: true, values: reviewFactorValues },
  )
  p.route('GET', '/currencies', ({ store }) => ({ body: store.all('currencies') }))
  children(p, '/product-delivery-notes', 'items', 'delivery-note-items', 'deliveryNoteId', {
    writable: false,
  })
  children(p, '/preorders', 'items', 'preorder-items', 'preorderId', { writable: false })
  registerDocumentRoutes(p)
  registerEmployeeRoutes(p)
  p.route('GET', '/projects/raw', ({ store }) => ({ body: store.all('projects') }))
  p.route('POST', '/projects/:id/spendings', ({ store, params, body }) => {
    store.get('projects', params.id!)
    if (body === undefined || body === null) {
      return { body: store.all('project-spendings').filter((s) => s.projectId === params.id) }
    }
    return {
      status: 201,
      body: store.create('project-spendings', {
        ...record(body),
        id: randomUUID(),
        projectId: params.id,
      }),
    }
  })

  // Actions on one record.
  action(p, '/pass-types', 'pass-types', 'constraints')
  action(p, '/incidents', 'incidents', 'resolve', (target, values, ctx) => {
    keep(target, values, ctx)
    target.status = 'resolved'
    target.resolvedAt = new Date().toISOString()
    const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
    if (account)
      target.resolvedBy = {
        id: account.id,
        firstName: account.firstName,
        lastName: account.lastName,
      }
  })

  // Customers, passes, purchases and sessions.
  registerBrowningSessionRoutes(p)
  registerPassRoutes(p)
  registerCustomerRoutes(p)
  registerStorefrontRoutes(p)
  registerCheckoutPaymentRoutes(p)
  p.route('GET', '/loyalty/:userId/points/history', ({ store, params, query }) => ({
    body: pageOf(
      store.all('point-history').filter((e) => String(e.userId) === params.userId),
      query,
    ),
  }))
  children(p, '/users', 'passes', 'passes', 'userId', { writable: false, one: false })
  children(p, '/users', 'checkouts', 'checkouts', 'userId', { writable: false, one: false })
  children(p, '/users', 'sessions', 'browning-sessions', 'userId', { writable: false, one: false })
  // A checkout's own lists are whole lists, not pages: the payment steps read them as arrays.
  for (const part of ['items', 'preorders', 'passes', 'payments', 'sessions']) {
    children(p, '/checkouts', part, `checkout-${part}`, 'checkoutId', {
      array: true,
      writable: false,
      one: false,
    })
  }
  // The sales, tanning starts, cash and deficit lists are the session's records (its own module).
  for (const part of ['duties', 'reviewables', 'stock-takings', 'physical-presences', 'salaries']) {
    children(p, '/root/cashier-sessions', part, `cashier-session-${part}`, 'cashierSessionId', {
      writable: false,
      one: false,
    })
  }
  children(p, '/cashier-sessions', 'presence-checks', 'presence-checks', 'cashierSessionId', {
    array: true,
    writable: false,
    one: false,
  })

  // Media: uploads answer the record; downloads are opened by the page itself (pictures),
  // so they carry the company in the query and need no bearer token.
  p.route('PUT', '/media', ({ store, body }) => {
    const file = multipartFile(typeof body === 'string' ? body : '')
    const media = store.create('media', {
      id: randomUUID(),
      originalFilename: file.name,
      mimeType: file.type,
      size: Buffer.byteLength(file.content),
      content: file.content,
    })
    const { content: _content, ...shown } = media
    return { status: 201, body: shown }
  })
  p.route(
    'GET',
    '/media/:id/download',
    ({ store, params }): Answer => {
      const media = store.get('media', params.id!)
      return {
        body: String(media.content ?? ''),
        headers: {
          'Content-Type': String(media.mimeType ?? 'application/octet-stream'),
          'Content-Disposition': `attachment; filename="${encodeURIComponent(String(media.originalFilename ?? 'file'))}"`,
        },
      }
    },
    { public: true },
  )

  // Barcode pictures for the page's <img> elements.
  const barcode: RouteHandler = ({ query }) => {
    const data = typeof query.data === 'string' ? query.data : ''
    const type = query.type === 'ean13' ? 'ean13' : query.type === 'qr' ? 'qr' : ''
    if (data === '' || type === '') {
      throw new HttpError(
        400,
        errorBody(400, ['A data és a type ("ean13" vagy "qr") paraméter kötelező.']),
      )
    }
    return { body: barcodeSvg(data, type), headers: { 'Content-Type': 'image/svg+xml' } }
  }
  p.route('GET', '/barcode', barcode, { ports: ['api'], public: true })

  registerDashboardRoutes(p)
}

// The marketing section: campaigns (conditions and rewards kept as JSON text, as
// the platform answers them), their activation and image, coupon types and
// coupons, games with prizes and activations, loyalty levels, studio and product
// reviews, customer news with their covers, and the staff's own notice board.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity, type Store } from './store.ts'
import { mediaRoute } from './product-routes.ts'
import { bad, noBody, objectBody } from './request-checks.ts'

const CAMPAIGNS = 'campaigns'
const GAMES = 'games'
const CHANCES = 'game-chances'
const EMPLOYEE_NEWS = 'employee-news'

const customer = (id: string, firstName: string, lastName: string) => ({
  id,
  firstName,
  lastName,
  fullName: `${lastName} ${firstName}`,
})

function seedRecords(): Record<string, Entity[]> {
  const anna = customer('u-1', 'Anna', 'Kovács')
  const bela = customer('u-2', 'Béla', 'Szabó')
  return {
    [CAMPAIGNS]: [
      {
        id: 'mk-camp-1',
        name: 'Nyári kedvezmény',
        description: '<p>Minden 10 000 Ft feletti vásárlásra.</p>',
        status: 'draft',
        order: 1,
        start: '2026-06-01',
        end: '2026-08-31',
        maxClaimPerUser: '1',
        onlyUsers: true,
        allowStudios: true,
        orFilters: JSON.stringify([
          {
            andFilters: [
              { type: 'checkout_property', path: 'subtotal', operator: 'gte', value: '10000' },
            ],
          },
        ]),
        benefits: JSON.stringify([{ type: 'subtotal_percentage_discount', discount: '10' }]),
        createdAt: '2026-05-02T08:00:00.000Z',
      },
      {
        id: 'mk-camp-2',
        name: 'Sérült kampány',
        description: '',
        status: 'draft',
        order: 2,
        start: '2026-01-01',
        end: '2026-12-31',
        maxClaimPerUser: '2',
        // Text that is no JSON: the editor must not save over it.
        orFilters: '[{"andFilters"',
        benefits: '[]',
        createdAt: '2026-05-03T08:00:00.000Z',
      },
    ],
    'coupon-types': [
      {
        id: 'mk-ct-1',
        name: 'Tizenöt százalék',
        description: '<p>Százalékos kupon</p>',
        codePattern: 'NYAR-%%%%',
        type: 'percent',
        amount: 15,
        price: 300,
        validUntil: 30,
        maxDiscount: 5000,
        createdAt: '2026-04-01T08:00:00.000Z',
      },
      {
        id: 'mk-ct-2',
        name: 'Ezerötszáz forint',
        description: '',
        codePattern: '!!##%%',
        type: 'amount',
        amount: 1500,
        price: 150,
        validUntil: 14,
        createdAt: '2026-04-02T08:00:00.000Z',
      },
    ],
    coupons: [
      {
        id: 'mk-cp-1',
        code: 'NYAR-1234',
        type: { id: 'mk-ct-1', name: 'Tizenöt százalék' },
        user: anna,
        claimedAt: '2026-04-10T09:00:00.000Z',
        validUntil: '2026-05-10',
        usedAt: null,
      },
      {
        id: 'mk-cp-2',
        code: 'ABcd12',
        type: { id: 'mk-ct-2', name: 'Ezerötszáz forint' },
        user: bela,
        claimedAt: '2026-04-11T09:00:00.000Z',
        validUntil: '2030-01-01',
        usedAt: '2026-04-12T10:30:00.000Z',
      },
    ],
    [GAMES]: [
      {
        id: 'mk-game-1',
        name: 'Nyári Játék!',
        description: '<p>Kaparj és nyerj!</p>',
        type: 'scratch',
        start: '2026-06-01',
        end: '2026-08-31',
        activationCode: 'NYAR2026',
        maxActivations: 1,
        validFor: 24,
        mobileEnabled: true,
        kioskEnabled: false,
        status: 'draft',
        createdAt: '2026-05-01T08:00:00.000Z',
      },
      {
        id: 'mk-game-2',
        name: 'Téli kerék',
        description: '',
        type: 'wheel',
        start: '2026-01-01',
        end: '2026-02-28',
        activationCode: '',
        maxActivations: 3,
        validFor: 48,
        mobileEnabled: false,
        kioskEnabled: true,
        status: 'active',
        createdAt: '2026-01-01T08:00:00.000Z',
      },
    ],
    [CHANCES]: [
      {
        id: 'mk-ch-1',
        gameId: 'mk-game-1',
        name: 'Ingyen barnulás',
        type: 'qrcode',
        value: 'FREE-%%%%',
        chance: 10,
      },
      { id: 'mk-ch-2', gameId: 'mk-game-1', name: 'Semmi', type: 'nothing', chance: -5 },
    ],
    'game-activations': [
      {
        id: 'mk-ga-1',
        gameId: 'mk-game-2',
        createdAt: '2026-01-15T12:00:00.000Z',
        user: anna,
        result: { type: 'string', name: 'Kávé', value: 'KAVE' },
        resultValue: 'KAVE-0042',
      },
    ],
    levels: [
      { id: 'mk-lv-1', name: 'Bronz', description: '<p>Az első szint</p>', threshold: 0 },
      { id: 'mk-lv-2', name: 'Ezüst', description: '', threshold: 1000 },
    ],
    'studios-reviews': [
      {
        id: 'mk-sr-1',
        createdAt: '2026-04-20T10:00:00.000Z',
        reviewDate: '2026-04-19T17:00:00.000Z',
        review: 5,
        studio: { id: 's-1', name: 'Napfény Belváros' },
        user: anna,
        comment: 'Nagyon kedvesek voltak.',
      },
      {
        id: 'mk-sr-2',
        createdAt: '2026-04-21T10:00:00.000Z',
        reviewDate: '2026-04-20T17:00:00.000Z',
        review: 0,
        studio: { id: 's-1', name: 'Napfény Belváros' },
        user: bela,
        comment: 'Hideg volt.',
      },
    ],
    'product-reviews': [
      {
        id: 'mk-pr-1',
        productId: 'p-1',
        createdAt: '2026-04-22T10:00:00.000Z',
        review: 4,
        product: { id: 'p-1', name: 'Napozókrém 200 ml' },
        user: anna,
        comment: 'Jó illata van.',
      },
    ],
    news: [
      {
        id: 'mk-news-1',
        name: 'Megnyitottunk Budán',
        description: '<p>Várunk az új stúdióban!</p>',
        createdAt: '2026-04-01T08:00:00.000Z',
        createdBy: { id: 'acc-admin', firstName: 'Adél', lastName: 'Admin' },
        cover: null,
      },
    ],
    [EMPLOYEE_NEWS]: [
      {
        id: 'mk-en-1',
        name: 'Nyári nyitvatartás',
        description: '<p>Júliustól <strong>8:00</strong>-kor nyitunk.</p>',
        createdAt: '2026-06-20T08:00:00.000Z',
        cover: null,
      },
      {
        id: 'mk-en-2',
        name: 'Évzáró vacsora',
        description: '<p>Péntek este közös vacsora.</p>',
        createdAt: '2026-06-18T08:00:00.000Z',
        cover: null,
      },
    ],
  }
}

const DEMO_SMTP = {
  smtpHost: 'smtp.orvanta.example',
  smtpUser: 'hirlevel',
  smtpPassword: 'levelezo-jelszo',
  smtpFromName: 'Napfény Stúdió',
  smtpFromEmail: 'hirlevel@orvanta.example',
}

function seed(store: Store): void {
  for (const company of store.all('companies'))
    if (company.smtpHost === undefined) Object.assign(company, DEMO_SMTP)
  for (const [collection, rows] of Object.entries(seedRecords())) {
    for (const row of rows) {
      if (!store.find(collection, String(row.id))) store.create(collection, row)
    }
  }
}

/**
 * The campaign's conditions and rewards arrive as lists and are kept as JSON text; a
 * list that is not one is refused, so a stored campaign always answers text that parses.
 */
function campaignValues(body: unknown): Record<string, unknown> {
  const values = { ...objectBody(body) }
  delete values.id
  for (const key of ['orFilters', 'benefits']) {
    if (!(key in values)) continue
    const list = values[key]
    if (!Array.isArray(list)) throw bad(`A(z) ${key} mezőt listában kell megadni.`)
    values[key] = JSON.stringify(list)
  }
  return values
}

const stamp = (ctx: RouteContext) => new Date(ctx.platform.now() * 1000).toISOString()

function activation(p: Platform, base: string, collection: string) {
  p.route('POST', `${base}/:id/activate`, (ctx) => {
    noBody(ctx.body)
    const target = ctx.store.get(collection, ctx.params.id!)
    if (target.status === 'active') {
      throw new HttpError(409, errorBody(409, `Már aktív: ${collection} ${target.id}.`))
    }
    target.status = 'active'
    target.updatedAt = stamp(ctx)
    return { status: 201, body: target }
  })
}

export function registerMarketingRoutes(p: Platform): void {
  seed(p.store)
  p.onReset(() => seed(p.store))

  p.route('POST', `/loyalty/${CAMPAIGNS}`, (ctx) => ({
    status: 201,
    body: ctx.store.create(CAMPAIGNS, {
      status: 'draft',
      ...campaignValues(ctx.body),
      createdAt: stamp(ctx),
    }),
  }))
  p.route('POST', `/loyalty/${CAMPAIGNS}/:id`, (ctx) => {
    const stored = ctx.store.get(CAMPAIGNS, ctx.params.id!)
    if (stored.status === 'active') throw bad('Aktív kampány nem módosítható.')
    return { body: ctx.store.update(CAMPAIGNS, ctx.params.id!, campaignValues(ctx.body)) }
  })
  activation(p, `/loyalty/${CAMPAIGNS}`, CAMPAIGNS)
  mediaRoute(p, `/loyalty/${CAMPAIGNS}`, CAMPAIGNS)

  p.route('POST', `/loyalty/${GAMES}`, (ctx) => {
    const values = { ...objectBody(ctx.body) }
    delete values.id
    return {
      status: 201,
      body: ctx.store.create(GAMES, { ...values, status: 'draft', createdAt: stamp(ctx) }),
    }
  })
  activation(p, `/loyalty/${GAMES}`, GAMES)
  mediaRoute(p, `/loyalty/${GAMES}`, GAMES)
  // A prize is removed through its own game only.
  p.route('DELETE', `/loyalty/${GAMES}/:pid/chances/:id`, (ctx) => {
    const chance = ctx.store.get(CHANCES, ctx.params.id!)
    if (String(chance.gameId) !== ctx.params.pid) {
      throw new HttpError(
        404,
        errorBody(404, `A rekord nem található: ${CHANCES} ${ctx.params.id}.`),
      )
    }
    return { body: ctx.store.remove(CHANCES, ctx.params.id!) }
  })

  mediaRoute(p, '/loyalty/news', 'news', 'media', 'cover')

  // Every notice of the company, newest first, as the staff's board reads them.
  p.route('GET', '/my/employee-news', (ctx) => {
    const rows = [...ctx.store.all(EMPLOYEE_NEWS)].sort((a, b) =>
      String(b.createdAt ?? '').localeCompare(String(a.createdAt ?? '')),
    )
    return { body: { items: rows } }
  })
  p.route('GET', '/my/employee-news/:id', (ctx) => ({
    body: ctx.store.get(EMPLOYEE_NEWS, ctx.params.id!),
  }))
}

/** The company's mail-server settings as the settings dialog sends them; all five are required. */
export const SMTP_FIELDS = [
  'smtpHost',
  'smtpUser',
  'smtpPassword',
  'smtpFromName',
  'smtpFromEmail',
] as const

export function smtpValues(body: unknown): Record<string, string> {
  const b = objectBody(body)
  const out: Record<string, string> = {}
  for (const key of SMTP_FIELDS) {
    const value = b[key]
    if (typeof value !== 'string' || value.trim() === '')
      throw bad(`A(z) ${key} megadása kötelező.`)
    out[key] = value
  }
  if (!/^[^\s@]+@[^\s@]+\.[^\s@]+$/.test(out.smtpFromEmail!)) {
    throw bad('Az smtpFromEmail e-mail-cím kell legyen.')
  }
  return out
}

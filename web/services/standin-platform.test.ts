// Every operation of the web interface's back-end services, run through the
// real client against the stand-in: each must be answered with a 2xx and the
// shape its caller reads.
import { request as httpRequest } from 'node:http'
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import { LOCAL_INSTANCE_KEY } from '@/services/environment'
import { apiClient } from '@/services/api-client'
import { apiServiceFactory } from '@/services/api-service-factory'
import type { Entity } from '@/services/api-service'
import type { PagedList } from '@/services/models'
import { SERVICE_OPERATIONS } from '@/services/testing/service-operations'
import { startPlatform, type Platform } from '../../standins/platform/src/server.ts'

const COMPANY = 'c-1'
const seed = {
  companies: [{ id: COMPANY, name: 'Napfény Kft.' }],
  studios: [{ id: 's-1', name: 'Belváros', companyId: COMPANY }],
  accounts: [{ id: 'u-1', username: 'kata', password: 'titok', roles: ['admin'] }],
  subcompanies: [{ id: 'sc-1', name: 'Kft', address: 'Fő u. 1', taxId: '1' }],
  users: [{ id: 'u 1' }, { id: 'u-1', email: 'anna@pelda.example', reseller: true }],
  incidents: [{ id: 'i-1' }, { id: 'x' }],
  employees: [{ id: 'e-1' }],
  // A cleaner at work, for the presence verbs.
  'employee-presences': [{ id: 'ep-1', userId: 'e-1', endedAt: null }],
  devices: [
    { id: 'd-1', type: 'lay_down_tanning_bed', studioId: 's-1' },
    { id: 'd-2', type: 'terminal' },
    { id: 'k-1', type: 'cash_register', studioId: 's-1' },
    { id: 'sf-1', type: 'safe', studioId: 's-1' },
  ],
  // A safe with cash in it to empty, and a cash purchase to move to another register.
  'safe-transactions': [{ id: 'sx-1', safeId: 'sf-1', type: 'cash_in', amount: 1000 }],
  'recent-cash-checkouts': [
    { id: 'ck-1', studioId: 's-1', payments: [{ paidAmount: 500, cashRegisterId: 'k-1' }] },
  ],
  products: [{ id: 'pr-1' }, { id: 'p-1' }],
  'product-stocks': [{ id: 'ps-1' }],
  // One stock taking to count (with a line of each kind) and one closed, to revert.
  'product-stock-takings': [
    { id: 'st-1', status: 'open' },
    { id: 'st-2', status: 'done' },
  ],
  'stock-taking-categories': [{ id: 'c', stockTakingId: 'st-1' }],
  'stock-taking-products': [{ id: 'l', stockTakingId: 'st-1' }],
  // One note to schedule and one scheduled, to deliver.
  'product-delivery-notes': [
    { id: 'n-1', status: 'created' },
    { id: 'n-2', status: 'scheduled' },
  ],
  // Not started and paid in cash: it may change its bed and then be refunded.
  'browning-sessions': [{ id: 'b-1', status: 'created', seconds: 600, user: { id: 'u-1' } }],
  transactions: [{ id: 't-1' }],
  // A studio's own shift type: the stand-in answers only the calling studio's.
  'shift-types': [{ id: 't-1', studioId: 's-1' }],
  'shift-job-types': [{ id: 't-1' }],
  // Two of one customer's passes that can be merged, the first with balance to give.
  passes: [
    { id: 'p-1', userId: 'u-1', currentBalance: 600, passType: { mergeable: true } },
    { id: 'p-2', userId: 'u-1', currentBalance: 0, passType: { mergeable: true } },
  ],
  'pass-types': [{ id: 'pt-1' }],
  projects: [{ id: 'pj-1' }],
  currencies: [{ code: 'EUR' }, { code: 'HUF' }],
  media: [{ id: 'm-1', originalFilename: 'a.txt', mimeType: 'text/plain', content: 'szia' }],
  'product-variants': [{ id: 'v-1', productId: 'p-1' }],
  'category-attributes': [{ id: 'a-1', productCategoryId: 'pc-1' }],
  'game-chances': [{ id: 'c-1', gameId: 'g-1' }],
  storefronts: [{ id: 'sf-1' }, { id: 'sf-2' }, { id: 'sf-3' }],
  'storefront-banners': [
    { id: 'b-1', storefrontId: 'sf-1' },
    { id: 'e-1', storefrontId: 'sf-1' },
  ],
  ...Object.fromEntries(
    [
      'features',
      'highlighted-categories',
      'highlighted-campaigns',
      'categories',
      'trending-products',
      'new-products',
      'discount-products',
    ].map((sub) => [`storefront-${sub}`, [{ id: 'e-1', storefrontId: 'sf-1' }]]),
  ),
}

let platform: Platform

/** fetch over node:http, because the page environment's own fetch applies browser rules. */
function nodeFetch(input: string | URL | Request, init: RequestInit = {}): Promise<Response> {
  const url = new URL(String(input))
  return new Promise((resolve, reject) => {
    const req = httpRequest(
      url,
      { method: init.method ?? 'GET', headers: init.headers as Record<string, string> },
      (res) => {
        const chunks: Buffer[] = []
        res.on('data', (c: Buffer) => chunks.push(c))
        res.on('end', () => {
          const headers = new Headers()
          for (const [k, v] of Object.entries(res.headers))
            if (typeof v === 'string') headers.set(k, v)
          const status = res.statusCode ?? 500
          resolve(new Response(status === 204 ? null : Buffer.concat(chunks), { status, headers }))
        })
      },
    )
    req.on('error', reject)
    if (typeof init.body === 'string') req.write(init.body)
    req.end()
  })
}

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed })
})
afterAll(() => platform.stop())

beforeEach(async () => {
  platform.reset()
  vi.stubGlobal('fetch', nodeFetch)
  localStorage.clear()
  localStorage.setItem(LOCAL_INSTANCE_KEY, platform.url('api'))
  setActivePinia(createPinia())
  const app = useAppState()
  app.setEnv('local-data-service')
  app.setCompany({ id: COMPANY })
  app.setStudio({ id: 's-1' })
  const token = await nodeFetch(`${platform.url('api')}/__control/token`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'kata' }),
  }).then((r) => r.json() as Promise<{ access_token: string }>)
  app.setMockJwt(token.access_token)
})

// Money moves only within an open cashier session, as on the platform.
const NEEDS_OPEN_SESSION = new Set(['checkout cashInOut'])

describe('the stand-in answers every service operation', () => {
  it.each(SERVICE_OPERATIONS)('%s', async (name, call) => {
    if (NEEDS_OPEN_SESSION.has(name))
      await nodeFetch(`${platform.url('api')}/__control/records`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({
          collection: 'cashier-sessions',
          records: [{ id: 'cs-open', studioId: 's-1', startedBy: { userId: 'u-1' } }],
        }),
      })
    // The cash-register gate is the client's, not the stand-in's; a kiosk skips it.
    useAppState().setMode('kiosk')
    await expect(call(apiServiceFactory.getServices())).resolves.toBeDefined()
  })
})

describe('shapes', () => {
  const S = apiServiceFactory.getServices()

  it('lists are paged, bare-array lists are arrays', async () => {
    const page = await S.studioApiService.getAll({ page: 1, limit: 20 })
    expect(page).toMatchObject({ items: [{ id: 's-1' }], meta: { totalItems: 1, currentPage: 1 } })
    expect(await S.machineApiService.getCashRegisters()).toEqual({
      items: [expect.objectContaining({ id: 'k-1' })],
    })
    expect((await S.machineApiService.getBeds()) as unknown[]).toHaveLength(1)
    expect((await S.productApiService.getCurrencies()).items.map((c) => c.id)).toEqual([
      'EUR',
      'HUF',
    ])
  })

  it('current company and studio follow the identity headers', async () => {
    expect(await S.companyApiService.getCurrent()).toMatchObject({ id: COMPANY })
    expect(await S.studioApiService.getCurrent()).toMatchObject({
      id: 's-1',
      timezone: 'Europe/Budapest',
      passMinimumMinutes: 8,
    })
    await S.studioApiService.updateLockerSettings(null, { lockerCode: '1234' })
    expect(await S.studioApiService.getLockerSettings()).toEqual({
      lockerCode: '1234',
      lockerDescription: '',
    })
  })

  it('nested records are kept under their parent', async () => {
    const feature = { storefrontId: 'sf-3', name: 'Nyár', language: 'hu', order: 1 }
    await S.storefrontApiService.saveFeature('create', feature)
    const list = (await S.storefrontApiService.getFeatures({}, { id: 'sf-3' })) as PagedList<Entity>
    expect(list.items.map((f) => f.name)).toEqual(['Nyár'])
    const id = String(list.items[0]!.id)
    await S.storefrontApiService.saveFeature({ storefrontId: 'sf-3', id, name: 'Ősz' })
    expect(await S.storefrontApiService.getFeature(id, { storefrontId: 'sf-3', id })).toMatchObject(
      {
        name: 'Ősz',
      },
    )
    expect(
      await S.storefrontApiService
        .getFeatures({}, { id: 'sf-2' })
        .then((l) => (l as PagedList<Entity>).items),
    ).toEqual([])
  })

  it('a profile update cannot change login name, password or roles', async () => {
    await S.profileApiService.updateCurrent(null, {
      firstName: 'Kata',
      roles: ['superadmin'],
      password: 'x',
    })
    const profile = await S.profileApiService.getCurrent()
    expect(profile).toMatchObject({ firstName: 'Kata', roles: ['admin'] })
    expect(profile).not.toHaveProperty('password')
  })

  it('the open cashier session is the studio’s; {} when none is open', async () => {
    expect((await apiClient.get('/cashier-sessions')).body).toEqual({})
  })

  it('media download and barcode pictures need no token', async () => {
    const media = await nodeFetch(`${platform.url('api')}/media/m-1/download`)
    expect([media.status, await media.text()]).toEqual([200, 'szia'])
    const picture = await nodeFetch(`${platform.url('api')}/barcode?data=5991234567890&type=ean13`)
    expect(picture.headers.get('content-type')).toBe('image/svg+xml')
    expect(await picture.text()).toContain('5991234567890')
    const bad = await nodeFetch(`${platform.url('api')}/barcode?data=x&type=png`)
    expect(bad.status).toBe(400)
  })

  it('a qr picture is a QR code: square, with its three finder patterns in the corners', async () => {
    const answer = await nodeFetch(
      `${platform.url('api')}/barcode?data=https%3A%2F%2Fapp.example&type=qr`,
    )
    expect(answer.headers.get('content-type')).toBe('image/svg+xml')
    const svg = await answer.text()
    const [, side] = /viewBox="0 0 (\d+) \1"/.exec(svg) ?? []
    expect(side).toBeDefined()
    const dark = new Set([...svg.matchAll(/M(\d+) (\d+)h1v1h-1z/g)].map((m) => `${m[1]},${m[2]}`))
    // A finder pattern: a dark 7×7 ring round a light ring round a dark 3×3 core, past the quiet zone.
    const finder = (x0: number, y0: number) =>
      Array.from({ length: 49 }, (_, i) => [i % 7, Math.floor(i / 7)] as const).every(([x, y]) => {
        const ring = Math.max(Math.abs(x - 3), Math.abs(y - 3))
        return dark.has(`${x0 + x},${y0 + y}`) === (ring !== 2)
      })
    const far = Number(side) - 4 - 7
    expect([finder(4, 4), finder(far, 4), finder(4, far)]).toEqual([true, true, true])
    expect(dark.has('0,0')).toBe(false)
  })
})

// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, TOKEN_PATH, type Platform } from '../src/server.ts'
import { fetchWithHeaders } from './demo-platform.ts'
import { pageOf, type Entity } from '../src/store.ts'

const seed = {
  studios: Array.from({ length: 45 }, (_, i) => ({
    id: `s-${i + 1}`,
    name: `Stúdió ${i + 1}`,
    city: i % 2 ? 'Buda' : 'Pest',
  })),
  devices: [{ id: 'd-1', reserved: true }],
  accounts: [{ id: 'a-1', username: 'kata', password: 'titok', roles: ['employee'] }],
}

let platform: Platform
let api = ''
let lds = ''
let stats = ''
let token = ''

const call = fetchWithHeaders
const authed = (extra: Record<string, string> = {}) => ({
  Authorization: `Bearer ${token}`,
  ...extra,
})
const json = (body: unknown) => ({ 'Content-Type': 'application/json', body: JSON.stringify(body) })

async function login(username = 'kata', password = 'titok', secret = 'sek') {
  return call(api + TOKEN_PATH, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({
      client_id: 'yc-dphc',
      client_secret: secret,
      grant_type: 'password',
      username,
      password,
    }),
  })
}

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed, clientSecret: 'sek' })
  api = platform.url('api')
  lds = platform.url('lds')
  stats = platform.url('stats')
})
afterAll(() => platform.stop())
beforeEach(async () => {
  platform.reset()
  token = (await login()).body.access_token
})

describe('paging', () => {
  const rows = Array.from({ length: 45 }, (_, i) => ({ id: i + 1, name: `n${i + 1}` })) as Entity[]
  it.each([
    [{}, 20, { totalItems: 45, itemCount: 20, itemsPerPage: 20, totalPages: 3, currentPage: 1 }],
    [
      { page: '3' },
      5,
      { totalItems: 45, itemCount: 5, itemsPerPage: 20, totalPages: 3, currentPage: 3 },
    ],
    [
      { page: '4' },
      0,
      { totalItems: 45, itemCount: 0, itemsPerPage: 20, totalPages: 3, currentPage: 4 },
    ],
    [
      { limit: '500' },
      45,
      { totalItems: 45, itemCount: 45, itemsPerPage: 500, totalPages: 1, currentPage: 1 },
    ],
    [
      { query: 'n4' },
      7,
      { totalItems: 7, itemCount: 7, itemsPerPage: 20, totalPages: 1, currentPage: 1 },
    ],
  ])('%j', (q, count, meta) => {
    const page = pageOf(rows, q)
    expect(page.items).toHaveLength(count)
    expect(page.meta).toEqual(meta)
  })

  it.each([
    ['page', '0'],
    ['limit', 'x'],
    ['page', '-1'],
  ])('rejects %s=%s with an ApiErrorBody', async (k, v) => {
    const res = await call(`${api}/studios?${k}=${v}`, { headers: authed() })
    expect(res.status).toBe(400)
    expect(res.body).toMatchObject({
      message: [`A(z) ${k} pozitív egész szám kell legyen.`],
      error: 'Bad Request',
    })
  })

  it('filters by field, repeated list keys and search', async () => {
    const res = await call(`${api}/studios?city=Buda&query=%C3%BAdi%C3%B3%201&limit=100`, {
      headers: authed(),
    })
    expect(res.body.items.map((s: Entity) => s.id)).toEqual([
      's-10',
      's-12',
      's-14',
      's-16',
      's-18',
    ])
    const list = await call(`${api}/studios?id[]=s-1&id[]=s-3`, { headers: authed() })
    expect(list.body.meta.totalItems).toBe(2)
  })
})

describe('list parameters', () => {
  const rows = [
    { id: 1, name: 'Cserepes', categoryId: 'c-1', order: 3, tags: ['a', 'b'] },
    { id: 2, name: 'Barnító', categoryId: 'c-2', order: 1 },
    { id: 3, name: 'Alap', categoryId: 'c-1' },
    { id: 4, name: 'Dió', order: 1, tags: ['b'] },
  ] as Entity[]
  const ids = (q: Record<string, string | string[]>, params = {}) =>
    pageOf(rows, q, params).items.map((e) => e.id)

  it.each([
    ['a key that names a field filters', { categoryId: 'c-1' }, [1, 3]],
    ['a repeated list key matches any of its values', { 'id[]': ['2', '4'] }, [2, 4]],
    ['a list key matches inside a list field', { 'tags[]': ['b'] }, [1, 4]],
    ['a boolean the records do not carry is ignored', { uncategorized: 'false' }, [1, 2, 3, 4]],
    ['so is a flag', { all: 'true', onlyInStock: 'true' }, [1, 2, 3, 4]],
    ['so is a list of a field they lack', { 'productIds[]': ['p-1', 'p-2'] }, [1, 2, 3, 4]],
    ['order sorts by the named field, rows without it last', { order: 'order' }, [2, 4, 1, 3]],
    ['order by text sorts in Hungarian', { order: 'name' }, [3, 2, 1, 4]],
    ['order by a field they lack keeps the order', { order: '' }, [1, 2, 3, 4]],
  ])('%s', (_what, q, expected) => {
    expect(ids(q)).toEqual(expected)
  })

  it('applies the parameters a route declares, before the field filters', () => {
    const uncategorized = (list: Entity[], v: string | string[]) =>
      v === 'true' ? list.filter((e) => e.categoryId === undefined) : list
    expect(ids({ uncategorized: 'true' }, { uncategorized })).toEqual([4])
    expect(ids({ uncategorized: 'false', categoryId: 'c-2' }, { uncategorized })).toEqual([2])
    // A declared parameter wins over a field of the same name.
    expect(ids({ categoryId: 'c-1' }, { categoryId: (list: Entity[]) => list })).toEqual([
      1, 2, 3, 4,
    ])
  })

  it('reaches the generic lists: an unknown key leaves the list whole', async () => {
    const res = await call(`${api}/studios?uncategorized=false&all=true&limit=100`, {
      headers: authed(),
    })
    expect(res.body.meta.totalItems).toBe(45)
  })
})

describe('generic CRUD', () => {
  it('creates, reads, updates and deletes under any resource path', async () => {
    const created = await call(`${api}/pass-types`, {
      method: 'POST',
      headers: authed({ 'Content-Type': 'application/json' }),
      body: JSON.stringify({ name: 'Bérlet' }),
    })
    expect(created.status).toBe(201)
    const id = created.body.id as string
    const updated = await call(`${api}/pass-types/${id}`, {
      method: 'POST',
      headers: authed(),
      ...json({ price: 100, id: 'hijack' }),
    })
    expect(updated.body).toMatchObject({ id, name: 'Bérlet', price: 100 })
    expect((await call(`${api}/pass-types/${id}`, { headers: authed() })).body.price).toBe(100)
    expect(
      (await call(`${api}/pass-types/${id}`, { method: 'DELETE', headers: authed() })).status,
    ).toBe(200)
    const gone = await call(`${api}/pass-types/${id}`, { headers: authed() })
    expect(gone.status).toBe(404)
    expect(gone.body).toMatchObject({ error: 'Not Found' })
    expect(typeof gone.body.message).toBe('string')
  })

  it('answers the same paths on the local data service, and public ones without a token', async () => {
    expect((await call(`${lds}/studios/s-1`, { headers: authed() })).body.name).toBe('Stúdió 1')
    expect((await call(`${api}/public/studios?limit=1`)).body.meta.totalItems).toBe(45)
    expect((await call(`${api}/studios`)).status).toBe(401)
    expect(
      (await call(`${api}/studios`, { headers: { Authorization: 'Bearer a.b.c' } })).status,
    ).toBe(401)
  })

  it('resolves current from the identity headers and frees a bed', async () => {
    expect(
      (await call(`${api}/studios/current`, { headers: authed({ 'X-Studio-Id': 's-7' }) })).body.id,
    ).toBe('s-7')
    await call(`${api}/devices/d-1/unreserve`, { method: 'POST', headers: authed() })
    expect(platform.store.get('devices', 'd-1').reserved).toBe(false)
  })

  it('answers an action only where a route registers it; any other is a 404, recorded', async () => {
    const created = await call(`${api}/incidents`, {
      method: 'POST',
      headers: authed(),
      ...json({ id: 'i-9', title: 'Csöpög a zuhany' }),
    })
    expect(created.status).toBe(201)
    for (const path of [
      '/incidents/i-9/frobnicate',
      '/pass-types/x/resolve',
      '/root/studios/s-1/x',
    ]) {
      const res = await call(api + path, { method: 'POST', headers: authed(), ...json({}) })
      expect(res.status).toBe(404)
      expect(res.body).toMatchObject({ error: 'Not Found', statusCode: 404 })
      expect(res.body.message).toContain(path.replace('/root', ''))
    }
    expect(platform.store.get('incidents', 'i-9')).not.toHaveProperty('status')
    const resolved = await call(`${api}/incidents/i-9/resolve`, {
      method: 'POST',
      headers: authed(),
      ...json({ note: 'Tömítés cserélve' }),
    })
    expect(resolved.status).toBe(201)
    expect(platform.store.get('incidents', 'i-9')).toMatchObject({
      status: 'resolved',
      note: 'Tömítés cserélve',
    })
    const recorded = (await call(`${api}/__control/requests`)).body as any[]
    expect(
      recorded
        .filter((r) => r.path.startsWith('/incidents/i-9/'))
        .map((r) => [r.path, r.status, r.body]),
    ).toEqual([
      ['/incidents/i-9/frobnicate', 404, {}],
      ['/incidents/i-9/resolve', 201, { note: 'Tömítés cserélve' }],
    ])
  })

  it.each([
    [
      '/browning-sessions/b-1/change-device',
      { deviceId: 'nincs' },
      'A deviceId nem egy ismert eszköz.',
    ],
    ['/product-delivery-notes/n-1/schedule', { deliveryDate: 'holnap' }, 'deliveryDate ISO 8601'],
    ['/passes/p-1/deduct', { amount: -5 }, 'Az összeg 0-nál nagyobb'],
    [
      '/subcompanies/sc-1/billingo',
      { billingoApiKey: ' ', billingoDefaultBlockId: '7' },
      'A(z) billingoApiKey megadása kötelező.',
    ],
    [
      '/subcompanies/sc-1/billingo',
      { billingoApiKey: 'k' },
      'A(z) billingoDefaultBlockId megadása kötelező.',
    ],
    [
      '/subcompanies/sc-1/billingo',
      { apiKey: 'k', billingoApiKey: 'k', billingoDefaultBlockId: '7' },
      'Ismeretlen mező: apiKey.',
    ],
    ['/users/u-1/address', [1], 'A kérés törzse JSON objektum kell legyen.'],
  ])('refuses a bad body for %s', async (path, body, message) => {
    platform.store.load({
      'browning-sessions': [{ id: 'b-1', status: 'created', deviceId: 'd-1' }],
      'product-delivery-notes': [{ id: 'n-1' }],
      passes: [{ id: 'p-1' }],
      subcompanies: [{ id: 'sc-1' }],
      users: [{ id: 'u-1' }],
      accounts: seed.accounts,
    })
    const before = structuredClone(platform.store.all(path.split('/')[1]!))
    const res = await call(api + path, { method: 'POST', headers: authed(), ...json(body) })
    expect(res.status).toBe(400)
    expect(String(res.body.message)).toContain(message)
    expect(platform.store.all(path.split('/')[1]!)).toEqual(before)
    expect(platform.store.all('pass-history')).toEqual([])
  })

  it('keeps the effect of the actions it answers', async () => {
    platform.store.load({
      devices: [
        { id: 'd-1', runningSeconds: 9000 },
        { id: 'd-2', type: 'stand_up_tanning_bed' },
      ],
      // Only a session that has not ended moves, and only to a bed.
      'browning-sessions': [{ id: 'b-1', status: 'created', deviceId: 'd-1' }],
      'product-delivery-notes': [{ id: 'n-1', status: 'scheduled' }],
      passes: [{ id: 'p-1' }],
      subcompanies: [{ id: 'sc-1' }],
      accounts: seed.accounts,
    })
    const post = (path: string, body: unknown) =>
      call(api + path, { method: 'POST', headers: authed(), ...json(body) })
    await post('/browning-sessions/b-1/change-device', { deviceId: 'd-2' })
    await post('/product-delivery-notes/n-1/deliver', { deliveryDate: '2024-05-02T08:00:00Z' })
    await post('/passes/p-1/add', { amount: 10, reason: 'Ajándék' })
    const billingo = await post('/subcompanies/sc-1/billingo', {
      billingoApiKey: 'titkos',
      billingoDefaultBlockId: '12',
    })
    await post('/devices/d-1/reset-lamp', { date: '2024-05-03' })
    expect(platform.store.get('browning-sessions', 'b-1').deviceId).toBe('d-2')
    expect(platform.store.get('product-delivery-notes', 'n-1')).toMatchObject({
      status: 'delivered',
      finalDeliveryDate: '2024-05-02T08:00:00.000Z',
    })
    const history = await call(`${api}/passes/p-1/history`, { headers: authed() })
    expect(history.body.items).toEqual([
      expect.objectContaining({ passId: 'p-1', type: 'add', amount: 10, reason: 'Ajándék' }),
    ])
    expect(billingo.body).toEqual({ configured: true })
    expect(platform.store.get('billingo-settings', 'sc-1')).toMatchObject({
      billingoApiKey: 'titkos',
      billingoDefaultBlockId: '12',
    })
    expect(JSON.stringify(platform.store.get('subcompanies', 'sc-1'))).not.toContain('titkos')
    expect(platform.store.get('devices', 'd-1')).toMatchObject({
      runningSeconds: 0,
      lampResetDate: '2024-05-03',
    })
  })

  it('rejects a body that is not JSON', async () => {
    const res = await call(`${api}/studios`, {
      method: 'POST',
      headers: authed({ 'Content-Type': 'application/json' }),
      body: '{',
    })
    expect(res.status).toBe(400)
  })
})

describe('identity server', () => {
  it('mints a token whose payload carries the realm roles, and tokens expire on the stand-in clock', async () => {
    const payload = JSON.parse(Buffer.from(token.split('.')[1]!, 'base64url').toString('utf8'))
    expect(payload.realm_access.roles).toEqual(['employee'])
    await call(`${api}/__control/clock`, {
      method: 'POST',
      ...json({ advanceSeconds: 7200 }),
      headers: { 'Content-Type': 'application/json' },
    })
    expect((await call(`${api}/profile`, { headers: authed() })).status).toBe(401)
  })

  it.each([
    ['wrong password', 'kata', 'rossz', 'sek', 401, 'invalid_grant'],
    ['unknown user', 'senki', 'titok', 'sek', 401, 'invalid_grant'],
    ['wrong client secret', 'kata', 'titok', 'nope', 401, 'invalid_client'],
  ])('%s', async (_n, user, password, secret, status, error) => {
    const res = await login(user, password, secret)
    expect(res.status).toBe(status)
    expect(res.body.error).toBe(error)
  })

  it('gives the profile without the password', async () => {
    const res = await call(`${api}/profile`, { headers: authed() })
    expect(res.body).toMatchObject({ id: 'a-1', username: 'kata' })
    expect(res.body.password).toBeUndefined()
  })
})

describe('control API and recording', () => {
  it('records requests with headers and body', async () => {
    await call(`${api}/devices/d-1/unreserve`, {
      method: 'POST',
      headers: authed({ 'X-Device-Id': 'dev-1' }),
    })
    const recorded = (await call(`${api}/__control/requests`)).body
    const hit = recorded.find((r: any) => r.path === '/devices/d-1/unreserve')
    expect(hit).toMatchObject({ port: 'api', method: 'POST', headers: { 'x-device-id': 'dev-1' } })
  })

  it('fails the next matching requests a given number of times', async () => {
    await call(`${api}/__control/fail`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        path: '/studios*',
        status: 503,
        times: 1,
        body: { message: 'karbantartás' },
      }),
    })
    const failed = await call(`${api}/studios`, { headers: authed() })
    expect(failed.status).toBe(503)
    expect(failed.body).toEqual({ message: 'karbantartás' })
    expect((await call(`${api}/studios`, { headers: authed() })).status).toBe(200)
  })

  it('scripts answers: rules apply in order, each its `times`, with 200 unless told', async () => {
    const script = (rule: Record<string, unknown>) =>
      call(`${api}/__control/answer`, { method: 'POST', ...json(rule) })
    await script({ method: 'GET', path: '/studios', times: 1, body: { items: ['first'] } })
    await script({ path: '/studios*', times: 2, status: 202, body: { items: ['second'] } })
    await script({ method: 'POST', path: '/studios', body: { never: true } })
    const answers = []
    for (let i = 0; i < 4; i += 1) {
      const got = await call(`${api}/studios`, { headers: authed() })
      answers.push([got.status, got.body.meta ? 'real' : got.body.items[0]])
    }
    expect(answers).toEqual([
      [200, 'first'],
      [202, 'second'],
      [202, 'second'],
      [200, 'real'],
    ])
    const missing = await script({ path: '/studios' })
    expect(missing.status).toBe(400)
    expect(missing.body.message).toEqual(['body is required'])
    expect((await call(`${api}/studios`, { headers: authed() })).body.meta).toBeDefined()
  })

  it('hangs a request until the rules are cleared', async () => {
    await call(`${lds}/__control/hang`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ path: '/hc', port: 'lds' }),
    })
    const outcome = await Promise.race([
      fetch(`${lds}/hc`).then(
        () => 'answered',
        () => 'dropped',
      ),
      new Promise((r) => setTimeout(() => r('pending'), 200)),
    ])
    expect(outcome).toBe('pending')
    await call(`${lds}/__control/rules`, { method: 'DELETE' })
    expect((await call(`${lds}/hc`)).status).toBe(200)
  })

  it('sends permissive CORS headers for the custom-scheme page', async () => {
    const res = await fetch(`${api}/studios`, {
      method: 'OPTIONS',
      headers: {
        Origin: 'orvanta://app',
        'Access-Control-Request-Headers': 'authorization,x-device-id',
      },
    })
    expect(res.status).toBe(204)
    expect(res.headers.get('access-control-allow-origin')).toBe('orvanta://app')
    expect(res.headers.get('access-control-allow-headers')).toBe('authorization,x-device-id')
  })
})

describe('local data service', () => {
  it('reports health and asks for a studio before configuring', async () => {
    expect((await call(`${lds}/hc`)).body).toMatchObject({
      configured: false,
      posSocketStatus: 'disconnected',
    })
    const needStudio = await call(`${lds}/offline/incoming/configure`, {
      method: 'POST',
      headers: authed({ 'Content-Type': 'application/json' }),
      body: JSON.stringify({ companyId: 'c', deviceId: 'd' }),
    })
    expect(needStudio.status).toBe(400)
    const ok = await call(`${lds}/offline/incoming/configure`, {
      method: 'POST',
      headers: authed({ 'Content-Type': 'application/json' }),
      body: JSON.stringify({ companyId: 'c', studioId: 's-1', deviceId: 'd' }),
    })
    expect(ok.status).toBe(201)
    expect((await call(`${lds}/hc`)).body.configured).toBe(true)
  })

  it('streams pushed events to open /sync/sse connections', async () => {
    const controller = new AbortController()
    const res = await fetch(`${lds}/sync/sse?companyId=c`, { signal: controller.signal })
    expect(res.headers.get('content-type')).toContain('text/event-stream')
    const reader = res.body!.getReader()
    await reader.read() // the connection comment
    const pushed = await call(`${api}/__control/events`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ event: 'user_auth', data: { userId: 'u-1' } }),
    })
    expect(pushed.body.sent).toBe(1)
    const { value } = await reader.read()
    const frame = new TextDecoder().decode(value)
    expect(frame).toContain('event: user_auth\n')
    expect(frame).toContain('data: {"userId":"u-1"}\n')
    controller.abort()
  })

  it('forgets a stream once its client went away', async () => {
    const controller = new AbortController()
    const res = await fetch(`${lds}/sync/sse`, { signal: controller.signal })
    await res.body!.getReader().read() // the connection comment
    const clients = async () => (await call(`${api}/__control/events`)).body.clients as number
    expect(await clients()).toBeGreaterThanOrEqual(1)
    controller.abort()
    for (let i = 0; i < 50 && (await clients()) > 0; i += 1)
      await new Promise((r) => setTimeout(r, 20))
    expect(await clients()).toBe(0)
  })

  it('serves replication statistics on its own port', async () => {
    const res = await call(`${stats}/api/stats?hours=168`)
    expect(res.body).toMatchObject({ hours: 168, schemas: [] })
    expect((await call(`${stats}/api/stats?hours=2`)).status).toBe(400)
  })
})

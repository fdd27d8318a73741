// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'

const uses = Array.from({ length: 45 }, (_, i) => ({ id: `pu-${i}`, passId: 'p-1', seconds: 600 }))
const seed = {
  studios: [{ id: 's-1' }, { id: 's-2' }],
  devices: [
    { id: 'k-1', studioId: 's-1', type: 'kiosk' },
    {
      id: 'd-1',
      studioId: 's-1',
      type: 'lay_down_tanning_bed',
      waitingSeconds: 125,
      minutePrice: 100,
      name: 'Szolárium 1',
    },
    { id: 'd-2', studioId: 's-1', type: 'stand_up_tanning_bed' },
    { id: 'd-3', studioId: 's-2', type: 'stand_up_tanning_bed' },
    { id: 'c-1', studioId: 's-1', type: 'cash_register' },
  ],
  users: [{ id: 'u-1' }, { id: 'u-2' }, { id: 'u-3', active: false }],
  'pass-types': [{ id: 'pt-1', price: 5000, originalSeconds: 3000 }],
  passes: [
    { id: 'p-1', userId: 'u-1' },
    { id: 'p-2', user: { id: 'u-1' } },
    { id: 'p-3', userId: 'u-2' },
  ],
  'pass-sessions': [...uses, { id: 'other', passId: 'p-3', seconds: 60 }],
}

let platform: Platform
let api = ''
const kiosk = { 'X-Device-Id': 'k-1', 'X-Device-Type': 'kiosk', 'X-Studio-Id': 's-1' }

async function get(path: string, headers: Record<string, string> = kiosk) {
  const res = await fetch(api + path, { headers })
  return { status: res.status, body: (await res.json()) as any }
}

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('waiting times of the kiosk beds', () => {
  it.each([
    ['a bed with a wait', 'd-1', 200, { deviceId: 'd-1', waitingSeconds: 125 }],
    ['a bed with none', 'd-2', 200, { deviceId: 'd-2', waitingSeconds: 0 }],
    ["another studio's bed", 'd-3', 404, undefined],
    ['a device that is no bed', 'c-1', 404, undefined],
    ['an unknown device', 'nope', 404, undefined],
  ])('%s', async (_n, id, status, body) => {
    const res = await get(`/kiosk/devices/${id}/waiting-time`)
    expect(res.status).toBe(status)
    if (body) expect(res.body).toEqual(body)
  })

  it('answers only a kiosk', async () => {
    expect((await get('/kiosk/devices/d-1/waiting-time', {})).status).toBe(401)
  })
})

describe("a kiosk customer's passes", () => {
  it('lists the passes of that customer only, by either owner field', async () => {
    const res = await get('/kiosk/users/u-1/passes')
    expect(res.status).toBe(200)
    expect(res.body.map((p: { id: string }) => p.id)).toEqual(['p-1', 'p-2'])
  })

  it.each([
    ['an unknown customer', '/kiosk/users/nobody/passes', 404],
    ['an inactive customer', '/kiosk/users/u-3/passes', 404],
    ["another customer's pass", '/kiosk/users/u-1/passes/p-3/sessions', 403],
    ['an unknown pass', '/kiosk/users/u-1/passes/p-9/sessions', 404],
  ])('refuses %s', async (_n, path, status) => {
    expect((await get(path)).status).toBe(status)
  })

  it('pages the sessions a pass paid, 20 at a time', async () => {
    const pages = await Promise.all(
      [1, 2, 3].map((page) => get(`/kiosk/users/u-1/passes/p-1/sessions?page=${page}&limit=20`)),
    )
    expect(pages.map((p) => p.body.items.length)).toEqual([20, 20, 5])
    expect(pages[0]!.body.meta.totalItems).toBe(45)
  })
})

describe('a kiosk purchase', () => {
  const post = async (path: string, body: unknown) => {
    const res = await fetch(api + path, {
      method: 'POST',
      headers: { ...kiosk, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    })
    return { status: res.status, body: (await res.json()) as any }
  }
  const purchase = (over: Record<string, unknown> = {}) => ({
    userId: 'u-1',
    source: 'kiosk',
    paymentMode: 'card',
    items: [],
    passes: [],
    sessions: [
      { deviceId: 'd-1', seconds: 600, discountPercentage: 0, discountComment: '', parts: [] },
    ],
    passCoverageMode: 'pay_difference',
    ...over,
  })

  it('prices the cart: 10 minutes at 100 Ft and a pass of 5000 Ft', async () => {
    const res = await post(
      '/kiosk/checkouts/validate',
      purchase({ passes: [{ id: 'n-1', passTypeId: 'pt-1', barcode: '0' }] }),
    )
    expect(res.status).toBe(201)
    expect(res.body).toMatchObject({
      checkout: { subtotal: 6000 },
      errors: [],
      hasExpensivePassCoverage: false,
    })
  })

  it.each([
    ['another source', purchase({ source: 'kestrow' }), '/kiosk/checkouts'],
    ['a cash payment', purchase({ paymentMode: 'cash' }), '/kiosk/checkouts'],
    ['nothing to pay with money due', purchase({ paymentMode: 'nothing' }), '/kiosk/checkouts'],
    [
      'a bed that is not known',
      purchase({ sessions: [{ deviceId: 'x', seconds: 60 }] }),
      '/kiosk/checkouts/validate',
    ],
  ])('refuses %s', async (_n, body, path) => {
    expect((await post(path, body)).status).toBe(400)
  })

  it('creates a card checkout without a cashier session and answers its sessions and payment state', async () => {
    const created = await post('/kiosk/checkouts', purchase())
    expect(created.status).toBe(201)
    const id = created.body.checkout.id as string
    expect(created.body.sessions).toMatchObject([
      { sequenceNumber: 1, device: { id: 'd-1' }, seconds: 600 },
    ])
    expect((await get(`/kiosk/checkouts/${id}/payment`)).body).toMatchObject({ status: 'created' })
    expect((await get('/kiosk/checkouts/nope/payment')).status).toBe(404)
  })

  it('finalises a purchase the passes pay whole as paid at once', async () => {
    const covered = purchase({
      paymentMode: 'nothing',
      sessions: [{ deviceId: 'd-1', seconds: 480, parts: [{ passId: 'p-1', seconds: 480 }] }],
    })
    const created = await post('/kiosk/checkouts', covered)
    expect(created.status).toBe(201)
    expect(created.body.checkout.status).toBe('paid')
    const id = created.body.checkout.id as string
    expect((await get(`/kiosk/checkouts/${id}/payment`)).body.status).toBe('paid')
  })
})

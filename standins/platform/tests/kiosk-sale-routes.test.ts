// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'

const uses = Array.from({ length: 45 }, (_, i) => ({ id: `pu-${i}`, passId: 'p-1', seconds: 600 }))
const seed = {
  studios: [{ id: 's-1' }, { id: 's-2' }],
  devices: [
    { id: 'k-1', studioId: 's-1', type: 'kiosk' },
    { id: 'd-1', studioId: 's-1', type: 'lay_down_tanning_bed', waitingSeconds: 125 },
    { id: 'd-2', studioId: 's-1', type: 'stand_up_tanning_bed' },
    { id: 'd-3', studioId: 's-2', type: 'stand_up_tanning_bed' },
    { id: 'c-1', studioId: 's-1', type: 'cash_register' },
  ],
  users: [{ id: 'u-1' }, { id: 'u-2' }, { id: 'u-3', active: false }],
  passes: [
    { id: 'p-1', userId: 'u-1' },
    { id: 'p-2', user: { id: 'u-1' } },
    { id: 'p-3', userId: 'u-2' },
  ],
  'pass-sessions': [...uses, { id: 'other', passId: 'p-3', seconds: 60 }],
}

let platform: Platform
let api = ''
const kiosk = { 'X-Device-Id': 'k-1', 'X-Device-Type': 'kiosk' }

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

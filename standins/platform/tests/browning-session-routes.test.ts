// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { sendJson, demoSeed as seed } from './demo-platform.ts'

let platform: Platform
let api = ''

const call = (method: string, path: string, body?: unknown) =>
  sendJson(api + path, method, body, { 'X-Studio-Id': 's-1' })

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed, requireAuth: false })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('tanning sessions', () => {
  it('lists the seeded sessions of the studio with their usages as stored', async () => {
    const page = await call('GET', '/browning-sessions?page=1&limit=20&query=')
    expect(page.status).toBe(200)
    expect(page.body.meta).toMatchObject({ totalItems: 8, currentPage: 1 })
    expect(typeof page.body.items.find((s: any) => s.id === 'bs-2').usages).toBe('string')
    expect(Array.isArray(page.body.items.find((s: any) => s.id === 'bs-3').usages)).toBe(true)
  })

  it("names each session's bed with the place number the bed list gives it", async () => {
    const beds = seed.devices as { id: string; placeNumber?: number }[]
    const places = new Map(beds.map((bed) => [bed.id, bed.placeNumber]))
    const page = await call('GET', '/browning-sessions?page=1&limit=20&query=')
    for (const session of page.body.items)
      expect(session.device).toMatchObject({
        id: session.deviceId,
        placeNumber: places.get(session.deviceId),
      })
    const last = await call('GET', '/browning-sessions/last?userId=u-3')
    expect(last.body.device).toMatchObject({ name: 'Szolárium 1', placeNumber: 1 })
  })

  it.each([
    ['bs-1', true], // a customer's, cash-paid, not started
    ['bs-4', false], // paid with a pass
    ['bs-5', false], // a guest's
    ['bs-6', false], // 0 s
    ['bs-7', false], // queued
    ['bs-2', false], // ended
  ])('%s refundable: %s', async (id, refundable) => {
    expect(await call('GET', `/browning-sessions/${id}/refundable`)).toEqual({
      status: 200,
      body: { refundable },
    })
  })

  it('a refund turns the session refunded once; a second one or one with a body is refused', async () => {
    expect((await call('POST', '/browning-sessions/bs-1/refund', { x: 1 })).status).toBe(400)
    const done = await call('POST', '/browning-sessions/bs-1/refund')
    expect(done).toMatchObject({ status: 201, body: { id: 'bs-1', status: 'refunded' } })
    expect((await call('GET', '/browning-sessions/bs-1/refundable')).body).toEqual({
      refundable: false,
    })
    const again = await call('POST', '/browning-sessions/bs-1/refund')
    expect(again.status).toBe(400)
    expect(again.body.message).toEqual(['A szolizás nem téríthető vissza.'])
    expect((await call('POST', '/browning-sessions/bs-5/refund')).status).toBe(400)
  })

  it('moves a session to another bed and refuses what the bed list would not offer', async () => {
    const moved = await call('POST', '/browning-sessions/bs-7/change-device', { deviceId: 'd-2' })
    expect(moved).toMatchObject({
      status: 201,
      body: { deviceId: 'd-2', device: { id: 'd-2', name: 'Szolárium 2', placeNumber: 2 } },
    })
    for (const [id, body] of [
      ['bs-7', {}],
      ['bs-7', { deviceId: 'd-cr-1' }],
      ['bs-7', { deviceId: 'nope' }],
      ['bs-2', { deviceId: 'd-1' }], // ended
    ] as const) {
      expect((await call('POST', `/browning-sessions/${id}/change-device`, body)).status).toBe(400)
    }
    expect(
      (await call('POST', '/browning-sessions/nope/change-device', { deviceId: 'd-1' })).status,
    ).toBe(404)
  })
})

// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { fetchJson } from './demo-platform.ts'

const seed = {
  studios: [{ id: 's-1', name: 'Egy' }],
  devices: [
    { id: 'd-1', studioId: 's-1', type: 'lay_down_tanning_bed' },
    { id: 'd-2', studioId: 's-2', type: 'lay_down_tanning_bed' },
    { id: 'd-3', studioId: 's-1', type: 'legacy_stand_up_tanning_bed' },
    { id: 'd-4', studioId: 's-1', type: 'cash_register' },
  ],
  users: [{ id: 'u-1', firstName: 'Anna', lastName: 'Kovács' }],
  passes: [
    { id: 'p-1', userId: 'u-1', occasionsLeft: 1 },
    { id: 'p-2', userId: 'u-2', occasionsLeft: 5 },
  ],
}

let platform: Platform
let api = ''

const call = (path: string, init: RequestInit = {}) => fetchJson(api + path, init)
const station = { 'X-Device-Id': 'dev-1', 'X-Device-Type': 'fitness' }

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('station screen endpoints', () => {
  it('lists the tanning machines of the studio in the header, without a login', async () => {
    const res = await call('/public/studios/devices', { headers: { 'X-Studio-Id': 's-1' } })
    expect(res.status).toBe(200)
    expect(res.body.map((d: { id: string }) => d.id)).toEqual(['d-1', 'd-3'])
    expect((await call('/public/studios/devices')).status).toBe(400)
  })

  it.each([
    ['/kiosk/users/u-1/passes/p-1/consume-occasion', {}, 401],
    ['/kiosk/users/u-1/passes/nope/consume-occasion', station, 404],
    ['/kiosk/users/u-1/passes/p-2/consume-occasion', station, 403],
  ])('POST %s answers %i', async (path, headers, status) => {
    expect((await call(path, { method: 'POST', headers })).status).toBe(status)
  })

  it('consumes one occasion, names the member and refuses an empty pass', async () => {
    const path = '/kiosk/users/u-1/passes/p-1/consume-occasion'
    const first = await call(path, { method: 'POST', headers: station })
    expect(first.status).toBe(201)
    expect(first.body).toMatchObject({
      id: 'p-1',
      occasionsLeft: 0,
      user: { fullName: 'Kovács Anna' },
    })
    const second = await call(path, { method: 'POST', headers: station })
    expect(second).toMatchObject({ status: 400, body: { message: 'A bérlet alkalmai elfogytak.' } })
  })
})

// @vitest-environment node
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'

const seed = JSON.parse(
  readFileSync(fileURLToPath(new URL('../seed/demo.json', import.meta.url)), 'utf8'),
) as Record<string, unknown>

let platform: Platform
let api = ''

async function call(method: string, path: string, body?: unknown) {
  const res = await fetch(api + path, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  const text = await res.text()
  return { status: res.status, body: text ? (JSON.parse(text) as any) : undefined }
}

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed, requireAuth: false })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('customers', () => {
  it('finds existing customers by name, phone digits and e-mail address', async () => {
    const answer = await call('POST', '/users/check-duplicates', {
      firstName: 'Anna',
      lastName: 'Kovács',
      phoneNumber: '+36 30 100 1111',
      email: 'CSILLA@pelda.example',
    })
    expect(answer.status).toBe(201)
    expect(answer.body.matches.map((m: any) => m.id)).toEqual(['u-1', 'u-2', 'u-3'])
    expect(answer.body.nameMatches).toEqual([{ id: 'u-1' }])
    expect(answer.body.phoneNumberMatches).toEqual([{ id: 'u-2' }])
    expect(answer.body.emailMatches).toEqual([{ id: 'u-3' }])
    expect((await call('POST', '/users/check-duplicates', { email: 'x' })).status).toBe(400)
  })

  it('corrects points with a whole number only, and keeps the correction as history', async () => {
    for (const points of [0, 1.5, '10', null]) {
      expect((await call('POST', '/loyalty/u-1/points/correction', { points })).status).toBe(400)
    }
    const done = await call('POST', '/loyalty/u-1/points/correction', { points: -15 })
    expect(done.body).toEqual({ balance: 85 })
    const history = (await call('GET', '/loyalty/u-1/points/history')).body.items
    expect(history.at(-1)).toMatchObject({ type: 'correction', change: -15, correction: true })
  })

  it('keeps the avatar, the address fields and the admin settings; refuses what does not fit', async () => {
    expect((await call('POST', '/users/u-3/avatar', { avatar: '{}' })).status).toBe(400)
    await call('POST', '/users/u-3/avatar', { avatar: { hair: 'long' } })
    expect((await call('GET', '/users/u-3')).body.avatar).toEqual({ hair: 'long' })
    expect((await call('POST', '/users/u-3/address', { city: 'Pécs', x: '1' })).status).toBe(400)
    await call('POST', '/users/u-3/address', { city: 'Pécs', deliveryCity: 'Győr' })
    expect((await call('GET', '/users/u-3')).body).toMatchObject({
      city: 'Pécs',
      deliveryCity: 'Győr',
    })
    const bad = { discountPercentage: 120, pointEarnRate: 0.01 }
    expect((await call('POST', '/users/u-3/admin-settings', bad)).status).toBe(400)
    const good = { discountPercentage: 10, pointEarnRate: 0.01 }
    expect((await call('POST', '/users/u-3/admin-settings', good)).status).toBe(201)
  })

  it('revokes a reseller once; reminds and resets the password of a customer with e-mail', async () => {
    expect((await call('POST', '/reseller-requests/u-2/revoke')).status).toBe(201)
    expect((await call('POST', '/reseller-requests/u-2/revoke')).status).toBe(400)
    expect((await call('POST', '/users/u-1/remind')).status).toBe(201)
    expect((await call('POST', '/users/u-1/password-reset')).status).toBe(201)
    expect((await call('POST', '/users/nope/password-reset')).status).toBe(404)
  })
})

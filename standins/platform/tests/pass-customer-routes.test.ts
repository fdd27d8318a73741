// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { sendJson, demoSeed as seed } from './demo-platform.ts'

let platform: Platform
let api = ''

const call = (method: string, path: string, body?: unknown) => sendJson(api + path, method, body)

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed, requireAuth: false })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('passes', () => {
  it('lists every pass, searched by owner and type name as well', async () => {
    const all = await call('GET', '/passes?page=1&limit=20&query=')
    expect(all.body.meta.totalItems).toBe(9)
    const kinds = all.body.items.map((p: any) => p.passType?.type ?? null)
    expect(new Set(kinds)).toEqual(
      new Set([null, 'minutes', 'occasion', 'unlimited_occasion', 'money']),
    )
    const anna = await call('GET', '/passes?query=kov%C3%A1cs')
    expect(anna.body.items.map((p: any) => p.id)).toEqual(['p1', 'p2', 'p3'])
    const occasion = await call('GET', '/passes?query=alkalmas')
    expect(occasion.body.items.map((p: any) => p.id)).toEqual(['p4'])
  })

  it('answers a pass with its uses and history, and a 404 for an unknown one', async () => {
    expect((await call('GET', '/passes/p1')).body).toMatchObject({ currentBalance: 630 })
    expect((await call('GET', '/passes/p1/sessions')).body.items).toHaveLength(2)
    expect((await call('GET', '/passes/p4/history')).body.items).toHaveLength(1)
    expect((await call('GET', '/passes/nope/sessions')).status).toBe(404)
  })

  it('adds and deducts balance with a reason, kept as history', async () => {
    const added = await call('POST', '/passes/p1/add', { amount: 600, reason: 'ajándék' })
    expect(added).toMatchObject({ status: 201, body: { currentBalance: 1230 } })
    await call('POST', '/passes/p1/deduct', { amount: 30, reason: 'hiba' })
    expect((await call('GET', '/passes/p1')).body.currentBalance).toBe(1200)
    const history = (await call('GET', '/passes/p1/history')).body.items
    expect(history.slice(-2).map((h: any) => [h.type, h.amount, h.reason])).toEqual([
      ['add', 600, 'ajándék'],
      ['deduct', 30, 'hiba'],
    ])
  })

  it.each([
    [{ amount: 600 }],
    [{ amount: 0, reason: 'x' }],
    [{ amount: '600', reason: 'x' }],
    [{ amount: 1.5, reason: 'x' }],
    [{ amount: 10, reason: '  ' }],
    [[1]],
  ])('refuses the correction %j and changes nothing', async (body) => {
    expect((await call('POST', '/passes/p1/add', body)).status).toBe(400)
    expect((await call('GET', '/passes/p1')).body.currentBalance).toBe(630)
  })

  it('sets or clears the expiry and changes the type', async () => {
    const set = await call('POST', '/passes/p6/expiration', { expiresAt: '2027-05-01T00:00:00Z' })
    expect(set.body.expiresAt).toBe('2027-05-01T00:00:00.000Z')
    expect((await call('POST', '/passes/p6/expiration', { expiresAt: 'tegnap' })).status).toBe(400)
    expect((await call('POST', '/passes/p6/expiration', {})).body.expiresAt).toBeNull()
    const typed = await call('POST', '/passes/p1/change-type', { passTypeId: 'pt-4', price: 100 })
    expect(typed.body).toMatchObject({ passType: { id: 'pt-4', type: 'occasion' }, price: 100 })
    expect((await call('POST', '/passes/p1/change-type', { passTypeId: 'pt-x' })).status).toBe(400)
    expect((await call('POST', '/passes/p1/change-type', { price: -1 })).status).toBe(400)
    // The form's two fields are optional; a cleared one leaves the pass as it is.
    for (const body of [
      { passTypeId: null, price: null },
      { passTypeId: '', price: '' },
    ]) {
      const kept = await call('POST', '/passes/p1/change-type', body)
      expect(kept.status).toBe(201)
      expect(kept.body).toMatchObject({ passType: { id: 'pt-4' }, price: 100 })
    }
  })

  it('reminds an owner with an e-mail address; a blocked pass can be blocked again', async () => {
    expect((await call('POST', '/passes/p1/remind')).status).toBe(201)
    expect((await call('POST', '/passes/p1/remind', { a: 1 })).status).toBe(400)
    expect((await call('DELETE', '/passes/p2/block')).body).toMatchObject({ status: 'blocked' })
    // The details keep their block button for a blocked pass.
    const again = await call('DELETE', '/passes/p2/block')
    expect(again.status).toBe(200)
    expect(again.body).toMatchObject({ status: 'blocked', isUsable: false })
  })

  it('merges into the same customer’s mergeable passes only, when there is balance to give', async () => {
    const mergeables = (await call('GET', '/passes/p1/mergeables')).body
    expect(mergeables.map((p: any) => p.id)).toEqual(['p2', 'p3'])
    expect((await call('GET', '/passes/p5/mergeables')).body).toEqual([])
    expect((await call('POST', '/passes/p1/merge', { toPassId: 'p4' })).status).toBe(400)
    expect((await call('POST', '/passes/p1/merge', {})).status).toBe(400)
    expect((await call('POST', '/passes/p3/merge', { toPassId: 'p1' })).body).toEqual({
      errors: ['no_mergeable_balance'],
    })
    const refused = await call('POST', '/passes/p3/merge/process', { toPassId: 'p1' })
    expect(refused.status).toBe(400)
    expect(refused.body).toMatchObject({
      message: ['Nincs átvihető egyenleg.'],
      code: 'no_mergeable_balance',
    })
    expect((await call('POST', '/passes/p1/merge', { toPassId: 'p2' })).body).toEqual({
      errors: [],
    })
    const merged = await call('POST', '/passes/p1/merge/process', { toPassId: 'p2' })
    expect(merged.body).toMatchObject({ id: 'p2', currentBalance: 3630 })
    expect((await call('GET', '/passes/p1')).body).toMatchObject({
      currentBalance: 0,
      status: 'inactive',
    })
  })
})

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
    for (const points of [1.5, '10', true]) {
      expect((await call('POST', '/loyalty/u-1/points/correction', { points })).status).toBe(400)
    }
    const before = (await call('GET', '/loyalty/u-1/points/history')).body.items
    // The untouched dialog sends 0, an emptied field null: both taken, correcting nothing.
    for (const points of [0, null]) {
      const taken = await call('POST', '/loyalty/u-1/points/correction', { points })
      expect(taken.status).toBe(201)
      expect(taken.body).toEqual({ balance: 100 })
    }
    expect((await call('GET', '/loyalty/u-1/points/history')).body.items).toEqual(before)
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
    // A field emptied in the dialog keeps the stored value.
    const emptied = await call('POST', '/users/u-3/admin-settings', {
      discountPercentage: null,
      pointEarnRate: 0.02,
    })
    expect(emptied.status).toBe(201)
    expect(emptied.body).toMatchObject({ discountPercentage: 10, pointEarnRate: 0.02 })
    const bothEmpty = { discountPercentage: '', pointEarnRate: null }
    expect((await call('POST', '/users/u-3/admin-settings', bothEmpty)).status).toBe(201)
    expect((await call('GET', '/users/u-3')).body).toMatchObject({
      discountPercentage: 10,
      pointEarnRate: 0.02,
    })
  })

  it('revokes a reseller once; reminds and resets the password of a customer with e-mail', async () => {
    expect((await call('POST', '/reseller-requests/u-2/revoke')).status).toBe(201)
    expect((await call('POST', '/reseller-requests/u-2/revoke')).status).toBe(400)
    expect((await call('POST', '/users/u-1/remind')).status).toBe(201)
    expect((await call('POST', '/users/u-1/password-reset')).status).toBe(201)
    expect((await call('POST', '/users/nope/password-reset')).status).toBe(404)
  })
})

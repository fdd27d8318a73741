// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { sendJson, demoSeed as seed } from './demo-platform.ts'

let platform: Platform
let api = ''
let token = ''

const call = (method: string, path: string, body?: unknown) =>
  sendJson(api + path, method, body, { 'X-Studio-Id': 's-1', Authorization: `Bearer ${token}` })

const balanceOf = async (id: string) =>
  (await call('GET', '/devices/cash-registers/balances')).body.find((e: any) => e.device.id === id)
    ?.balance

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(async () => {
  platform.reset()
  const res = await fetch(`${api}/__control/token`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ username: 'recepcio' }),
  })
  token = ((await res.json()) as { access_token: string }).access_token
})

describe('balances and the safe', () => {
  it('lists the studio’s registers as the last close counted them, and safes holding what their transactions add up to', async () => {
    const balances = await call('GET', '/devices/cash-registers/balances')
    expect(balances.body).toEqual([
      {
        device: { id: 'd-cr-1', name: 'Recepció kassza', default: true, type: 'cash_register' },
        balance: 1000,
      },
      {
        device: { id: 'd-cr-2', name: 'Második kassza', default: false, type: 'cash_register' },
        balance: 2000,
      },
      { device: { id: 'd-safe-1', name: 'Széf', default: false, type: 'safe' }, balance: 30000 },
    ])
    expect((await call('GET', '/cash-flow/cash/safe/balance')).body).toEqual({
      totalBalance: 30000,
      safes: [{ device: { id: 'd-safe-1', name: 'Széf', default: false }, balance: 30000 }],
    })
    const page = await call('GET', '/cash-flow/cash/safe/d-safe-1/transactions?page=3&limit=10')
    expect(page.body.meta).toMatchObject({ totalItems: 25, totalPages: 3, currentPage: 3 })
    expect(page.body.items).toHaveLength(5)
    expect((await call('GET', '/cash-flow/cash/safe/d-cr-1/transactions')).status).toBe(404)
  })

  it('cash movements change the register they name, or the default one; a deposit goes to the safe', async () => {
    await call('POST', '/__control/records', {
      collection: 'cashier-sessions',
      records: [{ id: 'cs-open', studioId: 's-1', startedBy: { userId: 'a-1' } }],
    })
    await call('POST', '/cash-flow/cash', { type: 'in', amount: 1000, comment: 'váltópénz' })
    await call('POST', '/cash-flow/cash', {
      cashRegisterId: 'd-cr-2',
      type: 'out',
      amount: 500,
      comment: 'kivét',
    })
    await call('POST', '/cash-flow/cash', {
      cashRegisterId: 'd-cr-2',
      type: 'safe_deposit',
      amount: 1000,
      comment: 'széfbe',
    })
    // The session opened on the last close's 1000 and 2000 Ft.
    expect([
      await balanceOf('d-cr-1'),
      await balanceOf('d-cr-2'),
      await balanceOf('d-safe-1'),
    ]).toEqual([2000, 500, 31000])
  })

  it('an emptying moves the amount from the safe to the register and is listed first', async () => {
    const done = await call('POST', '/cash-flow/cash/safe/withdraw', {
      safeId: 'd-safe-1',
      amount: 30000,
      comment: ' esti ',
      cashRegisterId: 'd-cr-1',
    })
    expect(done).toEqual({ status: 201, body: { amount: 30000 } })
    expect([await balanceOf('d-cr-1'), await balanceOf('d-safe-1')]).toEqual([31000, 0])
    const first = (await call('GET', '/cash-flow/cash/safe/d-safe-1/transactions')).body.items[0]
    expect(first).toMatchObject({
      type: 'cash_out',
      amount: -30000,
      note: 'esti',
      createdBy: { fullName: 'Balogh Réka', email: 'recepcio@orvanta.example' },
    })
  })

  it.each([
    ['more than the safe holds', { amount: 30001 }],
    ['nothing', { amount: 0 }],
    ['a fraction', { amount: 10.5 }],
    ['a blank comment', { comment: '  ' }],
    ['a register that is a safe', { cashRegisterId: 'd-safe-1' }],
    ['another studio’s register', { cashRegisterId: 'd-cr-9' }],
    ['a register as the safe', { safeId: 'd-cr-1' }],
  ])('refuses an emptying of %s and changes nothing', async (_case, change) => {
    const body = {
      safeId: 'd-safe-1',
      amount: 100,
      comment: 'x',
      cashRegisterId: 'd-cr-1',
      ...change,
    }
    expect((await call('POST', '/cash-flow/cash/safe/withdraw', body)).status).toBe(400)
    expect(await balanceOf('d-safe-1')).toBe(30000)
  })
})

describe('recent cash purchases', () => {
  it('lists them newest first with their registers, and moves one to another register', async () => {
    const list = (await call('GET', '/devices/cash-registers/recent-checkouts')).body
    expect(list.map((c: any) => c.checkout.id)).toEqual(['ck-103', 'ck-102', 'ck-101'])
    expect(list[1].payments.map((p: any) => p.cashRegister.name)).toEqual([
      'Recepció kassza',
      'Második kassza',
    ])
    const moved = await call('POST', '/devices/cash-registers/reassign-checkout', {
      checkoutId: 'ck-102',
      cashRegisterId: 'd-cr-2',
    })
    expect(moved).toEqual({
      status: 201,
      body: { cashRegister: { id: 'd-cr-2', name: 'Második kassza' } },
    })
    const again = (await call('GET', '/devices/cash-registers/recent-checkouts')).body
    expect(again[1].payments.map((p: any) => p.cashRegister.id)).toEqual(['d-cr-2', 'd-cr-2'])
  })

  it.each([
    ['an unknown purchase', { checkoutId: 'ck-9', cashRegisterId: 'd-cr-2' }],
    ['a safe as the register', { checkoutId: 'ck-101', cashRegisterId: 'd-safe-1' }],
    ['no body', undefined],
  ])('refuses a move of %s', async (_case, body) => {
    expect((await call('POST', '/devices/cash-registers/reassign-checkout', body)).status).toBe(400)
  })
})

describe('salary and transactions', () => {
  it('the payable maximum of a month drops by what was taken out of it', async () => {
    const max = () => call('GET', '/my/salaries/max-amount?from=2028-02-01&to=2028-02-29')
    expect((await max()).body).toEqual({ maxAmount: 5000 })
    await call('POST', '/my/salaries/cashout', {
      amount: 1500,
      year: '2028',
      month: '2',
      deviceId: 'd-cr-1',
    })
    expect((await max()).body).toEqual({ maxAmount: 3500 })
    const march = await call('GET', '/my/salaries/max-amount?from=2028-03-01&to=2028-03-31')
    expect(march.body).toEqual({ maxAmount: 5000 })
    expect((await call('GET', '/my/salaries/max-amount?from=2028-02')).status).toBe(400)
  })

  it('lists the open session’s transactions, or a day’s company-wide, by mode', async () => {
    const tx = (id: string, extra: Record<string, unknown>) => ({ id, amount: 1, ...extra })
    await fetch(`${api}/__control/records`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        collection: 'transactions',
        records: [
          tx('a', { cashierSessionId: 'cs-o', mode: 'cash', createdAt: '2028-02-14T23:30:00Z' }),
          tx('b', { cashierSessionId: 'cs-o', mode: 'card', createdAt: '2028-02-15T10:00:00Z' }),
          tx('c', { cashierSessionId: 'cs-x', mode: 'pos', createdAt: '2028-02-14T10:00:00Z' }),
        ],
      }),
    })
    const ids = async (path: string) =>
      ((await call('GET', path)).body?.items ?? []).map((t: any) => t.id)
    expect(await ids('/cash-flow/transactions/current-session')).toEqual([])
    await fetch(`${api}/__control/records`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        collection: 'cashier-sessions',
        records: [{ id: 'cs-o', studioId: 's-1', startedBy: { userId: 'a-1' } }],
      }),
    })
    expect(await ids('/cash-flow/transactions/current-session')).toEqual(['b', 'a'])
    expect(await ids('/cash-flow/transactions/current-session?mode=cash')).toEqual(['a'])
    // 23:30 UTC on the 14th is already the 15th in Budapest.
    expect(
      await ids('/cash-flow/transactions?dateFrom=2028-02-15&dateTo=2028-02-15&mode=card'),
    ).toEqual(['b'])
    expect(await ids('/cash-flow/transactions?dateFrom=2028-02-15&dateTo=2028-02-15')).toEqual([
      'b',
      'a',
    ])
    expect(await ids('/cash-flow/transactions?dateFrom=2028-02-14&dateTo=2028-02-14')).toEqual([
      'c',
    ])
    expect((await call('GET', '/cash-flow/transactions?mode=kp')).status).toBe(400)
    expect((await call('GET', '/cash-flow/transactions?dateFrom=15')).status).toBe(400)
  })
})

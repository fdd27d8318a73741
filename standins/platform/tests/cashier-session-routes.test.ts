// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { bearer, sendJson, demoSeed as seed } from './demo-platform.ts'
import { dayOf } from '../src/seed-history.ts'

let platform: Platform
let api = ''

const call = (method: string, path: string, body?: unknown, account = 'a-1') =>
  sendJson(api + path, method, body, { 'X-Studio-Id': 's-1', ...bearer(platform, account) })

const counts = (a: number, b: number) => [
  { cashRegisterId: 'd-cr-1', startBalance: a },
  { cashRegisterId: 'd-cr-2', startBalance: b },
]

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('opening a cashier session', () => {
  it('opens with the expected counts, for the caller, and the gate then finds it', async () => {
    const opened = await call('POST', '/cashier-sessions', {
      balances: counts(1000, 2000),
      force: false,
    })
    expect(opened.status).toBe(201)
    expect(opened.body).toMatchObject({ studioId: 's-1', startedBy: { userId: 'a-1' } })
    expect((await call('GET', '/cashier-sessions')).body.id).toBe(opened.body.id)
    const again = await call('POST', '/cashier-sessions', {
      balances: counts(1000, 2000),
      force: false,
    })
    expect(again.status).toBe(400)
    expect(again.body.code).toBeUndefined()
  })

  it('refuses a count that differs from the last close in Hungarian, with no code of its own', async () => {
    const refused = await call('POST', '/cashier-sessions', {
      balances: counts(1000, 1999),
      force: false,
    })
    expect(refused).toMatchObject({
      status: 400,
      body: {
        statusCode: 400,
        error: 'Bad Request',
        message: ['A nyitó egyenleg eltér az előző zárás összegétől.'],
      },
    })
    expect(refused.body.code).toBeUndefined()
  })

  it.each<[string, unknown, number]>([
    ['other counts', { balances: counts(1000, 1999), force: false }, 400],
    ['other counts, forced', { balances: counts(5, 5), force: true }, 201],
    ['a register missing', { balances: counts(1000, 2000).slice(1), force: false }, 400],
    ['no force flag', { balances: counts(1000, 2000) }, 400],
    ['a fractional count', { balances: counts(1000.5, 2000), force: true }, 400],
    [
      'an unknown fiscal register',
      { balances: counts(1000, 2000), force: false, fiscalDeviceId: 'x' },
      400,
    ],
    [
      'the fiscal register',
      { balances: counts(1000, 2000), force: false, fiscalDeviceId: 'd-fcr-1' },
      201,
    ],
  ])('%s: %d', async (_name, body, status) => {
    expect((await call('POST', '/cashier-sessions', body)).status).toBe(status)
  })

  it('offers the studio fiscal registers and the employee record', async () => {
    const fiscal = await call('GET', '/cashier-sessions/current/fiscal-devices')
    expect(fiscal.body.map((d: any) => d.id)).toEqual(['d-fcr-1'])
    expect((await call('GET', '/profile/employee')).body).toMatchObject({
      id: 'e-1',
      newbie: false,
    })
  })
})

describe('closing a cashier session', () => {
  async function open() {
    return (await call('POST', '/cashier-sessions', { balances: counts(1000, 2000), force: false }))
      .body
  }

  it('closes only for its owner and with the expected counts unless forced', async () => {
    const s = await open()
    expect(
      (
        await call(
          'POST',
          '/cashier-sessions/end',
          { balances: counts(1000, 2000), force: false },
          'a-2',
        )
      ).status,
    ).toBe(403)
    expect(
      (await call('POST', '/cashier-sessions/end', { balances: counts(1, 2), force: false }))
        .status,
    ).toBe(400)
    expect(
      (await call('POST', '/cashier-sessions/end', { balances: counts(1, 2), force: true })).status,
    ).toBe(201)
    expect((await call('GET', '/cashier-sessions')).body).toEqual({})
    // The forced count was 2997 Ft short of the records.
    expect((await call('GET', `/cashier-sessions/${s.id}/end/deficit`)).body).toEqual({
      deficit: -2997,
    })
  })

  it('pays the daily pay out once and expects the recount without it', async () => {
    const s = await open()
    await fetch(`${api}/__control/cashier-session`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ remainingAmount: 800, deficit: 501 }),
    })
    await call('POST', '/cashier-sessions/end', { balances: counts(1000, 2000), force: false })
    const out = await call('POST', `/cashier-sessions/${s.id}/today-salary/cashout`, {
      cashRegisterId: 'd-cr-1',
    })
    expect(out.body).toEqual({ amount: 800 })
    const recount = (a: number) => ({
      force: false,
      balances: [
        { cashRegisterId: 'd-cr-1', balance: a },
        { cashRegisterId: 'd-cr-2', balance: 2000 },
      ],
    })
    expect(
      (await call('POST', `/cashier-sessions/${s.id}/today-salary/verify`, recount(1000))).status,
    ).toBe(400)
    expect(
      (await call('POST', `/cashier-sessions/${s.id}/today-salary/verify`, recount(200))).status,
    ).toBe(201)
    expect(
      (await call('POST', `/cashier-sessions/${s.id}/end/deficit-pay-in`, { x: 1 })).status,
    ).toBe(400)
    expect((await call('POST', `/cashier-sessions/${s.id}/end/deficit-pay-in`)).status).toBe(201)
  })

  it('answers the reports by grouping and pages the commissions of a session', async () => {
    const rows = (n: number) =>
      Array.from({ length: n }, (_, i) => ({ id: `cm-${i}`, commissionTotal: 300 }))
    await fetch(`${api}/__control/cashier-session`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({
        reports: Object.fromEntries(
          ['commissions', 'product-sales', 'device-starts', 'pass-sales'].map((r) => [
            r,
            { grouped: rows(1), itemized: rows(2) },
          ]),
        ),
      }),
    })
    expect((await call('GET', '/cashier-sessions/current/product-sales?grouping=x')).status).toBe(
      400,
    )
    expect(
      (await call('GET', '/cashier-sessions/current/commissions?grouping=itemized')).body,
    ).toHaveLength(2)
    const page = await call(
      'GET',
      '/root/cashier-sessions/cs-fiscal-1/commissions?page=1&limit=20&grouping=grouped',
    )
    expect(page.body.meta).toMatchObject({ totalItems: 1, currentPage: 1 })
    expect(
      (await call('GET', '/root/cashier-sessions/nope/commissions?grouping=grouped')).status,
    ).toBe(404)
  })

  it('confirms a presence check with the reaction time', async () => {
    const answer = await call('POST', '/cashier-sessions/presence-checks/pc-1/confirm')
    expect(answer).toEqual({ status: 201, body: { elapsedSeconds: 3 } })
  })
})

describe("the open session's duties", () => {
  const open = { id: 'cs-d', studioId: 's-1', startedBy: { userId: 'a-1' }, endedAt: null }
  beforeEach(() => {
    platform.store.create('cashier-sessions', { ...open })
    platform.store.create('cashier-session-duties', {
      id: 'du-1',
      cashierSessionId: 'cs-d',
      status: 'todo',
      dayType: 'at_open',
      duty: { name: 'Pult' },
    })
    platform.store.create('cashier-session-duties', {
      id: 'du-2',
      cashierSessionId: 'cs-d',
      status: 'todo',
      duty: { name: 'Fotó', pictureNeeded: true },
    })
    platform.store.create('cashier-session-duties', {
      id: 'du-x',
      cashierSessionId: 'cs-other',
      status: 'todo',
      duty: { name: 'Más' },
    })
    platform.store.create('cashier-session-reviewables', {
      id: 'rv-1',
      cashierSessionId: 'cs-d',
      status: 'done',
      duty: { name: 'Padló', reworkable: false },
    })
  })

  it("lists the open session's own, completes and reviews them once, for its owner only", async () => {
    expect((await call('GET', '/cashier-sessions/duties')).body.map((d: any) => d.id)).toEqual([
      'du-1',
      'du-2',
    ])
    expect(
      (await call('POST', '/cashier-sessions/duties/du-1/complete', undefined, 'a-2')).status,
    ).toBe(403)
    expect((await call('POST', '/cashier-sessions/duties/du-1/complete')).body.status).toBe('done')
    expect((await call('POST', '/cashier-sessions/duties/du-1/complete')).status).toBe(400)
    expect((await call('POST', '/cashier-sessions/duties/du-2/complete')).status).toBe(400)
    expect((await call('POST', '/cashier-sessions/duties/du-x/complete')).status).toBe(404)
    const review = (status: string) =>
      call('POST', '/cashier-sessions/duties/rv-1/review', { status })
    expect((await review('reworked')).status).toBe(400)
    expect((await review('maybe')).status).toBe(400)
    expect((await review('ok')).body).toMatchObject({ status: 'reviewed', reviewStatus: 'ok' })
    expect((await review('ok')).status).toBe(400)
  })
})

describe("today's salary of a closed session", () => {
  const clock = async (advanceSeconds: number) =>
    (await call('POST', '/__control/clock', { advanceSeconds })).body.now as number

  /** Moves the platform's clock on to the next Saturday, 9:00 UTC (10:00 or 11:00 in Budapest). */
  async function toSaturday() {
    const now = await clock(0)
    const day = new Date(now * 1000)
    const saturday = Date.UTC(
      day.getUTCFullYear(),
      day.getUTCMonth(),
      day.getUTCDate() + ((6 - day.getUTCDay() + 7) % 7 || 7),
      9,
    )
    await clock(saturday / 1000 - now)
  }

  // Réka (a-1) earns 2200 Ft an hour. The salary screen counts each session's
  // whole minutes, the hours to one decimal, at the hourly rate alone; the close
  // pays the same figure.
  it.each<[string, boolean, number, number]>([
    ['eight hours', false, 8 * 3600, 8 * 2200],
    ['440 minutes and 29 seconds: 7.3 hours', false, 440 * 60 + 29, 7.3 * 2200],
    ['29 minutes and 31 seconds: half an hour', false, 29 * 60 + 31, 0.5 * 2200],
    ['2 minutes and 29 seconds: nothing yet', false, 2 * 60 + 29, 0],
    ['three hours on a Saturday', true, 3 * 3600, 3 * 2200],
  ])('%s', async (_, weekend, seconds, amount) => {
    if (weekend) await toSaturday()
    const opened = await call('POST', '/cashier-sessions', {
      balances: counts(1000, 2000),
      force: false,
    })
    await clock(seconds)
    await call('POST', '/cashier-sessions/end', { balances: counts(1000, 2000), force: false })
    const { salary } = (await call('GET', `/cashier-sessions/${opened.body.id}/today-salary`)).body
    expect(salary.amount).toBe(Math.round(amount))
  })
})

describe('payouts booked while the clock is moved on', () => {
  it('are listed in the salary history of the month they were made in, whoever made them', async () => {
    const { now } = (await call('POST', '/__control/clock', { advanceSeconds: 62 * 86400 })).body
    const month = dayOf(now).slice(0, 7)
    const period = `from=${month}-01&to=${month}-31`
    expect((await call('POST', '/my/salaries/cashout', { amount: 3000 })).status).toBe(201)
    const paid = await call('POST', '/cash-flow/salaries/e-1/cashout', {
      amount: 10000,
      from: `${month}-01`,
      to: `${month}-28`,
    })
    expect(paid.status).toBe(201)
    const history = await call('GET', `/cash-flow/salaries/users/a-1/cashouts?${period}`)
    const amounts = history.body.map((c: { amount: number }) => c.amount)
    expect(amounts.sort((a: number, b: number) => a - b)).toEqual([3000, 10000])
  })
})

// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { dayOf } from '../src/seed-history.ts'
import { useDemoPlatform } from './demo-platform.ts'

// The payout is booked on the platform's clock and looked up in the month the test reads
// off it: one moment for both, so a run across the turn of a month finds it too.
const NOW = Math.floor(Date.now() / 1000)
const { call } = useDemoPlatform({}, undefined, () => NOW)

/** The salary screen's default period: the studios' current month, first to last day. */
const month = dayOf(NOW).slice(0, 7)
const lastDay = new Date(Date.UTC(Number(month.slice(0, 4)), Number(month.slice(5)), 0))
const period = `from=${month}-01&to=${lastDay.toISOString().slice(0, 10)}`

describe('salaries', () => {
  it('reports the employee’s sessions of the period, each with its own lists', async () => {
    const report = await call('GET', `/cash-flow/salaries/e-1?${period}`)
    expect(report.body.sessions.map((s: any) => s.id)).toEqual(['cs-sal-1', 'cs-sal-2', 'cs-sal-3'])
    expect((await call('GET', `/cash-flow/salaries/e-2?${period}`)).body.sessions).toEqual([])
    const lists = await Promise.all(
      ['checkouts', 'cash-in-out', 'salaries'].map(
        async (part) => (await call('GET', `/root/cashier-sessions/cs-sal-1/${part}`)).body.items,
      ),
    )
    expect(lists.map((l) => l.length)).toEqual([2, 1, 0])
  })

  it.each([
    ['a missing period', '/cash-flow/salaries/e-1', 400],
    ['a malformed day', '/cash-flow/salaries/e-1?from=2026-3-1&to=2026-03-31', 400],
    ['an unknown employee', `/cash-flow/salaries/e-x?${period}`, 404],
  ])('refuses %s', async (_name, path, status) => {
    expect((await call('GET', path)).status).toBe(status)
  })

  it('records a payout for the employee’s user, listed in its history of the period', async () => {
    const done = await call('POST', '/cash-flow/salaries/e-1/cashout', {
      amount: 10000,
      from: `${month}-01`,
      to: lastDay.toISOString().slice(0, 10),
    })
    expect(done.status).toBe(201)
    const history = await call('GET', `/cash-flow/salaries/users/a-1/cashouts?${period}`)
    expect(history.body.map((c: any) => c.amount)).toEqual([10000])
    const before = await call(
      'GET',
      '/cash-flow/salaries/users/a-1/cashouts?from=2020-01-01&to=2020-01-31',
    )
    expect(before.body).toEqual([])
  })

  it.each([
    ['no amount', { from: '2026-03-01', to: '2026-03-31' }],
    ['a zero amount', { amount: 0, from: '2026-03-01', to: '2026-03-31' }],
    ['an amount as text', { amount: '100', from: '2026-03-01', to: '2026-03-31' }],
    ['no period', { amount: 100 }],
    ['a period backwards', { amount: 100, from: '2026-03-31', to: '2026-03-01' }],
  ])('refuses a payout with %s and records nothing', async (_name, body) => {
    expect((await call('POST', '/cash-flow/salaries/e-1/cashout', body)).status).toBe(400)
    expect((await call('GET', '/cash-flow/salaries/users/a-1/cashouts')).body).toEqual([])
  })
})

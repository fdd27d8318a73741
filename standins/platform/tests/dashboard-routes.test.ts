// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { sendJson, demoSeed as seed } from './demo-platform.ts'
import { DASHBOARD_REPORTS } from '../src/dashboard-routes.ts'

let platform: Platform
let api = ''

const call = (method: string, path: string, body?: unknown) => sendJson(api + path, method, body)
const get = (path: string) => call('GET', path)
const PERIOD = 'from=2025-03-01&to=2025-03-31'

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed, requireAuth: false })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('dashboard reports', () => {
  it('answers the seeded report, and every other report its empty value', async () => {
    const revenue = await get(`/dashboard/business-summary/revenue?${PERIOD}`)
    expect(revenue.status).toBe(200)
    expect(revenue.body.total).toBe(897700)
    expect(revenue.body.items).toHaveLength(3)
    const seeded = seed.dashboard as Record<string, unknown>
    for (const [path, report] of Object.entries(DASHBOARD_REPORTS)) {
      const query = report.filters === 'none' ? '' : `?${PERIOD}`
      const got = await get(`/dashboard/${path}${query}`)
      // The registers' balances are the records' own figure, not the seed's (see the money path).
      if (path === 'business-summary/cash-register-balances') continue
      expect([path, got.status, got.body]).toEqual([path, 200, seeded[path] ?? report.empty])
    }
  })

  it.each([
    [
      'business-summary/revenue',
      { items: [{ studioId: 's-2', studioName: 'Napfény Buda', value: 286900 }], total: 286900 },
    ],
    [
      'business-summary/cash-discrepancies',
      {
        byStudio: [{ studioName: 'Napfény Buda', total: 200 }],
        total: { missing: 0, surplus: 200, total: 200 },
      },
    ],
    [
      'business-summary/cash-movements',
      {
        byStudio: [{ studioName: 'Napfény Buda', cashIn: 0, cashOut: 150000 }],
        total: { cashIn: 0, cashOut: 150000 },
      },
    ],
    ['cash-movements', { byStudio: [{ studioName: 'Napfény Buda', total: 90000 }], total: 90000 }],
    [
      'business-summary/terminal-transactions',
      { terminalCount: 1, transactionCount: 1, paidAmount: 0, originalAmount: 5000 },
    ],
    // Rows of days and employees name no studio: none of them is the studio's own history.
    ['daily-overview/sales-chart', []],
    ['daily-overview/sales-summary', { total: 0, cash: 0, card: 0 }],
    ['business-summary/device-usage-by-employee', { items: [], total: { totalRevenue: 0 } }],
    ['commission-summary', { items: [], byEmployee: [], total: 0 }],
  ])('asked for Napfény Buda, %s holds that studio’s rows and their sums', async (path, want) => {
    const got = await get(`/dashboard/${path}?${PERIOD}&studio=s-2`)
    expect(got.status).toBe(200)
    expect(got.body).toMatchObject(want)
    for (const row of [got.body.items ?? [], got.body.byStudio ?? [], got.body].flat())
      if (row && typeof row === 'object' && 'studioName' in row)
        expect(row.studioName).toBe('Napfény Buda')
  })

  it('asked for one studio, the studio list of every report names that studio alone', async () => {
    for (const [path, report] of Object.entries(DASHBOARD_REPORTS)) {
      if (report.filters === 'none' || report.filters === 'period') continue
      const got = await get(`/dashboard/${path}?${PERIOD}&studio=s-1`)
      expect([path, got.status]).toEqual([path, 200])
      const names = JSON.stringify(got.body).match(/Napfény (Buda|Debrecen)/g)
      expect([path, names]).toEqual([path, null])
    }
  })

  it('seeds only reports it knows, each with every field of its empty value', () => {
    const fields = (value: unknown) =>
      value && typeof value === 'object' && !Array.isArray(value) ? Object.keys(value).sort() : []
    for (const [path, answer] of Object.entries(seed.dashboard as Record<string, unknown>)) {
      const report = DASHBOARD_REPORTS[path]
      expect(report, path).toBeDefined()
      expect(Array.isArray(answer), path).toBe(Array.isArray(report!.empty))
      expect(fields(answer), path).toEqual(expect.arrayContaining(fields(report!.empty)))
    }
  })

  it.each([
    [
      'no period',
      '/dashboard/daily-overview/discounts',
      'A(z) from dátum kell legyen (ÉÉÉÉ-HH-NN).',
    ],
    [
      'a date that is no day',
      '/dashboard/daily-overview/discounts?from=2025-02-30&to=2025-03-01',
      'A(z) from dátum kell legyen (ÉÉÉÉ-HH-NN).',
    ],
    [
      'an unknown key',
      `/dashboard/commission-summary?${PERIOD}&employee=e-1`,
      'A(z) employee nem paramétere ennek a riportnak.',
    ],
    [
      'a studio on the e-mail report',
      `/dashboard/email-stats?${PERIOD}&studio=s-1`,
      'A(z) studio nem paramétere ennek a riportnak.',
    ],
    [
      'an unknown studio',
      `/dashboard/cashier-sessions?${PERIOD}&studio=s-404`,
      'A studio nem egy stúdió azonosítója.',
    ],
    ['a filter on the revenue history', `/dashboard/chart?${PERIOD}`, 'A(z) from nem paramétere'],
  ])('refuses %s with a 400', async (_name, path, message) => {
    const got = await get(path)
    expect(got.status).toBe(400)
    expect(got.body.message.join('; ')).toContain(message)
  })

  it('knows no report beyond its own, nor any other verb on them', async () => {
    expect((await get(`/dashboard/daily-overview/unknown?${PERIOD}`)).status).toBe(404)
    expect((await get(`/dashboard/business-summary?${PERIOD}`)).status).toBe(404)
    expect((await call('POST', '/dashboard/discounted-sales', {})).status).toBe(404)
  })

  it('gives way to a scripted answer, which is used up after its times', async () => {
    const scripted = { items: [], total: 5 }
    await call('POST', '/__control/answer', {
      method: 'GET',
      path: '/dashboard/commission-summary',
      times: 1,
      body: scripted,
    })
    expect((await get(`/dashboard/commission-summary?${PERIOD}`)).body).toEqual(scripted)
    expect((await get(`/dashboard/commission-summary?${PERIOD}`)).body).toEqual(
      (seed.dashboard as Record<string, unknown>)['commission-summary'],
    )
  })
})

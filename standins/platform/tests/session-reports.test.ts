// @vitest-environment node
import { beforeEach, describe, expect, it } from 'vitest'
import { dayOf } from '../src/seed-history.ts'
import { demoSeed, useDemoPlatform } from './demo-platform.ts'

// What one shift sold, read back from every report over it: the receptionist
// (a-1) opens the session on the last close's float (1000 / 2000 Ft) and sells
// in cash: two lotions (5 % commission), 10 minutes on the first bed (250 Ft a
// minute) and a 100-minute pass, then one more lotion; 500 Ft goes out and
// 10 000 Ft into the safe.

// The shift is booked and its reports read on one moment of the platform's clock: the day
// they are asked for is the day the sales were booked on, also in a run that crosses midnight.
const NOW = Math.floor(Date.now() / 1000)
const { call } = useDemoPlatform({ 'X-Studio-Id': 's-1' }, 'a-1', () => NOW)

const LOTION = 'Napozókrém 200 ml'
const line = { discountPercentage: 0, discountComment: '' }
const cart = (fields: Record<string, unknown>) => ({
  userId: 'u-1',
  source: 'kestrow',
  paymentMode: 'cash',
  cashRegisterId: 'd-cr-1',
  items: [],
  sessions: [],
  passes: [],
  passCoverageMode: 'pay_difference',
  ...fields,
})
const FIRST_SALE = cart({
  items: [{ productId: 'p-1', quantity: 2, ...line }],
  sessions: [{ deviceId: 'd-1', seconds: 600, parts: [], ...line }],
  passes: [{ passTypeId: 'pt-1', ...line }],
})
const SECOND_SALE = cart({ items: [{ productId: 'p-1', quantity: 1, ...line }] })
/** 2 x 4990 + 2500 + 12 900, then 4990. */
const TOTALS = [25380, 4990]

let session = ''
let checkouts: string[] = []

async function sell(body: unknown, total: number): Promise<string> {
  const created = await call('POST', '/checkouts', body)
  expect(created.status, JSON.stringify(created.body)).toBe(201)
  const id = created.body.checkout.id as string
  const paid = await call('POST', `/checkouts/${id}/pay`, {
    paymentId: created.body.payment.id,
    paidAmount: total,
  })
  expect(paid.status, JSON.stringify(paid.body)).toBe(201)
  return id
}

const today = dayOf(NOW)
const weekAgo = dayOf(NOW - 7 * 86400)
// The last week: the seeded history and today's shift together.
const period = `from=${weekAgo}&to=${today}`
const seeded = demoSeed.dashboard as Record<string, any>

beforeEach(async () => {
  const opened = await call('POST', '/cashier-sessions', {
    force: false,
    balances: [
      { cashRegisterId: 'd-cr-1', startBalance: 1000 },
      { cashRegisterId: 'd-cr-2', startBalance: 2000 },
    ],
  })
  expect(opened.status).toBe(201)
  session = opened.body.id
  checkouts = [await sell(FIRST_SALE, TOTALS[0]!), await sell(SECOND_SALE, TOTALS[1]!)]
  for (const [type, amount, comment] of [
    ['out', 500, 'Tisztítószer'],
    ['safe_deposit', 10000, 'Széfbe'],
  ] as const)
    expect((await call('POST', '/cash-flow/cash', { type, amount, comment })).status).toBe(201)
})

/** The registers after the shift: the float, the sales, less what went out. */
const FIRST_REGISTER = 1000 + TOTALS[0]! + TOTALS[1]! - 500 - 10000

describe("a shift's report tables", () => {
  it.each([
    [
      'product-sales',
      'grouped',
      [{ productName: LOTION, quantity: 3, totalRevenue: 14970, commissionTotal: 749 }],
    ],
    [
      'product-sales',
      'itemized',
      [
        { productName: LOTION, quantity: 2, subtotal: 9980, commissionTotal: 499 },
        { productName: LOTION, quantity: 1, subtotal: 4990, commissionTotal: 250 },
      ],
    ],
    [
      'device-starts',
      'grouped',
      [{ deviceName: 'Szolárium 1', sessionCount: 1, totalSeconds: 600, revenue: 2500 }],
    ],
    [
      'device-starts',
      'itemized',
      [{ deviceName: 'Szolárium 1', customerName: 'Anna Kovács', seconds: 600, price: 2500 }],
    ],
    ['pass-sales', 'grouped', [{ passTypeName: '100 perces bérlet', count: 1, revenue: 12900 }]],
    [
      'pass-sales',
      'itemized',
      [{ passTypeName: '100 perces bérlet', customerName: 'Anna Kovács', price: 12900 }],
    ],
    [
      'commissions',
      'grouped',
      [{ productName: LOTION, quantity: 3, salesValue: 14970, commissionTotal: 749 }],
    ],
    [
      'commissions',
      'itemized',
      [
        { productName: LOTION, quantity: 2, salesValue: 9980, commissionTotal: 499 },
        { productName: LOTION, quantity: 1, salesValue: 4990, commissionTotal: 250 },
      ],
    ],
  ])('%s %s come from what the session sold', async (report, grouping, rows) => {
    const answer = await call('GET', `/cashier-sessions/current/${report}?grouping=${grouping}`)
    expect(answer.body).toHaveLength(rows.length)
    expect(answer.body).toMatchObject(rows)
  })

  it("pages a session's commissions and carries their total on the session", async () => {
    const page = await call(
      'GET',
      `/root/cashier-sessions/${session}/commissions?page=1&limit=20&grouping=itemized`,
    )
    expect(page.body.meta).toMatchObject({ totalItems: 2, currentPage: 1 })
    expect((await call('GET', `/root/cashier-sessions/${session}`)).body).toMatchObject({
      commissionTotal: 749,
      cashTransactionTotal: TOTALS[0]! + TOTALS[1]!,
    })
  })

  it('leaves out a storno and counts money paid back negative', async () => {
    expect((await call('POST', `/checkouts/${checkouts[1]}/storno`)).status).toBe(201)
    // Money paid back on the first purchase: half of it, as a refund would book it.
    await call('POST', '/__control/records', {
      collection: 'checkout-payments',
      records: [
        {
          id: 'pay-back',
          checkoutId: checkouts[0],
          cashierSessionId: session,
          mode: 'cash',
          status: 'paid',
          amount: -TOTALS[0]! / 2,
          paidAt: new Date(NOW * 1000).toISOString(),
        },
      ],
    })
    const rows = await call('GET', '/cashier-sessions/current/product-sales?grouping=grouped')
    expect(rows.body).toMatchObject([{ quantity: 1, totalRevenue: 4990, commissionTotal: 250 }])
    const itemized = await call('GET', '/cashier-sessions/current/pass-sales?grouping=itemized')
    expect(itemized.body.map((r: any) => r.price)).toEqual([12900, -6450])
  })
})

describe("the session details' lists", () => {
  const list = async (part: string) =>
    (await call('GET', `/root/cashier-sessions/${session}/${part}?page=1&limit=20`)).body.items

  it('list the sales, tanning starts and cash of the session, and the difference its close found', async () => {
    expect(
      (await list('checkouts')).map((c: any) => [c.id, c.subtotal, c.commissionTotal]),
    ).toEqual([
      [checkouts[0], TOTALS[0], 499],
      [checkouts[1], TOTALS[1], 250],
    ])
    expect(await list('sessions')).toMatchObject([
      { device: { name: 'Szolárium 1', placeNumber: 1 }, seconds: 600, price: 2500 },
    ])
    expect((await list('cash-in-out')).map((m: any) => [m.type, m.amount, m.note])).toEqual([
      ['cash_out', -500, 'Tisztítószer'],
      ['cash_out', -10000, 'Széfbe'],
    ])
    expect(await list('deficits')).toEqual([])
    // A count 100 Ft short of the records, closed with force.
    const closed = await call('POST', '/cashier-sessions/end', {
      force: true,
      balances: [
        { cashRegisterId: 'd-cr-1', startBalance: FIRST_REGISTER - 100 },
        { cashRegisterId: 'd-cr-2', startBalance: 2000 },
      ],
    })
    expect(closed.status).toBe(201)
    expect((await list('deficits')).map((d: any) => d.amount)).toEqual([-100])
    expect((await call('GET', `/cashier-sessions/${session}/end/deficit`)).body).toEqual({
      deficit: -100,
    })
    const report = await call('GET', `/dashboard/business-summary/cash-discrepancies?${period}`)
    expect(report.body.total).toEqual({
      missing: seeded['business-summary/cash-discrepancies'].total.missing + 100,
      surplus: seeded['business-summary/cash-discrepancies'].total.surplus,
      total: seeded['business-summary/cash-discrepancies'].total.total - 100,
    })
    expect(report.body.items.at(-1)).toMatchObject({ employeeName: 'Balogh Réka', missing: 100 })
  })

  it('list the recent cash purchases newest first, and a move takes the money to the other register', async () => {
    const recent = (await call('GET', '/devices/cash-registers/recent-checkouts')).body
    expect(recent.slice(0, 2).map((r: any) => [r.checkout.id, r.payments[0].paidAmount])).toEqual([
      [checkouts[1], TOTALS[1]],
      [checkouts[0], TOTALS[0]],
    ])
    expect(recent[0].payments[0].cashRegister.id).toBe('d-cr-1')
    const balances = async () => {
      const all = (await call('GET', '/devices/cash-registers/balances')).body
      return ['d-cr-1', 'd-cr-2'].map((id) => all.find((b: any) => b.device.id === id).balance)
    }
    const [first, second] = await balances()
    const moved = await call('POST', '/devices/cash-registers/reassign-checkout', {
      checkoutId: checkouts[1],
      cashRegisterId: 'd-cr-2',
    })
    expect(moved.status).toBe(201)
    expect(await balances()).toEqual([first! - TOTALS[1]!, second! + TOTALS[1]!])
    // The close expects the money where it now is.
    const closed = await call('POST', '/cashier-sessions/end', {
      force: false,
      balances: [
        { cashRegisterId: 'd-cr-1', startBalance: FIRST_REGISTER - TOTALS[1]! },
        { cashRegisterId: 'd-cr-2', startBalance: 2000 + TOTALS[1]! },
      ],
    })
    expect(closed.status, JSON.stringify(closed.body)).toBe(201)
  })
})

describe("the shift's transactions", () => {
  it('are its sales by kind of line and its cash movements, in cash', async () => {
    const list = async (mode: string) =>
      (await call('GET', `/cash-flow/transactions/current-session?page=1&limit=20${mode}`)).body
        .items
    const shown = (rows: any[]) => rows.map((t) => [t.type, t.amount, t.mode]).sort()
    expect(shown(await list(''))).toEqual(
      [
        ['minute_sell', 2500, 'cash'],
        ['pass_sell', 12900, 'cash'],
        ['product_sell', 9980, 'cash'],
        ['product_sell', 4990, 'cash'],
        ['cash_out', 500, 'cash'],
        ['safe_deposit', 10000, 'cash'],
      ].sort(),
    )
    expect(await list('&mode=card')).toEqual([])
    const sale = (await list('&mode=cash')).find((t: any) => t.type === 'minute_sell')
    expect(sale).toMatchObject({
      studio: { name: 'Napfény Belváros' },
      createdBy: { lastName: 'Balogh' },
      device: { id: 'd-cr-1' },
    })
  })
})

describe("the back office's reports of the period", () => {
  const report = async (path: string) => (await call('GET', `/dashboard/${path}?${period}`)).body

  it.each([
    [
      'daily-overview/product-sales',
      (r: any) => r.total,
      { quantity: 7 + 3, value: 13310 + 14970 },
    ],
    [
      'daily-overview/tanning-sales',
      (r: any) => r.direct,
      { count: seeded['daily-overview/tanning-sales'].direct.count + 1, value: 30000 + 2500 },
    ],
    [
      'daily-overview/sales-chart',
      (r: any) => r.filter((e: any) => e.date === today).map((e: any) => [e.type, e.value]),
      [
        ['cash', 30370],
        ['total', 30370],
      ],
    ],
    [
      'daily-overview/product-and-tanning-sales',
      (r: any) => r.find((e: any) => e.date === today),
      { date: today, productValue: 14970, productCount: 3, tanningValue: 2500, tanningCount: 1 },
    ],
    [
      'daily-overview/device-session-chart',
      (r: any) => r.find((e: any) => e.placeNumber === 1).value,
      9 + 1,
    ],
    [
      'daily-overview/daily-session-chart',
      (r: any) => r.find((e: any) => e.date === today).value,
      1,
    ],
    ['daily-overview/discounts', (r: any) => r.totalDiscount, 4700],
    ['cash-movements', (r: any) => [r.total, r.items.length], [244500 + 10500, 3 + 2]],
    [
      'business-summary/cash-movements',
      (r: any) => r.total,
      { cashIn: 20000, cashOut: 154500 + 10500 },
    ],
    [
      'commission-summary',
      (r: any) => [r.total, r.byEmployee.at(-1)],
      [3700 + 749, { employeeName: 'Balogh Réka', totalCommission: 749 }],
    ],
  ])('%s adds the shift to the history', async (path, read, expected) => {
    expect(read(await report(path))).toEqual(expected)
  })

  it('leaves out another studio and the money moved on other days', async () => {
    const other = (await call('GET', `/dashboard/cash-movements?${period}&studio=s-2`)).body
    // That studio's own history only: none of this shift's money.
    const buda = seeded['cash-movements'].byStudio.find((s: any) => s.studioName === 'Napfény Buda')
    expect(other.total).toBe(buda.total)
    const before = (
      await call('GET', '/dashboard/daily-overview/product-sales?from=2026-01-01&to=2026-01-02')
    ).body
    expect(before.total).toEqual(seeded['daily-overview/product-sales'].total)
  })
})

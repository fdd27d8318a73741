// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import {
  bearer,
  demoSeed,
  kioskPurchase,
  sendJson,
  startedGateway,
  startGatewayPlatform,
  waitFor,
} from './demo-platform.ts'
import { dayOf } from '../src/seed-history.ts'

// The money path of the demo studio: the front desk's requests as the screens
// send them, signed in as the receptionist (a-1) who opened the session.

const BINARY = process.env.ORV_GATEWAY_BINARY ?? ''
// Starting the gateway program takes seconds on a busy machine.
const SLOW = { timeout: 90_000 }

/** 10 minutes on the first bed (250 Ft a minute) and a tanning lotion: 2500 + 4990 Ft. */
const BED = { deviceId: 'd-1', seconds: 600, discountPercentage: 0, discountComment: '', parts: [] }
const LOTION = { productId: 'p-1', quantity: 1, discountPercentage: 0, discountComment: '' }
const cart = (fields: Record<string, unknown> = {}) => ({
  userId: 'u-1',
  source: 'kestrow',
  paymentMode: 'cash',
  cashRegisterId: 'd-cr-1',
  items: [LOTION],
  sessions: [BED],
  passes: [],
  barcodeAssigned: '',
  barcodeUnassigned: '',
  passCoverageMode: 'pay_difference',
  ...fields,
})
const counts = (first: number, second: number) => [
  { cashRegisterId: 'd-cr-1', startBalance: first },
  { cashRegisterId: 'd-cr-2', startBalance: second },
]

let platform: Platform

const call = (method: string, path: string, body?: unknown, account = 'a-1') =>
  sendJson(platform.url('api') + path, method, body, {
    'X-Studio-Id': 's-1',
    ...bearer(platform, account),
  })

/** The session opened on the last close's counts (1000 and 2000 Ft), on the given register. */
async function openSession(fiscalDeviceId?: string) {
  const opened = await call('POST', '/cashier-sessions', {
    balances: counts(1000, 2000),
    force: false,
    ...(fiscalDeviceId ? { fiscalDeviceId } : {}),
  })
  expect(opened.status).toBe(201)
  return opened.body.id as string
}

async function sell(fields: Record<string, unknown> = {}) {
  const created = await call('POST', '/checkouts', cart(fields))
  expect(created.status, JSON.stringify(created.body)).toBe(201)
  return {
    checkout: created.body.checkout.id as string,
    payment: created.body.payment.id as string,
  }
}

const documents = async () => (await call('GET', '/__control/fiscal-documents')).body as any[]

describe('what the platform refuses', () => {
  // The platform's clock stands still during a test and moves only when the test moves it:
  // a shift lasts what the test says, not that plus the second the machine took to get
  // there, and the studio's day of a sale is the day the test reads reports for, even when
  // the run crosses midnight.
  let clock = 0
  beforeAll(async () => {
    platform = await startPlatform({
      ports: { api: 0, lds: 0, stats: 0 },
      seed: demoSeed,
      now: () => clock,
    })
  })
  afterAll(() => platform.stop())
  beforeEach(async () => {
    clock = Math.floor(Date.now() / 1000)
    platform.reset()
    await openSession()
  })

  it.each([
    [
      'a purchase of 2500 Ft finished with nothing to pay',
      'POST',
      '/checkouts',
      cart({ paymentMode: 'nothing', items: [], cashRegisterId: undefined }),
      400,
      'csak 0 Ft-os vásárláshoz való',
    ],
    [
      'a cash purchase without a cash register',
      'POST',
      '/checkouts',
      cart({ cashRegisterId: undefined }),
      400,
      'meg kell adni a kasszát (cashRegisterId)',
    ],
    [
      'a cash purchase into a register of another studio',
      'POST',
      '/checkouts',
      cart({ cashRegisterId: 'd-safe-1' }),
      400,
      'A cashRegisterId nem',
    ],
    [
      'minutes taken from a pass that does not exist',
      'POST',
      '/checkouts',
      cart({ sessions: [{ ...BED, parts: [{ passId: 'no-such-pass', seconds: 600 }] }] }),
      400,
      'passId nem egy bérlet azonosítója',
    ],
    [
      "minutes taken from another customer's pass",
      'POST',
      '/checkouts',
      cart({ sessions: [{ ...BED, parts: [{ passId: 'p4', seconds: 600 }] }] }),
      400,
      'passId nem az ügyfél bérlete',
    ],
    [
      'a 100 % discount without a reason',
      'POST',
      '/checkouts',
      cart({ items: [{ ...LOTION, discountPercentage: 1 }] }),
      400,
      'kedvezményéhez indoklás (discountComment) kell',
    ],
    [
      'a discounted bed session without a reason',
      'POST',
      '/checkouts/validate',
      cart({ sessions: [{ ...BED, discountPercentage: 100, discountComment: '  ' }] }),
      400,
      'kedvezményéhez indoklás (discountComment) kell',
    ],
  ])('refuses %s', async (_case, method, path, body, status, message) => {
    const before = platform.store.all('checkouts').length
    const res = await call(method, path, body)
    expect(res.status).toBe(status)
    expect(res.body).toMatchObject({ statusCode: status, error: 'Bad Request' })
    expect(String(res.body.message)).toContain(message)
    expect(platform.store.all('checkouts')).toHaveLength(before)
  })

  it.each([
    ['a cash pay of 0 Ft for 7490 Ft', 'cash', { paidAmount: 0 }, 400, 'kevesebb a fizetendőnél'],
    ['a cash pay of 1 Ft short', 'cash', { paidAmount: 7489 }, 400, 'kevesebb a fizetendőnél'],
    ['a card pay of more than due', 'card', { paidAmount: 8000 }, 400, 'fizetendő összeg'],
    [
      "a pay by a cashier whose session it is not (the manager's)",
      'cash',
      { paidAmount: 7490, account: 'a-2' },
      403,
      'másik munkatárs nyitotta',
    ],
  ])('refuses %s and books nothing', async (_case, mode, given, status, message) => {
    const { checkout, payment } = await sell(
      mode === 'card' ? { paymentMode: 'card', cashRegisterId: undefined, posId: 'd-pos-1' } : {},
    )
    const { account, ...pay } = given as { account?: string; paidAmount: number }
    const res = await call(
      'POST',
      `/checkouts/${checkout}/pay`,
      { paymentId: payment, ...pay },
      account,
    )
    expect(res.status).toBe(status)
    expect(String(res.body.message)).toContain(message)
    expect((await call('GET', `/checkouts/${checkout}`)).body.status).toBe('created')
    expect((await call('GET', '/cashier-sessions/current/summary')).body).toMatchObject({
      cashIncome: 0,
      cardIncome: 0,
    })
  })

  it("refuses a pay for a checkout of an earlier session, though the cashier's own", async () => {
    const { checkout, payment } = await sell()
    platform.store.get('checkouts', checkout).cashierSession = { id: 'cs-fiscal-1' }
    const res = await call('POST', `/checkouts/${checkout}/pay`, {
      paymentId: payment,
      paidAmount: 7490,
    })
    expect(res.status).toBe(403)
    expect(String(res.body.message)).toContain('másik kasszanyitáshoz tartozik')
  })

  it('takes a cash pay rounded to 5 Ft, and a card pay once the terminal reported it', async () => {
    // 2500 Ft of minutes and a protein bar at 7 % off (827.70 Ft): 3328 Ft, 3330 Ft in cash.
    const bar = {
      productId: 'p-4',
      quantity: 1,
      discountPercentage: 0.07,
      discountComment: 'lejár',
    }
    const { checkout, payment } = await sell({ items: [bar] })
    expect(platform.store.get('checkout-payments', payment).amount).toBe(3328)
    const pay = { paymentId: payment, paidAmount: 3330 }
    expect((await call('POST', `/checkouts/${checkout}/pay`, pay)).status).toBe(201)

    const card = await sell({ paymentMode: 'card', cashRegisterId: undefined, posId: 'd-pos-1' })
    expect((await call('POST', '/__control/terminal', { paymentId: card.payment })).status).toBe(
      200,
    )
    const paid = await call('POST', `/checkouts/${card.checkout}/pay`, {
      paymentId: card.payment,
      paidAmount: 7490,
    })
    expect(paid.status).toBe(201)
    expect((await call('GET', '/cashier-sessions/current/summary')).body).toMatchObject({
      cashIncome: 3330,
      cardIncome: 7490,
    })
  })

  it.each([
    // The customer pays 10 000 Ft of 7490 Ft and leaves the change up to it as a tip.
    ['a cash pay with a tip', {}, 10000, { cashIncome: 7490, cardIncome: 0 }, 2510],
    // A station without a terminal: the cashier confirms the card pay by hand.
    [
      'a card pay confirmed by hand, no terminal report',
      { paymentMode: 'card', cashRegisterId: undefined },
      7490,
      { cashIncome: 0, cardIncome: 7490 },
      0,
    ],
  ])('takes %s and books it', async (_case, fields, paidAmount, summary, tip) => {
    const { checkout, payment } = await sell(fields)
    const res = await call('POST', `/checkouts/${checkout}/pay`, { paymentId: payment, paidAmount })
    expect(res.status, JSON.stringify(res.body)).toBe(201)
    expect((await call('GET', `/checkouts/${checkout}/payments`)).body[0]).toMatchObject({
      status: 'paid',
      paidAmount,
      tip,
    })
    // The tip stays out of the till: the register holds what the sale cost.
    expect((await call('GET', '/cashier-sessions/current/summary')).body).toMatchObject(summary)
  })

  it('counts the shift from its records: sale, movements, payout; the close compares with them', async () => {
    const { checkout, payment } = await sell()
    await call('POST', `/checkouts/${checkout}/pay`, { paymentId: payment, paidAmount: 7490 })
    await call('POST', '/cash-flow/cash', { type: 'in', amount: 500, comment: 'váltópénz' })
    await call('POST', '/cash-flow/cash', {
      type: 'safe_deposit',
      cashRegisterId: 'd-cr-2',
      amount: 1500,
      comment: 'széfbe tettem',
    })
    expect((await call('GET', '/cashier-sessions/current/summary')).body).toEqual({
      cashIncome: 7490,
      cardIncome: 0,
      cashIn: 500,
      cashOut: 0,
      safeDeposit: 1500,
    })
    // 1000 + 7490 + 500 in the first register, 2000 - 1500 in the second.
    const wrong = await call('POST', '/cashier-sessions/end', {
      balances: counts(1000, 2000),
      force: false,
    })
    expect(wrong.status).toBe(400)
    const closed = await call('POST', '/cashier-sessions/end', {
      balances: counts(8990, 500),
      force: false,
    })
    expect(closed.status).toBe(201)
    const [listed] = (await call('GET', '/root/cashier-sessions')).body.items
    expect(listed).toMatchObject({
      id: closed.body.id,
      studio: { name: 'Napfény Belváros' },
      startedBy: { user: { firstName: 'Réka', lastName: 'Balogh' } },
      transactionTotal: 7490,
      cashTransactionTotal: 7490,
      cardTransactionTotal: 0,
      startBalances: [
        { cashRegisterName: 'Recepció kassza', balance: 1000 },
        { cashRegisterName: 'Második kassza', balance: 2000 },
      ],
      endBalances: [
        { cashRegisterName: 'Recepció kassza', balance: 8990 },
        { cashRegisterName: 'Második kassza', balance: 500 },
      ],
    })
    // The next opening expects what this close counted.
    expect(
      (await call('POST', '/cashier-sessions', { balances: counts(8990, 500), force: false }))
        .status,
    ).toBe(201)
  })

  it('keeps one set of balances: the register tiles, the session, the close and the next opening', async () => {
    const tiles = async () =>
      ((await call('GET', '/devices/cash-registers/balances')).body as any[])
        .filter((e) => e.device.type === 'cash_register')
        .map((e) => e.balance)
    expect(await tiles()).toEqual([1000, 2000])
    // A 7490 Ft sale paid with 10 000 Ft, the rest left as a tip: the till takes 7490 Ft.
    const { checkout, payment } = await sell()
    await call('POST', `/checkouts/${checkout}/pay`, { paymentId: payment, paidAmount: 10000 })
    expect(await tiles()).toEqual([8490, 2000])
    // The close expects the same figures; counted 90 Ft short, it is closed by force.
    const short = { balances: counts(8400, 2000), force: false }
    expect((await call('POST', '/cashier-sessions/end', short)).status).toBe(400)
    const closed = await call('POST', '/cashier-sessions/end', { ...short, force: true })
    expect(closed.status).toBe(201)
    // From now on the registers hold what the close counted, on every screen.
    expect(await tiles()).toEqual([8400, 2000])
    const salary = await call('GET', `/cashier-sessions/${closed.body.id}/today-salary`)
    expect(salary.body.cashRegisters.map((r: any) => r.balance)).toEqual([8400, 2000])
    const opened = await call('POST', '/cashier-sessions', { ...short, force: false })
    expect(opened.status).toBe(201)
    expect(await tiles()).toEqual([8400, 2000])
  })

  it('records what the screens read: who opened the session, the kind of each sale, the salary of its close', async () => {
    expect((await call('GET', '/cashier-sessions')).body.startedBy.user).toMatchObject({
      firstName: 'Réka',
      lastName: 'Balogh',
    })
    const types = []
    for (const fields of [{}, { sessions: [] }]) {
      const { checkout, payment } = await sell(fields)
      types.push((await call('GET', `/checkouts/${checkout}`)).body.type)
      const due = platform.store.get('checkout-payments', payment).amount
      await call('POST', `/checkouts/${checkout}/pay`, { paymentId: payment, paidAmount: due })
    }
    expect(types).toEqual(['minute_sell', 'product_sell'])
    const rows = (await call('GET', '/cashier-sessions/current/commissions?grouping=grouped')).body
    const commission = (rows as any[]).reduce((sum, r) => sum + r.commissionTotal, 0)
    expect(commission).toBeGreaterThan(0)
    // Eight hours later the till is counted 100 Ft short and closed by force.
    await call('POST', '/__control/clock', { advanceSeconds: 8 * 3600 })
    const closed = await call('POST', '/cashier-sessions/end', {
      balances: counts(1000 + 7490 + 4990 - 100, 2000),
      force: true,
    })
    expect(closed.status).toBe(201)
    const { salary, remainingAmount } = (
      await call('GET', `/cashier-sessions/${closed.body.id}/today-salary`)
    ).body
    // Eight hours at Réka's hourly rate of 2200 Ft, on any day of the week.
    expect(salary.amount).toBe(8 * 2200)
    expect(salary).toMatchObject({ commission, deficit: 100 })
    expect(remainingAmount).toBe(salary.amount + commission - 100)
    // The second register holds 2000 Ft: it cannot pay that out.
    const payout = await call('POST', `/cashier-sessions/${closed.body.id}/today-salary/cashout`, {
      cashRegisterId: 'd-cr-2',
    })
    expect(payout).toMatchObject({
      status: 400,
      body: { message: ['A kiválasztott kasszában nincs elég pénz a napi bér kifizetéséhez.'] },
    })
  })

  it('shows only the sale in the back office reports of today, the history beside it for the week', async () => {
    const { checkout, payment } = await sell()
    await call('POST', `/checkouts/${checkout}/pay`, { paymentId: payment, paidAmount: 10000 })
    const today = dayOf(clock)
    const weekAgo = dayOf(clock - 7 * 86400)
    const period = `from=${today}&to=${today}`
    // The sale, not its tip: 7490 Ft of the 10 000 Ft paid.
    const revenue = (await call('GET', `/dashboard/business-summary/revenue?${period}`)).body
    expect(revenue).toMatchObject({ total: 7490, items: [{ studioId: 's-1', value: 7490 }] })
    const sessions = (await call('GET', `/dashboard/cashier-sessions?${period}`)).body
    expect(sessions).toHaveLength(1)
    expect(sessions[0]).toMatchObject({
      studio: 'Napfény Belváros',
      isOpen: true,
      employeeName: 'Balogh Réka',
      transactions: 7490,
    })
    const summary = (await call('GET', `/dashboard/daily-overview/sales-summary?${period}`)).body
    expect(summary).toMatchObject({
      total: 7490,
      cash: 7490,
      productSales: 4990,
      tanningRevenue: 2500,
    })
    const discrepancies = (
      await call('GET', `/dashboard/business-summary/cash-discrepancies?${period}`)
    ).body
    expect(discrepancies.items).toEqual([])
    // Over the last week the seeded history stands beside the sale.
    const week = (
      await call('GET', `/dashboard/business-summary/revenue?from=${weekAgo}&to=${today}`)
    ).body
    const seeded = (demoSeed.dashboard as any)['business-summary/revenue']
    expect(week.total).toBe(seeded.total + 7490)
  })
})

describe.skipIf(BINARY === '' && !process.env.CI)('the receipts on the real gateway', SLOW, () => {
  let gateway = { url: '', token: '' }
  const gw = async (path: string) => {
    const res = await fetch(gateway.url + path, {
      headers: { Authorization: `Bearer ${gateway.token}` },
    })
    return (await res.json()) as any
  }
  const settled = async (ref: string) =>
    waitFor(
      async () => (await documents()).find((d) => d.ref === ref),
      (d) => d?.state === 'submitted',
    )
  const job = async (jobId: string) =>
    waitFor(
      () => gw(`/v1/jobs/${jobId}`),
      (j) => ['DONE', 'FAILED', 'AWAITING_OPERATOR', 'UNKNOWN'].includes(j.state),
    )

  beforeAll(async () => {
    platform = await startGatewayPlatform(BINARY)
  }, SLOW.timeout)
  afterAll(() => platform.stop(), SLOW.timeout)
  beforeEach(async () => {
    platform.reset()
    gateway = await startedGateway(call)
    await openSession('d-fcr-1')
  }, SLOW.timeout)

  it('prints a paid cash sale once: its items, the cash part, the ref of the checkout', async () => {
    const { checkout, payment } = await sell()
    await call('POST', `/checkouts/${checkout}/pay`, { paymentId: payment, paidAmount: 7490 })
    const doc = await settled(`checkout-${checkout}-receipt`)
    expect(doc.body).toMatchObject({
      items: [
        { name: 'Szolárium 1 10 perc', qty: 1, gross_unit_price: 2500, vat_code: '27' },
        { name: 'Napozókrém 200 ml', qty: 1, gross_unit_price: 4990, vat_code: '27' },
      ],
      payments: [{ method: 'CASH', amount: 7490 }],
    })
    expect(await job(doc.jobId)).toMatchObject({
      ref: `checkout-${checkout}-receipt`,
      device_id: expect.stringContaining('MOCKACK4B1D'),
      op: 'receipt',
      state: 'DONE',
    })
    const session = platform.store.all('cashier-sessions').find((s) => !s.endedAt)!
    const journal = (await call('GET', `/cashier-sessions/${session.id}/fiscal-device-journal`))
      .body as any[]
    const lines = journal.filter((e) => e.ref === `checkout-${checkout}-receipt`)
    expect(lines.some((e) => e.kind === 'job.state' && e.data?.state === 'DONE')).toBe(true)
    expect(lines.filter((e) => e.kind === 'job.created')).toHaveLength(1)
  })

  it('reverses a paid card sale with one storno document, and takes its money out of the shift', async () => {
    const { checkout, payment } = await sell({
      paymentMode: 'card',
      cashRegisterId: undefined,
      posId: 'd-pos-1',
    })
    await call('POST', '/__control/terminal', { paymentId: payment })
    await call('POST', `/checkouts/${checkout}/pay`, { paymentId: payment, paidAmount: 7490 })
    const receipt = await settled(`checkout-${checkout}-receipt`)
    expect(receipt.body.payments).toEqual([{ method: 'CARD', amount: 7490 }])
    const printed = await job(receipt.jobId)
    expect((await call('POST', `/checkouts/${checkout}/storno`)).status).toBe(201)
    expect((await call('POST', `/checkouts/${checkout}/storno`)).status).toBe(400)
    const storno = await settled(`checkout-${checkout}-storno`)
    expect(storno.body).toMatchObject({
      original: { z_no: printed.result.z_no, receipt_no: printed.result.receipt_no },
      customer: { name: 'Kovács Anna' },
      items: receipt.body.items,
    })
    expect(await job(storno.jobId)).toMatchObject({ op: 'storno', state: 'DONE' })
    expect((await documents()).filter((d) => d.kind === 'storno')).toHaveLength(1)
    expect((await call('GET', '/cashier-sessions/current/summary')).body.cardIncome).toBe(0)
  })

  it('opens the fiscal day with the session, on the float counted into the drawer', async () => {
    const device = await waitFor(
      () => gw('/v1/devices/MOCKACK4B1D'),
      (d) => d.day_state?.state === 'open',
    )
    expect(device.day_state.state).toBe('open')
    const session = platform.store.all('cashier-sessions').find((s) => !s.endedAt)!
    const opened = ((await gw('/v1/journal?limit=500')) as any[]).filter(
      (e) => e.ref === `day-open-${session.id}` && e.kind === 'job.created',
    )
    expect(opened).toMatchObject([{ op: 'day_open' }])
  })

  it.each([
    ['money taken out', 'out', { direction: 'out', reason_code: 'OTHER' }],
    ['money taken to the safe', 'safe_deposit', { direction: 'out', reason_code: 'SKIM' }],
  ])('prints %s as a cash movement of the register', async (_case, type, document) => {
    const moved = await call('POST', '/cash-flow/cash', {
      cashRegisterId: 'd-cr-1',
      type,
      amount: 500,
      comment: 'Váltópénz a boltból',
    })
    expect(moved.status).toBe(201)
    const ref = `cash-movement-${moved.body.id}`
    const doc = await settled(ref)
    expect(doc.body).toEqual({ ref, amount: 500, ...document })
    expect(await job(doc.jobId)).toMatchObject({ ref, op: 'cash_movement', state: 'DONE' })
  })

  it('prints the receipt of a kiosk sale the terminal paid', async () => {
    const kiosk = { 'X-Device-Id': 'd-kiosk-1', 'X-Device-Type': 'kiosk', 'X-Studio-Id': 's-1' }
    const created = await sendJson(
      platform.url('api') + '/kiosk/checkouts',
      'POST',
      kioskPurchase(),
      kiosk,
    )
    expect(created.status).toBe(201)
    const checkout = created.body.checkout.id as string
    await call('POST', '/__control/terminal', { checkoutId: checkout, status: 'PAID' })
    const doc = await settled(`checkout-${checkout}-receipt`)
    expect(doc.body.payments).toEqual([{ method: 'CARD', amount: 2500 }])
    expect(await job(doc.jobId)).toMatchObject({ op: 'receipt', state: 'DONE' })
  })

  const gwPost = async (path: string, body: unknown) => {
    const res = await fetch(gateway.url + path, {
      method: 'POST',
      headers: { Authorization: `Bearer ${gateway.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    })
    return res.status
  }
  /**
   * The document once the job the gateway ran for it has ended. Each reading drives the back
   * end's own rounds of following the jobs and sending what waits, instead of waiting for them.
   */
  const printed = async (ref: string) =>
    waitFor(
      async () => {
        await platform.fiscal.follow()
        await platform.fiscal.sendPending()
        return (await documents()).find((d) => d.ref === ref)
      },
      (d) => ['DONE', 'FAILED', 'CANCELLED'].includes(String(d?.jobState)),
    )
  const paidSale = async () => {
    const { checkout, payment } = await sell()
    const paid = await call('POST', `/checkouts/${checkout}/pay`, {
      paymentId: payment,
      paidAmount: 7490,
    })
    expect(paid.status).toBe(201)
    return `checkout-${checkout}-receipt`
  }
  const journalOf = async (ref: string) =>
    ((await gw('/v1/journal?order=asc&limit=500')) as any[]).filter((e) => e.ref === ref)

  // The simulated register starts every gateway process with its day closed, while the
  // gateway's records still hold the day it opened before: the register's day was lost
  // behind the gateway's back, as a reset register's or one closed on its keypad is.
  it.each([
    ['restarted by its supervisor', ['POST', '/__control/gateway/restart']],
    ['started again after a crash', ['POST', '/__control/gateway/kill']],
  ])(
    'prints every receipt once when the gateway is %s between two sales, and closes the day with the session',
    async (_case, [method, path]) => {
      const first = await paidSale()
      expect((await printed(first)).jobState).toBe('DONE')
      expect((await call(method!, path!)).status).toBeLessThan(300)
      gateway = await startedGateway(call)
      // The gateway still believes the day it opened with the session.
      expect((await gw('/v1/devices/MOCKACK4B1D')).day_state.state).toBe('open')

      const second = await paidSale()
      const doc = await printed(second)
      expect(doc).toMatchObject({ state: 'submitted', jobState: 'DONE' })
      expect(await gw(`/v1/jobs/${doc.jobId}`)).toMatchObject({ ref: second, state: 'DONE' })
      for (const ref of [first, second]) {
        const lines = await journalOf(ref)
        expect(lines.filter((e) => e.kind === 'job.created')).toHaveLength(1)
        expect(lines.filter((e) => e.data?.state === 'DONE')).toHaveLength(1)
      }
      const journal = (await gw('/v1/journal?limit=500')) as any[]
      const opened = journal.filter((e) => e.op === 'day_open' && e.data?.state === 'DONE')
      // Once with the session, once after the restart, on the float and the first sale's cash.
      expect(opened).toHaveLength(2)
      const device = await gw('/v1/devices/MOCKACK4B1D')
      expect(device.day_state).toMatchObject({ state: 'open', float_amount: 1000 + 7490 })

      const closed = await call('POST', '/cashier-sessions/end', {
        balances: counts(1000 + 2 * 7490, 2000),
        force: false,
      })
      expect(closed.status).toBe(201)
      const close = await printed(`day-close-${closed.body.id}`)
      expect(close).toMatchObject({ kind: 'day_close', jobState: 'DONE' })
      expect((await gw('/v1/devices/MOCKACK4B1D')).day_state.state).toBe('closed')
      expect(
        ((await gw('/v1/journal?limit=500')) as any[]).filter(
          (e) => e.op === 'day_close' && e.kind === 'job.created',
        ),
      ).toHaveLength(1)
    },
  )

  it('opens the day of a session that starts on a day the gateway still holds from before its restart', async () => {
    await waitFor(
      () => gw('/v1/devices/MOCKACK4B1D'),
      (d) => d.day_state?.state === 'open',
    )
    // The demo ended with the session open; the next start restarts the gateway, and the
    // platform knows no open session any more.
    const before = platform.store.all('cashier-sessions').find((s) => !s.endedAt)!
    before.endedAt = new Date().toISOString()
    expect((await call('POST', '/__control/gateway/restart')).status).toBe(200)
    gateway = await startedGateway(call)
    expect((await gw('/v1/devices/MOCKACK4B1D')).day_state.state).toBe('open')

    const next = await call('POST', '/cashier-sessions', {
      balances: counts(1500, 2000),
      force: true,
      fiscalDeviceId: 'd-fcr-1',
    })
    expect(next.status).toBe(201)
    // The first document is a cash movement, which the register would leave to the cashier.
    const moved = await call('POST', '/cash-flow/cash', {
      cashRegisterId: 'd-cr-1',
      type: 'in',
      amount: 500,
      comment: 'Váltópénz',
    })
    expect(moved.status).toBe(201)
    const doc = await printed(`cash-movement-${moved.body.id}`)
    expect(doc.jobState).toBe('DONE')
    const opening = (await journalOf(`day-open-${next.body.id}`)).map(
      (e) => e.data?.state ?? e.kind,
    )
    expect(opening).toEqual(['job.created', 'DONE'])
    expect((await gw('/v1/devices/MOCKACK4B1D')).day_state).toMatchObject({
      state: 'open',
      float_amount: 1500,
    })
  })

  it('prints a wage paid out after the close on the next day, which opens on the till with it', async () => {
    expect((await printed(await paidSale())).jobState).toBe('DONE')
    await call('POST', '/__control/clock', { advanceSeconds: 3600 })
    const closed = await call('POST', '/cashier-sessions/end', {
      balances: counts(1000 + 7490, 2000),
      force: false,
    })
    expect(closed.status).toBe(201)
    expect((await printed(`day-close-${closed.body.id}`)).jobState).toBe('DONE')
    const paid = await call('POST', `/cashier-sessions/${closed.body.id}/today-salary/cashout`, {
      cashRegisterId: 'd-cr-1',
    })
    expect(paid.status).toBe(201)
    const wage = paid.body.amount as number
    expect(wage).toBeGreaterThan(0)
    // The register's day is closed: the payout waits for the next one instead of failing there.
    await platform.fiscal.sendPending()
    const waiting = (await documents()).find((d) => d.kind === 'cash_movement')
    expect(waiting).toMatchObject({ state: 'pending', jobId: null })
    expect(String(waiting.lastError)).toContain('következő kasszanyitás')

    const next = await call('POST', '/cashier-sessions', {
      balances: counts(1000 + 7490 - wage, 2000),
      force: true,
      fiscalDeviceId: 'd-fcr-1',
    })
    expect(next.status).toBe(201)
    const doc = await printed(waiting.ref)
    expect(doc).toMatchObject({ jobState: 'DONE', body: { direction: 'out', amount: wage } })
    const journal = (await gw('/v1/journal?order=asc&limit=500')) as any[]
    const created = journal.filter((e) => e.kind === 'job.created').map((e) => e.ref)
    expect(created.indexOf(`day-open-${next.body.id}`)).toBeGreaterThan(-1)
    expect(created.indexOf(`day-open-${next.body.id}`)).toBeLessThan(created.indexOf(waiting.ref))
    // The day holds the counted float and the wage it is about to pay out.
    const device = await gw('/v1/devices/MOCKACK4B1D')
    expect(device.day_state).toMatchObject({ state: 'open', float_amount: 1000 + 7490 })
  })

  it('leaves a receipt for the cashier when the register asks for its day to be opened by hand', async () => {
    await waitFor(
      () => gw('/v1/devices/MOCKACK4B1D'),
      (d) => d.day_state?.state === 'open',
    )
    expect(await gwPost('/v1/devices/MOCKACK4B1D/faults', { error: 'DAY_NOT_OPEN' })).toBe(204)
    const ref = await paidSale()
    const doc = await printed(ref)
    const job = await gw(`/v1/jobs/${doc.jobId}`)
    expect(job).toMatchObject({
      state: 'FAILED',
      error: { error: 'DAY_NOT_OPEN', operator_action: 'OPEN_DAY_ON_DEVICE' },
    })
    // Another round of the back end's sending and following changes nothing.
    await platform.fiscal.sendPending()
    await platform.fiscal.follow()
    expect((await journalOf(ref)).map((e) => e.data?.state ?? e.kind)).toEqual([
      'job.created',
      'FAILED',
    ])
    const journal = (await gw('/v1/journal?limit=500')) as any[]
    expect(journal.filter((e) => e.op === 'day_open' && e.kind === 'job.created')).toHaveLength(1)
    // The cashier's panel reads the day the register has, not the one opened with the session.
    const session = platform.store.all('cashier-sessions').find((s) => !s.endedAt)!
    const status = await call('GET', `/cashier-sessions/${session.id}/fiscal-device-status`)
    expect(status.body.gatewayDevice.day_state.state).toBe('closed')
  })

  it('sends a receipt the gateway missed again with the same ref, once it is back', async () => {
    await call('DELETE', '/__control/gateway')
    const { checkout, payment } = await sell()
    const paid = await call('POST', `/checkouts/${checkout}/pay`, {
      paymentId: payment,
      paidAmount: 7490,
    })
    expect(paid.status).toBe(201)
    const ref = `checkout-${checkout}-receipt`
    const missed = await waitFor(
      async () => (await documents()).find((d) => d.ref === ref),
      (d) => Number(d?.attempts) >= 2,
    )
    expect(missed).toMatchObject({ state: 'pending' })
    gateway = await startedGateway(call)
    const doc = await settled(ref)
    expect(await job(doc.jobId)).toMatchObject({ ref, state: 'DONE' })
    const journal = (await gw('/v1/journal?limit=500')) as any[]
    expect(journal.filter((e) => e.ref === ref && e.kind === 'job.created')).toHaveLength(1)
  })
})

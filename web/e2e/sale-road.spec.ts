import type { Page } from '@playwright/test'
import { pageMoney, revealPanel } from './support/dashboard'
import { expect, followedCheckout, test, type Standin } from './support/fixtures'
import {
  fillCart,
  FIRST,
  LOADED,
  needsGatewayProgram,
  openBackOffice,
  openCashStep,
  openShift,
  paidCheckout,
  payInCash,
  SALE,
  SECOND,
} from './support/sale-desk'
import { goToRoute, startRootStation, startStation, STARTED, STUDIO } from './startup-station'
import { KIOSK_DEVICE, prepareKioskStation } from './kiosk-station'

// The road of a sale through the whole system, on the real screens: the cashier
// opens the shift with a counted float, sells minutes on a bed and a product, the
// stand-in back end pays the checkout and sends its receipt to the real gateway
// (simulated registers), the fiscal panel shows the job and its journal line,
// the close counts the sale, and the back office reports it.

needsGatewayProgram()
// Start-up, a gateway program and four screens: slow on a busy two-core machine.
test.describe.configure({ timeout: 180_000 })

interface Gateway {
  url: string
  token: string
}

interface JournalLine {
  kind: string
  job_id: string
  ref: string
  op: string
  data?: { state?: string }
}

async function gatewayGet<T>(gw: Gateway, path: string): Promise<T> {
  const res = await fetch(`${gw.url}${path}`, { headers: { Authorization: `Bearer ${gw.token}` } })
  return (await res.json()) as T
}

const journalOf = (gw: Gateway) => gatewayGet<JournalLine[]>(gw, '/v1/journal?limit=500')
/** The states the journal went through for one ref, in order. */
const journalStates = async (gw: Gateway, ref: string) =>
  (await journalOf(gw)).filter((l) => l.ref === ref).map((l) => l.data?.state ?? l.kind)
const jobState = async (gw: Gateway, id: string) =>
  (await gatewayGet<{ state: string }>(gw, `/v1/jobs/${id}`)).state

const journalCards = (page: Page, ref: string) =>
  page.getByTestId('fiscal-journal-entry').filter({ hasText: ref })

test('a cash sale with a tip: float, bed and product, the bed started, the receipt DONE in the journal, the close and the back office', async ({
  page,
  browser,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  const gw = (await standin.control('POST', 'gateway')) as Gateway
  await openShift(page, standin, useStandin)
  await fillCart(page)

  // The customer hands over 10 000 Ft for 7490 Ft and asks for change from 8000 Ft:
  // 2000 Ft back, 510 Ft left as the cashier's tip, which stays out of the till.
  const cash = await openCashStep(page)
  await cash.getByTestId('cash-add-10000').click()
  await cash.getByTestId('cash-tip').fill('8000')
  await expect(cash.getByTestId('cash-change')).toHaveText(await pageMoney(page, 2000))
  await expect(cash.getByTestId('cash-tip-note')).toHaveText(
    'Sikeresen feljegyeztünk neked 510 Ft borravalót.',
  )
  await expect(page.getByTestId('cash-finish')).toHaveText('Véglegesítés 8000 Ft-tal')
  await page.getByTestId('cash-finish').click()
  await page.getByTestId('fulfill-finish').click()
  await expect(page.getByTestId('bed-grid')).toBeVisible()

  // The paid bed starts: the customer undresses for two minutes, then the bed tans.
  const bed = page.locator('[data-testid="bed-card"][data-bed-id="d-1"]')
  await expect(bed).toHaveAttribute('data-status', 'preparation', LOADED)
  await standin.control('POST', 'clock', { advanceSeconds: 120 })
  await expect(bed).toHaveAttribute('data-status', 'browning', LOADED)
  await expect(bed.getByTestId('bed-status-label')).toHaveCount(0)
  await expect(bed.getByTestId('bed-remaining')).toHaveText(/^(10:00|9:\d\d)$/)

  const checkout = await paidCheckout(standin)
  // Booked as the note said: 8000 Ft paid, 510 Ft of it the tip.
  const { access_token: token } = (await standin.control('POST', 'token', {
    username: 'recepcio',
  })) as { access_token: string }
  const payments = await fetch(`${standin.api}/checkouts/${checkout}/payments`, {
    headers: { Authorization: `Bearer ${token}`, 'X-Studio-Id': 's-1' },
  })
  expect(((await payments.json()) as unknown[])[0]).toMatchObject({
    status: 'paid',
    paidAmount: 8000,
    tip: 510,
  })
  const ref = `checkout-${checkout}-receipt`
  // The gateway ran the receipt to DONE on the register the session opened with.
  await expect.poll(() => journalStates(gw, ref), LOADED).toContain('DONE')

  // The fiscal panel shows the job's lines with the checkout's ref, the last one DONE.
  await page.getByTestId('fiscal-device-tile').click()
  await expect(page.getByTestId('fiscal-device-connection')).toHaveText('Kapcsolódva', LOADED)
  await page.getByTestId('fiscal-journal-refresh').click()
  await expect(journalCards(page, ref).first()).toBeVisible(LOADED)
  await expect(journalCards(page, ref).first().getByTestId('fiscal-entry-data')).toContainText(
    'DONE',
  )
  await expect(journalCards(page, ref).getByTestId('fiscal-job-action')).toHaveCount(0)
  await page.keyboard.press('Escape')

  // The close: the first register holds the float and the sale, so the count closes unforced.
  await goToRoute(page, '/cashier-session/close')
  await expect(page.getByTestId('close-cashier-session')).toBeVisible(LOADED)
  await expect(page.getByTestId('summary-cashIncome')).toContainText(/7\s?490\sFt/)
  await page.getByTestId('closing-reviewed').click()
  await page
    .getByTestId(FIRST)
    .getByTestId('count-amount')
    .fill(String(1000 + SALE))
  await page.getByTestId(SECOND).getByTestId('count-amount').fill('2000')
  await page.getByTestId('close-session').click()
  await expect(page.getByTestId('end-balance-error')).toHaveCount(0)
  await expect
    .poll(async () =>
      (await standin.requests())
        .filter((r) => r.method === 'POST' && r.path === '/cashier-sessions/end')
        .map((r) => [r.status, (r.body as { force?: boolean }).force]),
    )
    .toEqual([[201, false]])

  // The back office: the store overview's revenue and the session list carry the sale.
  const office = await openBackOffice(browser, useStandinHosts)
  await startRootStation(office, standin, 'admin')
  // Today's revenue is today's sale alone, without the tip.
  const revenue = await revealPanel(office, 'revenue')
  await expect(revenue.getByTestId('report-card-value')).toHaveText(await pageMoney(office, SALE))
  await goToRoute(office, '/cashier-sessions')
  await expect(office.getByTestId('studio-selector')).toContainText('Összes stúdió', LOADED)
  // Newest first: the session just closed.
  const row = office.getByTestId('data-table-row').first()
  await expect(row).toContainText('Réka', LOADED)
  await expect(row).toContainText(await pageMoney(office, SALE), LOADED)
  await expect(row).toContainText(`Készpénz: ${await pageMoney(office, SALE)}`)
  await expect(row).toContainText(`Recepció kassza: ${await pageMoney(office, 1000)} → `)
  await office.context().close()
})

test('a cash sale after the gateway was restarted mid-shift: its receipt DONE once, on a day opened again', async ({
  page,
  standin,
  useStandin,
}) => {
  let gw = (await standin.control('POST', 'gateway')) as Gateway
  await openShift(page, standin, useStandin)
  const device = () => gatewayGet<{ day_state: { state: string } }>(gw, '/v1/devices/MOCKACK4B1D')
  await expect.poll(async () => (await device()).day_state.state, LOADED).toBe('open')
  // Stopped and started as the environment settings dialog does it: the simulated register
  // comes back with its day closed, while the gateway's records still hold it open.
  const restarted = await standin.control('POST', 'gateway/restart')
  expect(restarted, JSON.stringify(restarted)).toMatchObject({ url: expect.any(String) })
  gw = restarted as Gateway
  expect((await device()).day_state.state).toBe('open')

  await fillCart(page)
  await payInCash(page)
  const ref = `checkout-${await paidCheckout(standin)}-receipt`
  await expect.poll(() => journalStates(gw, ref), LOADED).toContain('DONE')
  const states = await journalStates(gw, ref)
  expect(states.filter((s) => s === 'job.created')).toHaveLength(1)
  expect(states.filter((s) => s === 'DONE')).toHaveLength(1)
  const opened = (await journalOf(gw)).filter(
    (l) => l.op === 'day_open' && l.data?.state === 'DONE',
  )
  expect(opened).toHaveLength(2)

  // The fiscal panel shows the receipt's job DONE, with nothing left for the cashier.
  await page.getByTestId('fiscal-device-tile').click()
  await expect(page.getByTestId('fiscal-device-connection')).toHaveText('Kapcsolódva', LOADED)
  await page.getByTestId('fiscal-journal-refresh').click()
  await expect(journalCards(page, ref).first().getByTestId('fiscal-entry-data')).toContainText(
    'DONE',
    LOADED,
  )
  await expect(journalCards(page, ref).getByTestId('fiscal-job-action')).toHaveCount(0)
})

test('a card sale confirmed by hand in a studio without a terminal, booked as card income of the shift', async ({
  page,
  standin,
  useStandin,
}) => {
  // Napfény Buda has no card terminal: the cashier types the sum on the terminal by hand.
  await useStandin(page)
  await startStation(page, standin, 'menedzser', { id: 's-2', name: 'Napfény Buda' })
  const counter = page.getByTestId('cash-register-counter-d-cr-3')
  await expect(counter).toBeVisible(LOADED)
  // The studio's register is empty at its first opening.
  await counter.getByTestId('count-amount').fill('0')
  await page.getByTestId('open-session').click()
  await expect(page.getByTestId('user-shift-badge')).toBeVisible(LOADED)

  // Ten minutes on the studio's first bed: 2500 Ft, by card on the manual terminal.
  await page.locator('[data-testid="bed-card"][data-bed-id="d-4"]').click()
  await page
    .getByTestId('time-selector')
    .locator('[data-testid="time-selector-minute"][data-minutes="10"]')
    .click()
  await page.getByTestId('checkout-open').click()
  await expect(page.getByTestId('total-final')).toContainText(/2500\sFt/, LOADED)
  await page.getByTestId('payment-button').filter({ hasText: 'Kézi terminál' }).click()
  const card = page.getByTestId('pay-with-card').first()
  await expect(card.getByTestId('card-title')).toHaveText('Nincs elérhető terminál', LOADED)
  await card.getByRole('button', { name: 'Sikeres volt a fizetés' }).click()
  await page.getByTestId('fulfill-finish').click(LOADED)
  await expect(page.getByTestId('bed-grid')).toBeVisible(LOADED)

  const sent = (await standin.requests()).filter(
    (r) => r.method === 'POST' && /^\/checkouts\/[^/]+\/pay$/.test(r.path),
  )
  expect(sent.map((r) => [r.status, r.body])).toEqual([
    [201, { paymentId: expect.any(String), paidAmount: 2500 }],
  ])
  // The close's summary counts it as the shift's card income.
  await goToRoute(page, '/cashier-session/close')
  await expect(page.getByTestId('summary-cardIncome')).toContainText(/2500\sFt/, LOADED)
})

const documentsOf = async (standin: Standin, ref: string) =>
  ((await standin.control('GET', 'fiscal-documents')) as Array<Record<string, unknown>>).filter(
    (d) => d.ref === ref,
  )

test('a card sale through the simulated terminal, and a storno of it with one storno document', async ({
  page,
  standin,
  useStandin,
}) => {
  const gw = (await standin.control('POST', 'gateway')) as Gateway
  await openShift(page, standin, useStandin)
  await fillCart(page)
  await page.getByTestId('payment-button').filter({ hasText: 'Fizetés ezzel: POS 1' }).click()
  await expect(page.getByTestId('pay-with-card').first()).toBeVisible(LOADED)
  // The desk polls the payment's state; nothing is paid or printed before the terminal says so.
  const polled = await followedCheckout(standin, LOADED)
  expect(await standin.control('GET', 'fiscal-documents')).toEqual([])
  await standin.control('POST', 'terminal', { checkoutId: polled, status: 'PAID' })
  await expect(page.getByTestId('fulfill-finish')).toBeVisible(LOADED)
  await page.getByTestId('fulfill-finish').click()
  const id = await paidCheckout(standin)
  const receipt = `checkout-${id}-receipt`
  await expect
    .poll(async () => (await documentsOf(standin, receipt))[0]?.state, LOADED)
    .toBe('submitted')
  await expect.poll(() => journalStates(gw, receipt), LOADED).toContain('DONE')

  // The storno, as the back end is asked for it: one storno document, and the card income gone.
  const token = (
    (await standin.control('POST', 'token', { username: 'recepcio' })) as { access_token: string }
  ).access_token
  const storno = await fetch(`${standin.lds}/checkouts/${id}/storno`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'X-Studio-Id': 's-1' },
  })
  expect(storno.status).toBe(201)
  const ref = `checkout-${id}-storno`
  await expect.poll(() => journalStates(gw, ref), LOADED).toContain('DONE')
  const lines = await journalOf(gw)
  expect(lines.filter((l) => l.kind === 'job.created' && l.op === 'storno')).toHaveLength(1)
  await goToRoute(page, '/cashier-session/close')
  await expect(page.getByTestId('summary-cardIncome')).toContainText(/(^|\D)0\sFt/, LOADED)
})

/** A register that takes seconds to print, so the gateway can be killed in the middle. */
const SLOW = {
  id: 'SLOW-SIM-1',
  kind: 'cash_register',
  brand: 'sim',
  connection: { transport: 'mock', state: 'online' },
  options: { print_delay_s: 6 },
}

test('the gateway killed while the receipt prints: the cashier confirms it, and it prints once', async ({
  page,
  standin,
  useStandin,
}) => {
  const gw = (await standin.control('POST', 'gateway', { devices: [SLOW] })) as Gateway
  await standin.control('POST', 'cashier-session', {
    fiscalDevices: [{ id: 'd-fcr-slow', name: 'Lassú pénztárgép', gatewayDeviceId: SLOW.id }],
  })
  await openShift(page, standin, useStandin)
  await fillCart(page)
  const cash = await openCashStep(page)
  await cash.getByTestId('cash-add-10000').click()
  await page.getByTestId('cash-finish').click()
  await page.getByTestId('fulfill-finish').click()
  const ref = `checkout-${await paidCheckout(standin)}-receipt`

  // Killed while the register prints the receipt.
  let jobId = ''
  await expect
    .poll(
      async () => {
        const [doc] = await documentsOf(standin, ref)
        if (!doc?.jobId) return ''
        jobId = String(doc.jobId)
        return jobState(gw, jobId)
      },
      { timeout: 60_000, intervals: [100] },
    )
    .toBe('PRINTING')
  await standin.control('POST', 'gateway/kill')
  await standin.control('POST', 'gateway', { devices: [SLOW] })
  expect(await jobState(gw, jobId)).toBe('UNKNOWN')

  // The cashier says it came out of the register.
  await page.getByTestId('fiscal-device-tile').click()
  await expect(page.getByTestId('fiscal-device-details')).toBeVisible(LOADED)
  await page.getByTestId('fiscal-journal-refresh').click()
  const waiting = page
    .locator(`[data-testid="fiscal-journal-entry"][data-job-id="${jobId}"]`)
    .filter({ has: page.getByTestId('fiscal-job-action') })
    .first()
  await expect(waiting).toBeVisible(LOADED)
  await waiting.getByTestId('fiscal-job-done').click()
  await expect(page.getByTestId('toast')).toContainText('Fiscal job frissítve', LOADED)
  expect(await jobState(gw, jobId)).toBe('DONE')

  // One document and one job for the ref, though the gateway went away in the middle.
  expect(await documentsOf(standin, ref)).toHaveLength(1)
  const journal = await journalOf(gw)
  expect(journal.filter((l) => l.ref === ref && l.kind === 'job.created')).toHaveLength(1)
})

test('a cash refund: a customer card taken back, its deposit counted out of the till, the register and the journal', async ({
  page,
  standin,
  useStandin,
}) => {
  const gw = (await standin.control('POST', 'gateway')) as Gateway
  await openShift(page, standin, useStandin)
  const register = () =>
    page
      .getByTestId('cash-balance-tile')
      .filter({ hasText: 'Recepció kassza' })
      .getByTestId('cash-balance')
  await goToRoute(page, '/cashier-session/details')
  // The register as the session opened on it: the last close's 1000 Ft.
  await expect(register()).toHaveText(await pageMoney(page, 1000), LOADED)
  await goToRoute(page, '/machines')

  // Bence brings his customer card back: the studio pays its 500 Ft deposit back.
  await expect(page.getByTestId('checkout-column')).toBeVisible(LOADED)
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur())
  for (const key of [...'user:u-2', 'Enter']) await page.keyboard.press(key)
  await page.getByTestId('user-state-customer').first().click()
  await page
    .getByTestId('user-details-actions')
    .getByRole('button', { name: 'Ügyfélkártya', exact: true })
    .click()
  await page.getByTestId('user-barcode-unassign').click()
  await page.getByTestId('checkout-open').click()
  await expect(page.getByTestId('total-final')).toContainText(/-500\sFt/, LOADED)
  await page.getByTestId('payment-button').filter({ hasText: 'Visszafizetés készpénzben' }).click()

  // The drawer gives way to the payout: nothing can be finished before it is counted out.
  const refund = page.getByRole('dialog').filter({ has: page.getByTestId('pay-with-cash') })
  await expect(refund.getByTestId('cash-title')).toHaveText('Visszafizetés készpénzben', LOADED)
  await expect(refund.getByTestId('cash-refund-due')).toHaveText(await pageMoney(page, 500))
  const finish = refund.getByTestId('cash-finish')
  await expect(finish).toBeDisabled()
  await refund.getByTestId('cash-add-1000').click()
  await expect(refund.getByTestId('cash-refund-over')).toContainText('vegyél vissza 500 Ft-ot')
  await expect(finish).toBeDisabled()
  await refund.getByTestId('cash-line').click()
  await refund.getByTestId('cash-add-500').click()
  await expect(finish).toHaveText('Visszafizetés véglegesítése (500 Ft)')
  await finish.click()

  // Booked as money going out, finished, and the cart empty again.
  await expect(refund).toHaveCount(0, LOADED)
  await expect(page.getByTestId('user-state-customer')).toHaveCount(0)
  await expect(page.getByTestId('checkout-open')).toBeDisabled()
  const sent = (await standin.requests()).filter(
    (r) => r.method === 'POST' && /^\/checkouts\/[^/]+\/(pay|fulfill)$/.test(r.path),
  )
  expect(sent.map((r) => [r.path.split('/')[3], r.status, r.body])).toEqual([
    ['pay', 201, { paymentId: expect.any(String), paidAmount: -500 }],
    ['fulfill', 201, { items: [] }],
  ])
  const ref = `checkout-${sent[0]!.path.split('/')[2]}-refund`

  // The register's refund document, printed once, with the checkout's ref.
  await expect.poll(() => journalStates(gw, ref), LOADED).toContain('DONE')
  const journal = await journalOf(gw)
  expect(journal.filter((l) => l.ref === ref && l.kind === 'job.created').map((l) => l.op)).toEqual(
    ['refund'],
  )
  expect(journal.filter((l) => l.op === 'receipt')).toHaveLength(0)

  // The till paid it out: the register holds 500 Ft less.
  await goToRoute(page, '/cashier-session/details')
  await expect(register()).toHaveText(await pageMoney(page, 500), LOADED)
})

test.describe('at the kiosk', () => {
  test.use({ viewport: { width: 1080, height: 1920 }, reducedMotion: 'reduce' })

  test('a card sale paid on the terminal: the ticket, and its receipt DONE in the journal', async ({
    page,
    standin,
  }) => {
    const gw = (await standin.control('POST', 'gateway')) as Gateway
    // The kiosk holds the bed, as its item screen left it.
    const held = await fetch(`${standin.api}/kiosk/devices/d-1/reserve`, {
      method: 'POST',
      headers: { 'X-Device-Id': KIOSK_DEVICE, 'X-Device-Type': 'kiosk', 'X-Studio-Id': STUDIO.id },
    })
    expect(held.status).toBe(201)
    await prepareKioskStation(page, standin, {
      user: { id: 'u-1', fullName: 'Kovács Anna', email: 'anna@pelda.example' },
      sessions: [
        {
          device: {
            id: 'd-1',
            placeNumber: 1,
            minutePrice: 250,
            reserved: true,
            name: 'Szolárium 1',
          },
          seconds: 600,
          parts: [],
        },
      ],
    })
    await page.goto('/kiosk/cart')
    await expect(page.getByTestId('kiosk-cart')).toBeVisible(STARTED)
    await page.getByTestId('kiosk-pay-card').click()
    await expect(page.getByTestId('kiosk-payment-drawer')).toBeVisible()

    // The customer pays on the terminal; the kiosk follows the payment to the tickets.
    let checkout = ''
    await expect
      .poll(async () => {
        const poll = (await standin.requests()).find((r) =>
          /^\/kiosk\/checkouts\/[^/]+\/payment$/.test(r.path),
        )
        checkout = poll?.path.split('/')[3] ?? ''
        return checkout
      }, LOADED)
      .not.toBe('')
    await standin.control('POST', 'terminal', { checkoutId: checkout, status: 'PAID' })
    await expect(page).toHaveURL(/\/kiosk\/success$/, LOADED)
    await expect(page.getByTestId('kiosk-ticket-number')).toHaveText('#01')

    const ref = `checkout-${checkout}-receipt`
    await expect.poll(() => journalStates(gw, ref), LOADED).toContain('DONE')
    const created = (await journalOf(gw)).filter((l) => l.ref === ref && l.kind === 'job.created')
    expect(created.map((l) => l.op)).toEqual(['receipt'])
  })
})

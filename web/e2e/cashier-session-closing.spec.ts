import type { Page } from '@playwright/test'
import { countByDenomination } from './cash-counter'
import { expect, test, type Fixtures, type Standin } from './support/fixtures'
import { DEMO_COMPANY, STUDIO, goToRoute, prepareStation } from './startup-station'
import { STARTUP_ANSWERS, fakeCalls, passStartupPause, pauseClock } from './panel-station'
import { TOOL_PAGES } from './support/test-build'

// The closing screen in the app against the stand-in platform: the cashier
// (account a-1) owns the studio's open session; the back end expects 1000 Ft in
// the first register and 2000 Ft in the second, and tolerates a 500 Ft deficit.
const FIRST = 'cash-register-counter-d-cr-1'
const SECOND = 'cash-register-counter-d-cr-2'
const OWN = { id: 'cs-close', studioId: STUDIO.id, startedBy: { userId: 'a-1' }, endedAt: null }

test.describe.configure({ timeout: 40_000 })

interface Setup {
  script?: Record<string, unknown>
  session?: Record<string, unknown>
  studio?: Record<string, unknown>
}

async function openClosing(
  page: Page,
  standin: Standin,
  useStandin: Fixtures['useStandin'],
  { script = {}, session = OWN, studio = { maxCashierSessionDiff: 500 } }: Setup = {},
) {
  await useStandin(page)
  await standin.control('POST', 'cashier-session', script)
  await standin.control('POST', 'records', { collection: 'cashier-sessions', records: [session] })
  await prepareStation(page, standin, {
    username: 'recepcio',
    company: DEMO_COMPANY,
    studio: { ...STUDIO, ...studio },
  })
  await page.clock.install()
  await page.goto('/machines')
  await passStartupPause(page)
  await goToRoute(page, '/cashier-session/close')
  await expect(page.getByTestId('close-cashier-session')).toBeVisible()
}

async function requestsTo(standin: Standin, method: string, path: string) {
  return (await standin.requests()).filter((r) => r.method === method && r.path === path)
}

async function countAndClose(page: Page, first = '1000', second = '2000') {
  await page.getByTestId('closing-reviewed').click()
  await page.getByTestId(FIRST).getByTestId('count-amount').fill(first)
  await page.getByTestId(SECOND).getByTestId('count-amount').fill(second)
  await page.getByTestId('close-session').click()
}

test('another user’s session shows only the ownership text', async ({
  page,
  standin,
  useStandin,
}) => {
  await openClosing(page, standin, useStandin, {
    session: { ...OWN, startedBy: { userId: 'a-2' } },
  })
  await expect(page.getByTestId('close-not-owner')).toHaveText(
    'Ez a funkció nem érhető el, mert a nyitott kassza nem hozzád tartozik.',
  )
  await expect(page.getByTestId('closability')).toHaveCount(0)
  await expect(page.getByTestId('closing-review')).toHaveCount(0)
})

test('the review shows closability, tiles, the commission total and each tab grouped or itemised', async ({
  page,
  standin,
  useStandin,
}) => {
  await openClosing(page, standin, useStandin, {
    script: {
      endStatus: { duties: 0, reviewables: 2 },
      summary: { cashIncome: 12500, cardIncome: 3000 },
      reports: {
        commissions: {
          grouped: [{ id: 'cm-1', productName: 'Napolaj', quantity: 2, commissionTotal: 600 }],
          itemized: [
            { id: 'cm-1a', productName: 'Napolaj', quantity: 1, commissionTotal: 300 },
            { id: 'cm-1b', productName: 'Napolaj', quantity: 1, commissionTotal: 300 },
          ],
        },
        'product-sales': { grouped: [], itemized: [] },
        'device-starts': { grouped: [], itemized: [] },
        'pass-sales': { grouped: [], itemized: [] },
      },
    },
  })
  await expect(page.getByTestId('closability')).toContainText('Zárhatóság')
  await expect(page.getByTestId('closability-duties')).toHaveAttribute('data-done', 'true')
  await expect(page.getByTestId('closability-reviewables')).toHaveAttribute('data-done', 'false')
  await expect(page.getByTestId('closability-stockTakings')).toHaveAttribute('data-done', 'false')
  await expect(page.getByTestId('summary-cashIncome')).toContainText(/12\s500\sFt/)
  await expect(page.getByTestId('summary-cashIncome')).toHaveAttribute(
    'href',
    '/transactions?mode=cash',
  )
  await expect(page.getByTestId('summary-safeDeposit')).toContainText(/0\sFt/)
  await expect(page.getByTestId('commission-banner')).toContainText(/600\sFt/)
  const panel = page.getByTestId('report-panel')
  await expect(panel.locator('th')).toHaveText(['Termék', 'Mennyiség', 'Jutalék összesen'])
  await expect(panel.locator('tbody tr')).toHaveCount(1)
  await page.getByTestId('grouping-itemized').click()
  await expect(panel.locator('tbody tr')).toHaveCount(2)
  await page.getByTestId('report-tab-productSales').click()
  await expect(panel).toHaveText('Nincs megjeleníthető tétel.')
  // The banner keeps the commissions, asked for alongside the shown tab.
  await expect(page.getByTestId('commission-banner')).toContainText(/600\sFt/)
  const asked = (await standin.requests())
    .filter((r) => r.path.startsWith('/cashier-sessions/current/') && r.query.grouping)
    .map((r) => `${r.path.replace('/cashier-sessions/current/', '')} ${String(r.query.grouping)}`)
  // The shown tab and the commissions are asked for together, in no fixed order.
  expect(asked.slice(0, 2)).toEqual(['commissions grouped', 'commissions itemized'])
  expect(asked.slice(2).sort()).toEqual(['commissions itemized', 'product-sales itemized'])
})

test('a refused count asks for an itemised recount and closes with force; a dropped connection does not', async ({
  page,
  standin,
  useStandin,
}) => {
  await openClosing(page, standin, useStandin)
  let dropped = false
  await page.route('**/cashier-sessions/end', async (route) => {
    if (route.request().method() !== 'POST' || dropped) return route.fallback()
    dropped = true
    await route.abort('connectionreset')
  })
  await countAndClose(page, '1000', '1999')
  await expect(page.getByText('Hiba történt').first()).toBeVisible()
  await expect(page.getByTestId('end-balance-error')).toHaveCount(0)
  await expect(page.getByTestId('count-amount')).toHaveCount(2)
  // Now the back end sees the count and refuses it.
  await page.getByTestId('close-session').click()
  await expect(page.getByTestId('end-balance-error')).toContainText(
    'Eltérés található a nyilvántartott összeghez képest.',
  )
  await expect(page.getByTestId('count-amount')).toHaveCount(0)
  const button = page.getByTestId('close-session')
  await expect(button).toHaveText('Kassza zárása')
  await expect(button).toBeDisabled()
  // Back to the review and on again: fresh counters, still itemised.
  await page.getByTestId('closing-back').click()
  await page.getByTestId('closing-reviewed').click()
  await expect(page.getByTestId('count-amount')).toHaveCount(0)
  await expect(button).toBeDisabled()
  await countByDenomination(page, FIRST, { 1000: 1 })
  await countByDenomination(page, SECOND, { 1000: 1, 500: 1, 200: 2, 50: 1, 20: 2, 5: 1 })
  await button.click()
  await expect(page.getByTestId('closing-salary')).toBeVisible()
  const sent = await requestsTo(standin, 'POST', '/cashier-sessions/end')
  expect(sent.map((r) => (r.body as { force: boolean }).force)).toEqual([false, true])
  expect((sent[1]!.body as { balances: unknown }).balances).toEqual([
    { cashRegisterId: 'd-cr-1', startBalance: 1000 },
    { cashRegisterId: 'd-cr-2', startBalance: 1995 },
  ])
})

test('a close refused for another reason asks for the recount too, with the back end’s reason beside the alert', async ({
  page,
  standin,
  useStandin,
}) => {
  await openClosing(page, standin, useStandin)
  const reason = 'Folyamatban lévő fizetés miatt a kassza most nem zárható.'
  await standin.control('POST', 'fail', {
    method: 'POST',
    path: '/cashier-sessions/end',
    status: 409,
    body: { statusCode: 409, message: reason, error: 'Conflict' },
    times: 1,
  })
  await countAndClose(page, '1000', '2000')
  const alert = page.getByTestId('end-balance-error')
  await expect(alert).toContainText('Eltérés található a nyilvántartott összeghez képest.')
  await expect(alert.getByTestId('end-refusal')).toHaveText(reason)
  await expect(page.getByTestId('count-amount')).toHaveCount(0)
  await expect(page.getByTestId('close-session')).toHaveText('Kassza zárása')
  const sent = await requestsTo(standin, 'POST', '/cashier-sessions/end')
  expect(sent.map((r) => [r.status, (r.body as { force: boolean }).force])).toEqual([[409, false]])
})

test('a deficit of 501 over a tolerance of 500 asks to pay it in', async ({
  page,
  standin,
  useStandin,
}) => {
  await openClosing(page, standin, useStandin, { script: { deficit: -501 } })
  await countAndClose(page)
  await expect(page.getByTestId('closing-salary')).toContainText('Nincs kivehető maradék napi bér.')
  await page.getByTestId('salary-skip').click()
  const prompt = page.getByTestId('closing-deficit')
  await expect(prompt).toContainText(/501\sFt hiányod keletkezett a kasszában!/)
  await expect(prompt).toContainText(
    'Kérlek tedd be a hiányt a kasszába, hogy elkerüld a levonást.',
  )
  await expect(page.getByTestId('deficit-pay-in')).toHaveText(
    /^\s*Betettem a kasszába 501\sFt-ot\s*$/,
  )
  await page.getByTestId('deficit-pay-in').click()
  await expect(page.getByTestId('closing-countdown')).toHaveText(/^0[12]:\d\d$/)
  expect(
    await requestsTo(standin, 'POST', '/cashier-sessions/cs-close/end/deficit-pay-in'),
  ).toHaveLength(1)
})

test('within the tolerance the close counts down from 02:00 and ends in the logout', async ({
  page,
  standin,
  useStandin,
}) => {
  // A pending stack update: a plain browser has no bridge, so it stays pending.
  await page.addInitScript(() =>
    localStorage.setItem('kestrow_pendingStackUpdates', JSON.stringify(['orvanta-api'])),
  )
  await openClosing(page, standin, useStandin, { script: { deficit: 500 } })
  await countAndClose(page)
  // The click only starts the close: its request is read once it has arrived.
  await expect
    .poll(async () => (await requestsTo(standin, 'POST', '/cashier-sessions/end')).length)
    .toBe(1)
  const [close] = await requestsTo(standin, 'POST', '/cashier-sessions/end')
  expect(close!.body).toEqual({
    balances: [
      { cashRegisterId: 'd-cr-1', startBalance: 1000 },
      { cashRegisterId: 'd-cr-2', startBalance: 2000 },
    ],
    force: false,
  })
  await expect(page.getByTestId('salary-skip')).toBeVisible()
  await pauseClock(page)
  await page.getByTestId('salary-skip').click()
  const countdown = page.getByTestId('closing-countdown')
  await expect(countdown).toHaveText('02:00')
  await expect(page.getByTestId('closing-waiting')).toContainText('Kasszazárás folyamatban')
  await page.clock.runFor(119_000)
  await expect(countdown).toHaveText('00:01')
  await page.clock.runFor(1000)
  await expect(page.getByTestId('closing-done')).toContainText('Műszak sikeresen lezárva')
  expect(await page.evaluate(() => localStorage.getItem('kestrow_pendingStackUpdates'))).toBe(
    '["orvanta-api"]',
  )
  await page.getByTestId('closing-logout').click()
  await expect(page.getByTestId('login-view')).toBeVisible()
  expect(await page.evaluate(() => localStorage.getItem('kestrow_AppState_jwt'))).toBe('')
})

test('inside the desktop program the countdown redeploys the one pending stack once', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      redeploy_service: { result: null },
      'plugin:window|set_maximizable': { result: null },
      'plugin:window|set_size': { result: null },
    },
  })
  await page.addInitScript(() =>
    localStorage.setItem('kestrow_pendingStackUpdates', JSON.stringify(['orvanta-api'])),
  )
  await openClosing(page, standin, useStandin)
  await countAndClose(page)
  await pauseClock(page)
  await page.getByTestId('salary-skip').click()
  await expect(page.getByTestId('closing-countdown')).toHaveText('02:00')
  await expect.poll(async () => (await fakeCalls(page, 'redeploy_service')).length).toBe(1)
  await page.clock.runFor(120_000)
  await expect(page.getByTestId('closing-done')).toBeVisible()
  const calls = await fakeCalls(page, 'redeploy_service')
  expect(calls).toHaveLength(1)
  expect(calls[0]!.args).toMatchObject({ serviceName: 'orvanta-api_orvanta-api' })
})

test('after a payout a refused recount is recorded as a shortage, and no deficit prompt follows', async ({
  page,
  standin,
  useStandin,
}) => {
  await openClosing(page, standin, useStandin, {
    script: {
      deficit: 900,
      remainingAmount: 1500,
      salary: { amount: 1200, commission: 300, deficit: 0 },
    },
  })
  await countAndClose(page)
  const card = page.getByTestId('closing-salary')
  await expect(page.getByTestId('salary-tiles')).toContainText(/1200\sFt/)
  // The default register is chosen at first.
  await expect(page.getByTestId('payout-register-d-cr-1')).toHaveAttribute('aria-pressed', 'true')
  await page.getByTestId('payout-register-d-cr-2').click()
  await page.getByTestId('salary-payout').click()
  await expect(page.getByTestId('salary-paid')).toHaveText(/Napi bér kifizetve: 1500\sFt/)
  const [cashout] = await requestsTo(
    standin,
    'POST',
    '/cashier-sessions/cs-close/today-salary/cashout',
  )
  expect(cashout!.body).toEqual({ cashRegisterId: 'd-cr-2' })
  // The recount: the second register should now hold 2000 - 1500; the cashier counts 0.
  await card.getByTestId(FIRST).getByTestId('count-amount').fill('1000')
  await card.getByTestId(SECOND).getByTestId('count-amount').fill('0')
  await page.getByTestId('salary-verify').click()
  await expect(page.getByTestId('verify-error')).toContainText('Eltérés van a kasszában')
  await expect(page.getByTestId('salary-verify')).toHaveText('Hiányként rögzítem')
  await expect(card.getByTestId('count-amount')).toHaveCount(0)
  await countByDenomination(page, FIRST, { 1000: 1 })
  await countByDenomination(page, SECOND, {})
  await page.getByTestId('salary-verify').click()
  await expect(page.getByTestId('closing-countdown')).toBeVisible()
  await expect(page.getByTestId('closing-deficit')).toHaveCount(0)
  const verifies = await requestsTo(
    standin,
    'POST',
    '/cashier-sessions/cs-close/today-salary/verify',
  )
  expect(verifies.map((r) => r.body)).toEqual([
    {
      force: false,
      balances: [
        { cashRegisterId: 'd-cr-1', balance: 1000 },
        { cashRegisterId: 'd-cr-2', balance: 0 },
      ],
    },
    {
      force: true,
      balances: [
        { cashRegisterId: 'd-cr-1', balance: 1000 },
        { cashRegisterId: 'd-cr-2', balance: 0 },
      ],
    },
  ])
})

test('without end availability the review goes on to a notice and nothing closes', async ({
  page,
  standin,
  useStandin,
}) => {
  await openClosing(page, standin, useStandin, { script: { endAvailable: false } })
  await page.getByTestId('closing-reviewed').click()
  await expect(page.getByTestId('close-not-available')).toContainText('Kassza zárás nem lehetséges')
  await expect(page.getByTestId('close-session')).toHaveCount(0)
  await expect(page.getByTestId(FIRST)).toHaveCount(0)
})

test('the session’s commission tab: “Tételes” on page 3 asks for page 3 of the itemised rows', async ({
  page,
  standin,
  useStandin,
}) => {
  const rows = (kind: string) =>
    Array.from({ length: 45 }, (_, i) => ({
      id: `${kind}-${i}`,
      productName: `${kind} ${i + 1}`,
      commissionTotal: 10,
    }))
  await useStandin(page)
  await standin.control('POST', 'cashier-session', {
    reports: {
      commissions: { grouped: rows('csoport'), itemized: rows('tétel') },
      'product-sales': { grouped: [], itemized: [] },
      'device-starts': { grouped: [], itemized: [] },
      'pass-sales': { grouped: [], itemized: [] },
    },
  })
  await standin.control('POST', 'records', {
    collection: 'cashier-sessions',
    records: [{ ...OWN, endedAt: '2026-03-02T18:00:00Z' }],
  })
  await prepareStation(page, standin, {
    username: 'recepcio',
    company: DEMO_COMPANY,
    studio: STUDIO,
  })
  await page.goto(`${TOOL_PAGES.cashierSessionCommissions}?session=${OWN.id}`)
  const list = page.getByTestId('cashier-session-commissions')
  await expect(list.getByTestId('commission-pager')).toContainText('1. oldal / 3')
  await expect(list.getByTestId('commission-total')).toContainText(/200\sFt/)
  await list.getByTestId('commission-next').click()
  await list.getByTestId('commission-next').click()
  await expect(list.getByTestId('commission-pager')).toContainText('3. oldal / 3')
  await expect(list.getByTestId('commission-next')).toBeDisabled()
  await list.getByTestId('grouping-itemized').click()
  await expect(list.locator('tbody tr').first()).toContainText('tétel 41')
  await expect(list.locator('tbody tr')).toHaveCount(5)
  const asked = (await standin.requests())
    .filter((r) => r.path === `/root/cashier-sessions/${OWN.id}/commissions`)
    .map((r) => new URLSearchParams(r.query as Record<string, string>).toString())
  expect(asked.at(-1)).toBe('page=3&limit=20&grouping=itemized')
})

import type { Page } from '@playwright/test'
import { countByDenomination } from './cash-counter'
import { expect, test, type Fixtures, type Standin } from './support/fixtures'
import { TOOL_PAGES } from './support/test-build'
import { prepareDemoStation, startStation } from './startup-station'

// The opening panel on a page of its own against the stand-in platform, whose
// back end expects 1000 Ft in the first register and 2000 Ft in the second.
const FIRST = 'cash-register-counter-d-cr-1'
const SECOND = 'cash-register-counter-d-cr-2'

type UseStandin = Fixtures['useStandin']

async function openPanel(
  page: Page,
  standin: Standin,
  useStandin: UseStandin,
  script: Record<string, unknown> = {},
) {
  await useStandin(page)
  await standin.control('POST', 'cashier-session', script)
  await prepareDemoStation(page, standin, 'recepcio')
  await page.goto(TOOL_PAGES.cashierSessionOpening)
}

async function openings(standin: Standin) {
  return (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/cashier-sessions',
  )
}

test('counted registers open with exactly their amounts and no fiscal register', async ({
  page,
  standin,
  useStandin,
}) => {
  await openPanel(page, standin, useStandin, { fiscalDevices: [] })
  const button = page.getByTestId('open-session')
  await expect(button).toBeDisabled()
  await page.getByTestId(FIRST).getByTestId('count-amount').fill('1000')
  await page.getByTestId(SECOND).getByTestId('count-amount').fill('2000')
  await button.click()
  await expect(page.getByTestId('stored-session')).not.toHaveText('')
  const [opening] = await openings(standin)
  expect(opening!.body).toEqual({
    balances: [
      { cashRegisterId: 'd-cr-1', startBalance: 1000 },
      { cashRegisterId: 'd-cr-2', startBalance: 2000 },
    ],
    force: false,
  })
})

test('the one fiscal register is chosen by itself', async ({ page, standin, useStandin }) => {
  await openPanel(page, standin, useStandin)
  await expect(page.getByTestId('fiscal-choice')).toContainText('Automatikusan kiválasztva.')
  await page.getByTestId(FIRST).getByTestId('count-amount').fill('1000')
  await page.getByTestId(SECOND).getByTestId('count-amount').fill('2000')
  await page.getByTestId('open-session').click()
  await expect(page.getByTestId('stored-session')).not.toHaveText('')
  expect((await openings(standin))[0]!.body).toMatchObject({ fiscalDeviceId: 'd-fcr-1' })
})

test('a refused count asks for an itemised recount and opens with force', async ({
  page,
  standin,
  useStandin,
}) => {
  await openPanel(page, standin, useStandin, { fiscalDevices: [] })
  await page.getByTestId(FIRST).getByTestId('count-amount').fill('1000')
  await page.getByTestId(SECOND).getByTestId('count-amount').fill('1999')
  await page.getByTestId('open-session').click()
  await expect(page.getByTestId('start-balance-error')).toContainText(
    'Eltérés található a zárás összeghez képest.',
  )
  // Both registers must now be counted by denomination.
  await expect(page.getByTestId('count-amount')).toHaveCount(0)
  const button = page.getByTestId('open-session')
  await expect(button).toHaveText('Kassza nyitása')
  await expect(button).toBeDisabled()
  await countByDenomination(page, FIRST, { 1000: 1 })
  await expect(button).toBeDisabled()
  await countByDenomination(page, SECOND, { 1000: 1, 500: 1, 200: 2, 50: 1, 20: 2, 5: 1 })
  await expect(page.getByTestId(SECOND).getByTestId('count-total')).toHaveText(/^1995\sFt$/)
  await button.click()
  await expect(page.getByTestId('stored-session')).not.toHaveText('')
  const sent = await openings(standin)
  expect(sent.map((r) => (r.body as { force: boolean }).force)).toEqual([false, true])
  expect((sent[1]!.body as { balances: unknown }).balances).toEqual([
    { cashRegisterId: 'd-cr-1', startBalance: 1000 },
    { cashRegisterId: 'd-cr-2', startBalance: 1995 },
  ])
})

test('a dropped connection shows its error and asks for no recount', async ({
  page,
  standin,
  useStandin,
}) => {
  await openPanel(page, standin, useStandin, { fiscalDevices: [] })
  await page.getByTestId(FIRST).getByTestId('count-amount').fill('1000')
  await page.getByTestId(SECOND).getByTestId('count-amount').fill('2000')
  let dropped = false
  await page.route('**/cashier-sessions', async (route) => {
    if (route.request().method() !== 'POST' || dropped) return route.fallback()
    dropped = true
    await route.abort('connectionreset')
  })
  await page.getByTestId('open-session').click()
  await expect(page.getByText('Hiba történt').first()).toBeVisible()
  await expect(page.getByTestId('start-balance-error')).toHaveCount(0)
  await expect(page.getByTestId('count-amount')).toHaveCount(2)
  await page.getByTestId('open-session').click()
  await expect(page.getByTestId('stored-session')).not.toHaveText('')
  expect((await openings(standin)).map((r) => (r.body as { force: boolean }).force)).toEqual([
    false,
  ])
})

test('on the dashboard, an opening refused for any reason asks for the recount and shows the back end’s reason', async ({
  page,
  standin,
  useStandin,
}) => {
  test.setTimeout(90000)
  await useStandin(page)
  await standin.control('POST', 'cashier-session', { fiscalDevices: [] })
  await startStation(page, standin, 'recepcio')
  const panel = page.getByTestId('checkout-column').getByTestId('start-cashier-session')
  await expect(panel).toBeVisible()
  await panel.getByTestId(FIRST).getByTestId('count-amount').fill('1000')
  await panel.getByTestId(SECOND).getByTestId('count-amount').fill('2000')
  // A refusal that is not about the counts, and carries no code.
  await standin.control('POST', 'fail', {
    method: 'POST',
    path: '/cashier-sessions',
    status: 400,
    body: { statusCode: 400, message: 'A stúdióban már van nyitott kassza.', error: 'Bad Request' },
    times: 1,
  })
  await panel.getByTestId('open-session').click()
  const alert = panel.getByTestId('start-balance-error')
  await expect(alert).toContainText('Eltérés található a zárás összeghez képest.')
  await expect(alert.getByTestId('start-refusal')).toHaveText('A stúdióban már van nyitott kassza.')
  await expect(panel.getByTestId('open-session')).toHaveText('Kassza nyitása')
  // The recount is itemised: both registers are counted by denomination again.
  await expect(panel.getByTestId('count-amount')).toHaveCount(0)
  await countByDenomination(page, FIRST, { 1000: 1 })
  await countByDenomination(page, SECOND, { 2000: 1 })
  await panel.getByTestId('open-session').click()
  await expect(page.getByTestId('user-shift-badge')).toBeVisible()
  const sent = await openings(standin)
  expect(sent.map((r) => (r.body as { force: boolean }).force)).toEqual([false, true])
  expect((sent[1]!.body as { balances: unknown }).balances).toEqual(
    (sent[0]!.body as { balances: unknown }).balances,
  )
})

test('without cash registers the panel leads to the machine settings', async ({
  page,
  standin,
  useStandin,
}) => {
  await page.route('**/devices/cash-registers', (route) => route.fulfill({ json: [] }))
  await openPanel(page, standin, useStandin)
  await expect(page.getByTestId('empty-view')).toContainText('Nincs regisztrált kassza')
  await expect(page.getByRole('link', { name: 'Gépek beállítása' })).toHaveAttribute(
    'href',
    '/settings/machines',
  )
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation, startStation, STUDIO } from './startup-station'

// The front desk's cash screens against the stand-in: cash in and out with the
// safe and the purchase move, the salary payout and the cash transactions.

const ACCOUNT = { recepcio: 'a-1', admin: 'a-3' } as const
const SESSION = 'cs-cash'

const dialog = (page: Page) => page.getByRole('dialog')
const toast = (page: Page, text: string | RegExp) =>
  page.getByTestId('toast').filter({ hasText: text })
const actions = (page: Page) => page.getByTestId('cash-actions')
const posts = async (standin: Standin, path: string) =>
  (await standin.requests())
    .filter((r) => r.method === 'POST' && r.path === path)
    .map((r) => r.body ?? null)
const reads = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'GET' && r.path === path)
/** Forints as the screens write them, whatever blank the grouping uses. */
const forints = (text: string) => new RegExp(text.replace(/ /g, '\\s') + '\\sFt')

async function openSession(standin: Standin, owner: keyof typeof ACCOUNT) {
  await standin.control('POST', 'records', {
    collection: 'cashier-sessions',
    records: [{ id: SESSION, studioId: STUDIO.id, startedBy: { userId: ACCOUNT[owner] } }],
  })
}

async function openCashScreen(page: Page, standin: Standin, user: keyof typeof ACCOUNT) {
  await openSession(standin, user)
  await startStation(page, standin, user)
  await goToRoute(page, '/cashier-session/details')
  await expect(page.getByTestId('cash-balance-tile')).toHaveCount(3)
}

test.use({ timezoneId: 'Europe/Budapest' })

test.beforeEach(async ({ page, useStandin }) => {
  // Each test runs the station's whole start-up before it reaches the page.
  test.setTimeout(60000)
  await useStandin(page)
})

test('an administrator empties the safe: the total is prefilled, the rule holds, 25 transactions page by 10', async ({
  page,
  standin,
}) => {
  await openCashScreen(page, standin, 'admin')
  const tiles = page.getByTestId('cash-balance-tile')
  await expect(tiles.filter({ hasText: 'Széf' })).toContainText('-')
  await expect(tiles.filter({ hasText: 'Recepció kassza' })).toContainText(forints('1000'))

  await actions(page).getByRole('button', { name: 'Széf ürítése' }).click()
  const amount = page.getByTestId('safe-amount')
  const comment = page.getByTestId('safe-comment')
  const send = dialog(page).getByTestId('safe-send')
  await expect(page.getByTestId('safe-total')).toHaveText(forints('30 000'))
  await expect(amount).toHaveValue('30000')
  await expect(comment).toHaveValue('széf ürítés')
  await expect(send).toBeEnabled()

  // Ten of the 25 a page, newest first.
  await expect(page.getByTestId('safe-page')).toHaveText('Oldal 1 / 3')
  await expect(page.getByTestId('safe-transaction')).toHaveCount(10)
  const previous = dialog(page).getByRole('button', { name: 'Előző' })
  const next = dialog(page).getByRole('button', { name: 'Következő' })
  await expect(previous).toBeDisabled()
  await next.click()
  await expect(page.getByTestId('safe-page')).toHaveText('Oldal 2 / 3')
  await next.click()
  await expect(page.getByTestId('safe-page')).toHaveText('Oldal 3 / 3')
  await expect(page.getByTestId('safe-transaction')).toHaveCount(5)
  await expect(next).toBeDisabled()
  const asked = (await reads(standin, '/cash-flow/cash/safe/d-safe-1/transactions')).map(
    (r) => r.query,
  )
  expect(asked).toEqual([
    { page: '1', limit: '10' },
    { page: '2', limit: '10' },
    { page: '3', limit: '10' },
  ])
  // The oldest: a deposit without a creator's name, and a withdrawal without a note.
  await expect(page.getByTestId('safe-transaction').last()).toContainText('Készpénz be')
  await expect(page.getByTestId('safe-transaction').last()).toContainText(
    'Létrehozta: recepcio@orvanta.example',
  )

  await amount.fill('30001')
  await expect(send).toBeDisabled()
  await amount.fill('0')
  await expect(send).toBeDisabled()
  await amount.fill('30000')
  await comment.fill('   ')
  await expect(send).toBeDisabled()
  await comment.fill('  esti ürítés ')
  await expect(send).toBeEnabled()
  await send.click()

  await expect(toast(page, 'Széfürítés sikeres')).toContainText(
    /30\s000\sFt sikeresen kivezetve a széfből\./,
  )
  expect(await posts(standin, '/cash-flow/cash/safe/withdraw')).toEqual([
    { safeId: 'd-safe-1', amount: 30000, comment: 'esti ürítés', cashRegisterId: 'd-cr-1' },
  ])
  // The dialog loads again: the safe is empty, so nothing more can be sent.
  await expect(page.getByTestId('safe-total')).toHaveText(forints('0'))
  await expect(amount).toHaveValue('0')
  await expect(send).toBeDisabled()
  await expect(page.getByTestId('safe-transaction').first()).toContainText('esti ürítés')
  await dialog(page).getByRole('button', { name: 'Bezárás' }).click()
  await expect(tiles.filter({ hasText: 'Recepció kassza' })).toContainText(forints('31 000'))
})

test('a refused safe emptying shows the back end’s first message and keeps the values', async ({
  page,
  standin,
}) => {
  await openCashScreen(page, standin, 'admin')
  await standin.control('POST', 'fail', {
    method: 'POST',
    path: '/cash-flow/cash/safe/withdraw',
    status: 400,
    body: { message: ['A széf zárolva van.', 'más'], statusCode: 400 },
  })
  await actions(page).getByRole('button', { name: 'Széf ürítése' }).click()
  await page.getByTestId('safe-amount').fill('1000')
  await dialog(page).getByTestId('safe-send').click()
  await expect(page.getByTestId('safe-error')).toHaveText('A széf zárolva van.')
  await expect(page.getByTestId('safe-amount')).toHaveValue('1000')
})

test('a non-administrator sees the balances but no administrator action', async ({
  page,
  standin,
}) => {
  await openCashScreen(page, standin, 'recepcio')
  await expect(actions(page).getByRole('button')).toHaveText(['Elszámolás', 'Készpénz ki/be'])
  await expect(page.getByTestId('register-transactions')).toHaveCount(0)
  await expect(page.getByTestId('cash-balance-tile').filter({ hasText: 'Széf' })).toContainText('-')
  expect(await reads(standin, '/cash-flow/cash/safe/balance')).toEqual([])
})

test('an administrator sees a chosen register’s transactions', async ({ page, standin }) => {
  await openCashScreen(page, standin, 'admin')
  const block = page.getByTestId('register-transactions')
  await expect(block).toContainText(
    'Válaszd ki a fenti kasszák egyikét, hogy megtekintsd a mai tranzakciókat.',
  )
  await page.getByTestId('cash-balance-tile').filter({ hasText: 'Recepció kassza' }).click()
  await expect(block.locator('th')).toHaveText([
    'Mód',
    'Típus',
    'Létrehozva',
    'Változás',
    'Létrehozta',
    '',
  ])
  await expect(block.getByTestId('data-table-row')).toHaveCount(3)
  await expect(block.getByTestId('data-table-row').first()).toContainText('készpénz')
  await expect(block.getByTestId('data-table-row').first()).toContainText('kp befizetés')
  await expect(block.getByTestId('data-table-row').first()).toContainText('Réka Balogh')
})

test('a cash purchase moves to another register; registers that hold it cannot be chosen', async ({
  page,
  standin,
}) => {
  await openCashScreen(page, standin, 'admin')
  await actions(page).getByRole('button', { name: 'Tranzakció átvezetése' }).click()
  const purchases = page.getByTestId('reassign-purchase')
  await expect(purchases).toHaveCount(3)
  // Newest first, and the first is chosen.
  await expect(purchases.first()).toContainText('Ismeretlen ügyfél')
  await expect(purchases.first()).toHaveAttribute('aria-pressed', 'true')
  const split = purchases.filter({ hasText: 'Szabó Bence' })
  await expect(split).toContainText('Jelenlegi kassza: Recepció kassza, Második kassza')
  await expect(split).toContainText(forints('3500'))
  await split.click()
  await page.getByTestId('reassign-target').click()
  await expect(page.getByRole('option', { name: 'Recepció kassza (jelenlegi)' })).toHaveAttribute(
    'data-disabled',
    '',
  )
  await expect(page.getByRole('option', { name: 'Második kassza (jelenlegi)' })).toHaveAttribute(
    'data-disabled',
    '',
  )
  await page.keyboard.press('Escape')

  await purchases.filter({ hasText: 'Kovács Anna' }).click()
  const send = dialog(page).getByTestId('reassign-send')
  await expect(send).toBeDisabled()
  await page.getByTestId('reassign-target').click()
  await page.getByRole('option', { name: 'Második kassza', exact: true }).click()
  await send.click()
  await expect(toast(page, 'Átvezetés sikeres')).toContainText(
    'A vásárlás készpénzes befizetése átkerült ide: Második kassza.',
  )
  expect(await posts(standin, '/devices/cash-registers/reassign-checkout')).toEqual([
    { checkoutId: 'ck-101', cashRegisterId: 'd-cr-2' },
  ])
  // Loaded again, the moved purchase stays chosen and now lies in its new register.
  const moved = purchases.filter({ hasText: 'Kovács Anna' })
  await expect(moved).toHaveAttribute('aria-pressed', 'true')
  await expect(moved).toContainText('Jelenlegi kassza: Második kassza')
  await dialog(page).getByRole('button', { name: 'Bezárás' }).click()
  const tiles = page.getByTestId('cash-balance-tile')
  await expect(tiles.filter({ hasText: 'Recepció kassza' })).toContainText(forints('1000'))
})

test('a cash movement is recorded; once the session changed hands the gate stops the next one', async ({
  page,
  standin,
}) => {
  await openCashScreen(page, standin, 'recepcio')
  const open = page.getByTestId('cash-in-out-open')
  const form = page.getByTestId('modal-form')
  const fill = async (comment: string) => {
    await open.click()
    // The register look-up comes first, then the type.
    await form.getByRole('combobox').nth(1).click()
    await page.getByRole('option', { name: 'befizetés' }).click()
    await form.getByLabel('Összeg').fill('1000')
    await form.getByLabel('Komment').fill(comment)
  }
  await fill('váltópénz')
  // The register look-up offers the studio's tills, and nothing that holds no cash.
  await form.getByTestId('lookup-cashRegisterId').getByRole('combobox').click()
  await expect(page.getByRole('option')).toHaveText(['Recepció kassza', 'Második kassza'])
  await page.getByRole('option', { name: 'Második kassza' }).click()
  await page.getByTestId('modal-form-submit').click()
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  await expect(form).toHaveCount(0)
  expect(await posts(standin, '/cash-flow/cash')).toEqual([
    { cashRegisterId: 'd-cr-2', type: 'in', amount: 1000, comment: 'váltópénz' },
  ])

  // A comment under five characters is stopped at the field.
  await fill('abc')
  await page.getByTestId('modal-form-submit').click()
  await expect(form).toContainText('String must contain at least 5 character(s)')

  // The back end now holds the session as another user's.
  await standin.control('POST', 'answer', {
    method: 'GET',
    path: '/cashier-sessions',
    body: { id: SESSION, studioId: STUDIO.id, startedBy: { userId: 'a-2' } },
  })
  await form.getByLabel('Komment').fill('váltópénz este')
  await page.getByTestId('modal-form-submit').click()
  await expect(toast(page, 'Hiba történt')).toContainText(
    'Ez a funkció nem érhető el, mert a nyitott kassza nem hozzád tartozik.',
  )
  await expect(form).toBeVisible()
  expect(await posts(standin, '/cash-flow/cash')).toHaveLength(1)
  await page.getByTestId('modal-form-close').click()
  await expect(open).toBeDisabled()
})

test.describe('salary', () => {
  test.beforeEach(async ({ page }) => {
    await page.clock.setFixedTime(new Date('2028-02-15T10:00:00+01:00'))
  })

  async function openSalary(page: Page, standin: Standin) {
    await openSession(standin, 'recepcio')
    await startStation(page, standin, 'recepcio')
    await goToRoute(page, '/cashier-session/details')
    await actions(page).getByRole('button', { name: 'Elszámolás' }).click()
    await expect(page).toHaveURL(/\/cashier-session\/salary$/)
    await expect(page.getByTestId('page-header')).toContainText('Fizetések')
  }

  test('asks the maximum for the month’s bounds and pays out no more than it', async ({
    page,
    standin,
  }) => {
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/devices/cash-registers',
      body: [
        { id: 'r1', name: 'Recepció kassza', type: 'cash_register' },
        { id: 'r2', name: '', placeNumber: 2, type: 'cash_register' },
      ],
    })
    await openSalary(page, standin)
    const maxReads = async () =>
      (await reads(standin, '/my/salaries/max-amount')).map((r) => r.query)
    await expect.poll(maxReads).toEqual([{ from: '2028-02-01', to: '2028-02-29' }])
    await expect(page.getByTestId('salary-year')).toHaveText('2028')
    await page.getByTestId('salary-year').click()
    await expect(page.getByRole('option')).toHaveText(['2029', '2028', '2027', '2026'])
    await page.keyboard.press('Escape')

    await page.getByRole('button', { name: 'Előző hónap' }).click()
    await expect(page.getByTestId('salary-month')).toHaveText('január')
    await expect.poll(maxReads).toContainEqual({ from: '2028-01-01', to: '2028-01-31' })
    await page.getByRole('button', { name: 'Ez a hónap' }).click()
    await expect(page.getByTestId('salary-month')).toHaveText('február')
    const salaryReads = (await reads(standin, '/my/salaries')).map((r) => r.query)
    expect(salaryReads.at(-1)).toEqual({
      page: '1',
      limit: '20',
      query: '',
      year: '2028',
      month: '2',
    })

    await page.getByTestId('salary-payout-open').click()
    const form = page.getByTestId('modal-form')
    await expect(page.getByTestId('salary-max-amount')).toContainText(
      /Maximum kifizethető összeg: 5000\sFt/,
    )
    await expect(page.getByTestId('salary-register')).toHaveText('Recepció kassza')
    const amount = form.getByLabel('Fizetés összege')
    await amount.fill('5001')
    await page.getByTestId('modal-form-submit').click()
    await expect(form).toContainText(
      'Kevesebbnek kell lennie, mint 5000 (vagy egyenlőnek kell lennie)',
    )
    expect(await posts(standin, '/my/salaries/cashout')).toEqual([])
    await amount.fill('5000')
    await page.getByTestId('modal-form-submit').click()
    await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
    expect(await posts(standin, '/my/salaries/cashout')).toEqual([
      { amount: 5000, year: '2028', month: '2', deviceId: 'r1' },
    ])
    // Taken out, nothing is left: the maximum is asked again and the payout locks.
    await expect(page.getByTestId('salary-payout-open')).toBeDisabled()
  })
})

test.describe('transactions', () => {
  const TODAY = '2028-02-15'
  const tx = (id: string, extra: Record<string, unknown>) => ({
    id,
    cashierSessionId: SESSION,
    createdAt: `${TODAY}T09:00:00.000Z`,
    amount: 1000,
    studio: { name: 'Napfény Belváros' },
    device: { name: 'Recepció kassza' },
    createdBy: { firstName: 'Réka', lastName: 'Balogh' },
    ...extra,
  })

  test.beforeEach(async ({ page, standin }) => {
    await page.clock.setFixedTime(new Date(`${TODAY}T10:00:00+01:00`))
    await standin.control('POST', 'records', {
      collection: 'transactions',
      records: [
        tx('t-card', { type: 'pass_sell', mode: 'card', cmValidated: true, posValidated: false }),
        tx('t-cash', { type: 'minute_sell', mode: 'cash', cmValidated: true }),
        tx('t-in', { type: 'cash_in', mode: 'cash', note: 'váltó', tax: 0 }),
        tx('t-odd', { type: 'correction', mode: 'card', tax: 270 }),
      ],
    })
  })

  const rows = (page: Page) => page.getByTestId('transaction-row')
  const modeButton = (page: Page, name: string) =>
    page.getByTestId('transaction-mode').filter({ hasText: name })

  test('opened for card income, it starts filtered to cards; cash drops the POS column', async ({
    page,
    standin,
  }) => {
    await openSession(standin, 'recepcio')
    await startStation(page, standin, 'recepcio')
    await goToRoute(page, '/transactions?mode=card')
    await expect(rows(page)).toHaveCount(2)
    await expect(modeButton(page, 'Kártya')).toHaveAttribute('aria-pressed', 'true')
    const asked = await reads(standin, '/cash-flow/transactions/current-session')
    expect(asked[0]?.query).toEqual({ page: '1', limit: '20', mode: 'card' })
    await expect(page.getByTestId('transaction-day')).toHaveCount(0)

    // A card pass sale: fiscal check passed, card check failed; an unknown type as it comes.
    const card = rows(page).filter({ hasText: 'Bérlet értékesítés' })
    await expect(card.locator('[data-check]')).toHaveCount(2)
    expect(
      await card
        .locator('[data-check]')
        .evaluateAll((c) => c.map((e) => e.getAttribute('data-check'))),
    ).toEqual(['passed', 'failed'])
    await expect(rows(page).filter({ hasText: 'correction' })).toHaveCount(1)

    await modeButton(page, 'Készpénz').click()
    await expect(rows(page)).toHaveCount(2)
    await expect(page.locator('th')).not.toContainText(['POS ellenőrzés'])
    await expect(page.locator('th')).toHaveCount(8)
    const cashIn = rows(page).filter({ hasText: 'Befizetés' })
    expect(
      await cashIn
        .locator('[data-check]')
        .evaluateAll((c) => c.map((e) => e.getAttribute('data-check'))),
    ).toEqual(['none'])

    await modeButton(page, 'Összes').click()
    await expect(rows(page)).toHaveCount(4)
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/cash-flow/transactions/current-session',
      body: { items: [], meta: { currentPage: 1, totalPages: 1 } },
      times: 1,
    })
    await modeButton(page, 'Készpénz').click()
    const empty = page.getByTestId('transaction-empty')
    await expect(empty).toHaveText('Nincs találat')
    await expect(empty.locator('td')).toHaveAttribute('colspan', '8')

    await page.getByTestId('transaction-reset').click()
    await expect(rows(page)).toHaveCount(4)
    await expect(page.locator('th')).toHaveCount(9)
    const all = await reads(standin, '/cash-flow/transactions/current-session')
    expect(all.every((r) => !('dateFrom' in r.query) && !('dateTo' in r.query))).toBe(true)
  })

  test('a failed load after a good one shows the failure, not the old rows', async ({
    page,
    standin,
  }) => {
    await openSession(standin, 'recepcio')
    await startStation(page, standin, 'recepcio')
    await goToRoute(page, '/transactions')
    await expect(rows(page)).toHaveCount(4)
    await standin.control('POST', 'fail', {
      method: 'GET',
      path: '/cash-flow/transactions/current-session',
      status: 500,
      body: { message: 'hiba', statusCode: 500 },
      times: 1,
    })
    await modeButton(page, 'Kártya').click()
    await expect(page.getByTestId('transaction-failed')).toBeVisible()
    await expect(rows(page)).toHaveCount(0)
    await page.getByTestId('transaction-failed').getByRole('button').click()
    await expect(rows(page)).toHaveCount(2)
  })

  test('a row opens its details', async ({ page, standin }) => {
    await openSession(standin, 'recepcio')
    await startStation(page, standin, 'recepcio')
    await goToRoute(page, '/transactions')
    await rows(page).filter({ hasText: 'correction' }).click()
    const detail = page.getByTestId('transaction-detail')
    await expect(dialog(page)).toContainText('Tranzakció részletei')
    await expect(detail).toContainText('Kártya')
    await expect(detail.locator('[data-field]')).toHaveCount(4)
    await expect(detail.locator('[data-field="tax"]')).toContainText(/270\sFt/)
    await dialog(page).getByRole('button', { name: 'Bezárás' }).click()
    await rows(page).filter({ hasText: 'Befizetés' }).click()
    await expect(detail.locator('[data-field="note"]')).toContainText('váltó')
    await expect(detail.locator('[data-field="tax"]')).toHaveCount(0)
  })

  test('company-wide, one day is asked for and no later day can be picked', async ({
    page,
    standin,
    useStandinHosts,
  }) => {
    await useStandinHosts(page)
    await startRootStation(page, standin, 'admin')
    await goToRoute(page, '/transactions')
    await expect(page.getByTestId('transaction-day')).toHaveText('2028. február 15.')
    await expect(rows(page)).toHaveCount(4)
    const asked = await reads(standin, '/cash-flow/transactions')
    expect(asked.at(-1)?.query).toEqual({
      page: '1',
      limit: '20',
      dateFrom: TODAY,
      dateTo: TODAY,
    })
    await page.getByTestId('transaction-day').click()
    await expect(page.locator('[data-value="2028-02-16"]')).toHaveAttribute('data-disabled', '')
    await page.locator('[data-value="2028-02-14"]').click()
    await expect(page.getByTestId('transaction-day')).toHaveText('2028. február 14.')
    await expect(page.getByTestId('transaction-empty')).toBeVisible()
    const later = await reads(standin, '/cash-flow/transactions')
    expect(later.at(-1)?.query).toMatchObject({ dateFrom: '2028-02-14', dateTo: '2028-02-14' })
  })
})

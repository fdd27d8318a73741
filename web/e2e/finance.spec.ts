import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })
test.use({ timezoneId: 'Europe/Budapest' })

const rows = (page: Page) => page.getByTestId('data-table-row')
const form = (page: Page) => page.getByTestId('modal-form')
const toast = (page: Page, text: string | RegExp) =>
  page.getByTestId('toast').filter({ hasText: text })

async function openScreen(page: Page, standin: Standin, path: string) {
  await startRootStation(page, standin, 'admin')
  // The dashboard may still settle its own address as the station arrives; go again until
  // the screen is the one asked for.
  await expect(async () => {
    if (new URL(page.url()).pathname !== path) await goToRoute(page, path)
    await expect(page).toHaveURL(new RegExp(`${path}$`), { timeout: 1000 })
  }).toPass()
}

async function sent(standin: Standin, method: string, path: string) {
  return (await standin.requests())
    .filter((r) => r.method === method && r.path === path)
    .map((r) => r.body)
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('the finance menu has its eight tiles in order, each opening its screen', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/cash-flow')
  const tiles = page.getByTestId('sub-menu-tile')
  await expect(tiles).toHaveCount(8)
  const titles = [
    'Kasszázások',
    'Leltárazások',
    'Pénzmozgások',
    'Számlák',
    'Fizetések',
    'Bevételek',
    'Számla sablon',
    'Bevétel sablon',
  ]
  for (const [i, title] of titles.entries()) await expect(tiles.nth(i)).toContainText(title)
  await tiles.nth(2).click()
  await expect(page).toHaveURL(/\/root\/cash-flow\/flow$/)
  await expect(page.getByTestId('flow-list')).toBeVisible()
})

test('a one-off bill left at its tax is sent with 27, and the list shows it in forints', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/cash-flow/bills')
  await expect(rows(page).filter({ hasText: 'Izzócsere' })).toContainText('3990')
  await page.getByTestId('bill-create').click()
  await expect(page.getByRole('dialog')).toContainText('Egyszeri fizetendő létrehozása')
  await expect(form(page).getByLabel('Adókulcs (%)')).toHaveValue('27')
  await form(page).getByLabel('Összeg').fill('15500')
  await form(page).getByLabel('Megjegyzés').fill('Ablaktisztítás')
  await page.getByTestId('modal-form-submit').click()
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  expect(await sent(standin, 'POST', '/cash-flow/bills')).toEqual([
    { amount: 15500, tax: 27, comment: 'Ablaktisztítás' },
  ])
  await expect(rows(page).filter({ hasText: 'Ablaktisztítás' })).toContainText(/15\s500\sFt/)
})

test('a bill template: the day of the month takes 1 to 31 or nothing; the list names no payer with "-"', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/cash-flow/bills/templates')
  const noPayer = rows(page).filter({ hasText: 'Takarítószer' }).getByRole('cell')
  await expect(noPayer.nth(3)).toHaveText('-')
  await expect(noPayer.nth(2)).toHaveText('')
  // The stored description is shown through the sanitiser: its markup, never its handlers.
  const described = rows(page).filter({ hasText: 'Villanyszámla' })
  await expect(described.locator('strong')).toHaveText('áramdíj')
  await expect(described.locator('[onerror]')).toHaveCount(0)

  await page.getByTestId('template-create').click()
  await form(page).getByLabel('Számla sablon neve').fill('Internet')
  await form(page).getByRole('combobox').nth(2).click()
  await page.getByRole('option', { name: 'egyéb' }).click()
  await form(page).getByLabel('Számla sablon fizetendő').fill('9990')
  await expect(form(page).getByLabel('Adókulcs (%)')).toHaveValue('27')
  const day = form(page).getByLabel('Létrehozás napja')
  for (const refused of ['0', '32']) {
    await day.fill(refused)
    await page.getByTestId('modal-form-submit').click()
    await expect(form(page).getByTestId('form-message')).not.toHaveCount(0)
  }
  expect(await sent(standin, 'POST', '/cash-flow/bills/templates')).toEqual([])
  await day.fill('')
  await page.getByTestId('modal-form-submit').click()
  await expect(form(page)).toHaveCount(0)
  expect(await sent(standin, 'POST', '/cash-flow/bills/templates')).toEqual([
    { name: 'Internet', type: 'other', amount: 9990, tax: 27 },
  ])
  await expect(rows(page).filter({ hasText: 'Internet' })).toContainText(/9990\sFt/)
})

test('bill template details name a missing payer "Vendég" and stay open after a delete', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/cash-flow/bills/templates')
  await rows(page).filter({ hasText: 'Takarítószer' }).click()
  const details = page.getByRole('dialog').filter({ has: page.getByTestId('template-details') })
  await expect(details.locator('[data-property="user"]')).toContainText('Vendég')
  await expect(details.locator('[data-property="type"]')).toContainText('other')
  await details.getByRole('button', { name: 'Törlés' }).click()
  await page.getByTestId('delete-action-confirm').click()
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  expect(
    (await standin.requests()).some(
      (r) => r.method === 'DELETE' && r.path === '/cash-flow/bills/templates/bt-2',
    ),
  ).toBe(true)
  await expect(details.getByTestId('template-details')).toContainText('Takarítószer')
})

test('a new income template with its amount untouched is sent without an amount', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/cash-flow/renting-incomes/templates')
  await expect(page.getByTestId('renting-income-template-help')).toContainText(
    'A bevétel sablonok alapján automatikusan hozhatsz létre havi számlákat.',
  )
  const noRecipient = rows(page).filter({ hasText: 'Reklámfelület' }).getByRole('cell')
  await expect(noRecipient.nth(3)).toHaveText('')
  await page.getByTestId('template-create').click()
  await expect(form(page).getByLabel('Sablon neve')).toHaveValue('')
  await form(page).getByLabel('Sablon neve').fill('Parkoló')
  await page.getByTestId('modal-form-submit').click()
  await expect(form(page)).toHaveCount(0)
  const [body] = await sent(standin, 'POST', '/cash-flow/renting-incomes/templates')
  expect(body).toEqual({ name: 'Parkoló' })
  expect(body).not.toHaveProperty('amount')
})

test('income template details preselect the recipient in the edit form', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/cash-flow/renting-incomes/templates')
  await rows(page).filter({ hasText: 'Szépségszalon' }).click()
  const details = page.getByRole('dialog').filter({ has: page.getByTestId('template-details') })
  await expect(details.locator('[data-property="payer"]')).toContainText('Anna Kovács')
  await details.getByRole('button', { name: 'Szerkesztés' }).click()
  await expect(form(page).getByTestId('lookup-userId')).toContainText(
    'Kovács Anna (anna@pelda.example)',
  )
})

test('an income of 12000 reads "12000"', async ({ page, standin }) => {
  await standin.control('POST', 'records', {
    collection: 'renting-incomes',
    records: [{ id: 'ri-x', template: { name: 'Raktár' }, payer: 'Nagy Béla', amount: 12000 }],
  })
  await openScreen(page, standin, '/root/cash-flow/renting-incomes')
  await expect(rows(page).filter({ hasText: 'Raktár' }).getByRole('cell')).toHaveText([
    'Raktár',
    '',
    'Nagy Béla',
    '12000',
    '',
  ])
})

test('the ledger marks sales only, and the terminal column dashes cash; a correction posts the id', async ({
  page,
  standin,
}) => {
  // Booked by the back end itself: no person, no payment mode.
  await standin.control('POST', 'records', {
    collection: 'transactions',
    records: [
      {
        id: 'tx-8',
        type: 'safe_deposit',
        mode: null,
        amount: -2000,
        createdAt: '2020-01-01T10:00:00.000Z',
        createdBy: null,
        note: 'Automatikus széfbe tétel',
      },
    ],
  })
  await openScreen(page, standin, '/root/cash-flow/flow')
  const marks = async (text: string) => {
    const cells = rows(page).filter({ hasText: text }).getByRole('cell')
    const of = async (n: number) => {
      const icon = cells.nth(n).locator('[data-icon]')
      if ((await icon.count()) > 0) return icon.getAttribute('data-icon')
      return (await cells.nth(n).locator('[data-check="none"]').count()) > 0 ? 'dash' : 'empty'
    }
    return [await of(4), await of(5)]
  }
  await expect(rows(page)).toHaveCount(8)
  expect(await marks('bérlet eladás')).toEqual(['check', 'x'])
  expect(await marks('termék eladás')).toEqual(['check', 'dash'])
  expect(await marks('Bankba vitt bevétel')).toEqual(['dash', 'dash'])
  await expect(
    rows(page).filter({ hasText: 'bérlet eladás' }).getByTestId('payment-mode'),
  ).toHaveText('Kártya')
  await expect(rows(page).nth(6).getByTestId('payment-mode')).toHaveCount(0)
  const unbooked = rows(page).filter({ hasText: 'Automatikus széfbe tétel' }).getByRole('cell')
  await expect(unbooked.nth(3)).toHaveText('')
  await expect(unbooked.nth(6)).toHaveText('Vendég')

  await rows(page).filter({ hasText: 'Váltópénz' }).getByTestId('flow-edit').click()
  await expect(page.getByRole('dialog')).toContainText('Transzakció részletek')
  await expect(form(page).getByLabel('Egyenleg változás')).toHaveValue('20000')
  await form(page).getByLabel('Egyenleg változás').fill('19000')
  await form(page).getByLabel('Megjegyzés').fill('Javított váltópénz')
  await page.getByTestId('modal-form-submit').click()
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  const [body] = await sent(standin, 'POST', '/cash-flow/transactions/tx-6')
  expect(body).toEqual({ amount: 19000, note: 'Javított váltópénz', id: 'tx-6' })
  await expect(rows(page).filter({ hasText: 'Javított váltópénz' })).toContainText(/19\s000\sFt/)
})

// ---- salaries ----

const SALARY = '/root/cash-flow/salaries'
const tile = (page: Page, name: string) =>
  page.locator(`[data-tile="${name}"]`).getByTestId('salary-tile-value')

async function chooseEmployee(page: Page, name: string) {
  await page.getByTestId('salary-employee').click()
  const dialog = page.getByRole('dialog').filter({ hasText: 'Válassz munkavállalót' })
  await dialog.getByRole('combobox').click()
  await page.getByRole('option', { name }).click()
  await expect(dialog).toHaveCount(0)
}

function thisMonth() {
  const now = new Date()
  const two = (n: number) => String(n).padStart(2, '0')
  const head = `${now.getFullYear()}-${two(now.getMonth() + 1)}`
  const last = new Date(now.getFullYear(), now.getMonth() + 1, 0).getDate()
  return { from: `${head}-01`, to: `${head}-${two(last)}` }
}

test('a payout is prefilled with what is payable, posts the amount and the period, and the history shows it', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, SALARY)
  await chooseEmployee(page, 'Réka Balogh')
  // 440 and 480 minutes at 2200 Ft an hour, 5000 Ft of it already paid.
  await expect(tile(page, 'hours')).toHaveText('15.3')
  await expect(tile(page, 'sessions')).toHaveText('3')
  // Early and late openings and closings count alike: 3 + |-5| and |-2|.
  await expect(tile(page, 'opening')).toHaveText('8')
  await expect(tile(page, 'closing')).toHaveText('2')
  await expect(page.getByTestId('salary-awarded')).toContainText(/33\s660\sFt/)
  await expect(page.getByTestId('salary-session')).toHaveCount(3)
  await expect(page.getByTestId('salary-session').nth(2)).toContainText('Még nyitva')
  const report = (await standin.requests()).find((r) => r.path === '/cash-flow/salaries/e-1')
  expect(report!.query).toEqual(thisMonth())

  await page.getByTestId('salary-pay').click()
  const payout = page.getByTestId('salary-payout')
  await expect(payout.getByLabel('Kifizetés összege')).toHaveValue('28660')
  await payout.getByLabel('Kifizetés összege').fill('10000')
  await page.getByTestId('salary-payout-submit').click()
  await expect(payout).toHaveCount(0)
  expect(await sent(standin, 'POST', '/cash-flow/salaries/e-1/cashout')).toEqual([
    { amount: 10000, ...thisMonth() },
  ])

  await expect(page.getByTestId('salary-history')).toBeVisible()
  await page.getByTestId('salary-history').click()
  const history = page.getByRole('dialog').filter({ hasText: 'Bérkifizetés előzmények' })
  await expect(history.getByTestId('data-table-row')).toHaveCount(1)
  await expect(history.getByTestId('data-table-row')).toContainText(/10\s000\sFt/)
})

test('a payout above the payable amount is refused before sending; the payable amount is paid', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, SALARY)
  await chooseEmployee(page, 'Réka Balogh')
  await page.getByTestId('salary-pay').click()
  const payout = page.getByTestId('salary-payout')
  const amount = payout.getByLabel('Kifizetés összege')
  await expect(amount).toHaveValue('28660')
  await amount.fill('28661')
  await page.getByTestId('salary-payout-submit').click()
  await expect(payout.getByRole('alert')).toHaveText(
    /^A kifizetés nem lehet több a kifizetendő összegnél \(28\s660\sFt\)\.$/,
  )
  await expect(payout).toBeVisible()
  expect(await sent(standin, 'POST', '/cash-flow/salaries/e-1/cashout')).toEqual([])
  await amount.fill('28660')
  await page.getByTestId('salary-payout-submit').click()
  await expect(payout).toHaveCount(0)
  expect(await sent(standin, 'POST', '/cash-flow/salaries/e-1/cashout')).toEqual([
    { amount: 28660, ...thisMonth() },
  ])
})

test('the payout dialog records only an amount above 0, and its history opens over it keeping the amount', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, SALARY)
  await chooseEmployee(page, 'Réka Balogh')
  await page.getByTestId('salary-pay').click()
  const payout = page.getByTestId('salary-payout')
  const amount = payout.getByLabel('Kifizetés összege')
  const submit = page.getByTestId('salary-payout-submit')
  for (const refused of ['0', '', '-5']) {
    await amount.fill(refused)
    await expect(submit).toBeDisabled()
  }
  await amount.fill('1234')
  await expect(submit).toBeEnabled()
  await payout.getByRole('button', { name: 'Előzmények' }).click()
  const history = page.getByRole('dialog').filter({ hasText: 'Bérkifizetés előzmények' })
  await expect(history.getByTestId('data-table')).toBeVisible()
  // The table stands before its first page is asked for: wait for the request itself.
  await expect
    .poll(async () =>
      (await standin.requests())
        .filter((r) => r.method === 'GET' && r.path === '/cash-flow/salaries/users/a-1/cashouts')
        .map((r) => r.query),
    )
    .toEqual([thisMonth()])
  await history.getByTestId('modal-close').click()
  await expect(history).toHaveCount(0)
  await expect(payout.getByLabel('Kifizetés összege')).toHaveValue('1234')
})

test('an employee without a user record has the payout history of its user id', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'employees',
    records: [{ id: 'e-nouser', userId: 'u-nouser', hourlyRate: 1800 }],
  })
  await openScreen(page, standin, SALARY)
  // Without a user the employee goes by the guest's name.
  await chooseEmployee(page, 'Vendég')
  await expect(page.getByTestId('salary-sessions-empty')).toBeVisible()
  await expect(tile(page, 'perHour')).toHaveText('0 Ft')
  await page.getByTestId('salary-history').click()
  const history = page.getByRole('dialog').filter({ hasText: 'Bérkifizetés előzmények' })
  await expect(history.getByTestId('data-table')).toBeVisible()
  await expect
    .poll(async () =>
      (await standin.requests()).some(
        (r) => r.method === 'GET' && r.path === '/cash-flow/salaries/users/u-nouser/cashouts',
      ),
    )
    .toBe(true)
})

test('switching the employee while the first one still loads shows only the new figures', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'delay', {
    method: 'GET',
    path: '/cash-flow/salaries/e-1',
    ms: 3000,
    times: 1,
  })
  await openScreen(page, standin, SALARY)
  await chooseEmployee(page, 'Réka Balogh')
  await expect(page.getByTestId('salary-loading')).toBeVisible()
  await chooseEmployee(page, 'Tamás Farkas')
  await expect(page.getByTestId('salary-sessions-empty')).toBeVisible({ timeout: 10000 })
  // The late answer for the first employee has come by now, and changed nothing.
  await expect
    .poll(async () =>
      (await standin.requests()).some(
        (r) => r.path === '/cash-flow/salaries/e-1' && r.status === 200,
      ),
    )
    .toBe(true)
  await expect(page.getByTestId('salary-employee')).toHaveText('Tamás Farkas')
  await expect(tile(page, 'sessions')).toHaveText('0')
  await expect(tile(page, 'hours')).toHaveText('0.0')
  await expect(page.getByTestId('salary-session')).toHaveCount(0)
  expect(
    (await standin.requests()).filter((r) => r.path.startsWith('/root/cashier-sessions/cs-sal-')),
  ).toEqual([])
})

test('a failed per-session load shows the notice and no payout', async ({ page, standin }) => {
  await standin.control('POST', 'fail', {
    method: 'GET',
    path: '/root/cashier-sessions/cs-sal-2/checkouts',
    status: 500,
  })
  await openScreen(page, standin, SALARY)
  await chooseEmployee(page, 'Réka Balogh')
  await expect(page.getByTestId('salary-incomplete')).toHaveText(
    'Nem minden adat töltődött be, az összegek hiányosak lehetnek.',
  )
  await expect(page.getByTestId('salary-tiles')).toHaveCount(0)
  await expect(page.getByTestId('salary-pay')).toHaveCount(0)
})

test('paid above the awarded salary leaves a negative payable and the payout button disabled', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'cashier-session-salaries',
    records: [{ id: 'sal-p-x', cashierSessionId: 'cs-sal-1', amount: 40000 }],
  })
  await openScreen(page, standin, SALARY)
  await chooseEmployee(page, 'Réka Balogh')
  await expect(tile(page, 'paid')).toHaveText(/45\s000\sFt/)
  await expect(page.getByTestId('salary-pay')).toBeDisabled()
})

test('a session row opens that session’s details; closed, another row opens its own', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, SALARY)
  await chooseEmployee(page, 'Réka Balogh')
  await expect(page.getByTestId('salary-session')).toHaveCount(3)
  const details = page.getByTestId('cashier-session-details')
  const tileValue = (key: string) =>
    details.getByTestId(`details-tile-${key}`).getByTestId('details-tile-value')

  await page.getByTestId('salary-session').nth(1).click()
  await expect(tileValue('commission')).toHaveText(/^800\sFt$/)
  await expect(tileValue('sales')).toHaveText(/^5000\sFt$/)
  await page.keyboard.press('Escape')
  await expect(details).toHaveCount(0)

  await page.getByTestId('salary-session').nth(0).click()
  await expect(tileValue('commission')).toHaveText(/^1200\sFt$/)
  await expect(tileValue('sales')).toHaveText(/^20\s000\sFt$/)
})

test('while "Pénzügyek" is on its way the window shows its progress, gone once the screen is there', async ({
  page,
  standin,
}) => {
  await startRootStation(page, standin, 'admin')
  let release: () => void = () => undefined
  const held = new Promise<void>((r) => (release = r))
  await page.route('**/assets/CashFlowMenuView-*.js', async (route) => {
    await held
    await route.continue()
  })
  await page.getByTestId('menu-bar').getByText('Pénzügyek').click()
  const progress = page.getByTestId('route-progress')
  await expect(progress).toBeVisible()
  await expect(progress).toHaveAttribute('aria-label', 'Betöltés...')
  release()
  await expect(page.getByTestId('cash-flow-menu')).toBeVisible()
  await expect(progress).toHaveCount(0)
})

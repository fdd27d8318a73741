import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startStation, STUDIO } from './startup-station'

const OWNERSHIP = 'Ez a funkció nem érhető el, mert a nyitott kassza nem hozzád tartozik.'
const ACCOUNT = { recepcio: 'a-1', menedzser: 'a-2' } as const

async function openSession(standin: Standin, owner: keyof typeof ACCOUNT) {
  await standin.control('POST', 'records', {
    collection: 'cashier-sessions',
    records: [{ id: 'cs-open', studioId: STUDIO.id, startedBy: { userId: ACCOUNT[owner] } }],
  })
}

const rows = (page: Page) => page.getByTestId('data-table-row')
const writes = async (standin: Standin) =>
  (await standin.requests()).filter(
    (r) => r.method !== 'GET' && r.path.startsWith('/product-stocks'),
  )

async function openStockList(page: Page, standin: Standin) {
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, '/stock/products-stock-taking')
  await expect(rows(page).first()).toBeVisible()
}

async function openDetails(page: Page, product: string) {
  await rows(page).filter({ hasText: product }).click()
  const details = page.getByRole('dialog')
  await expect(details.getByTestId('stock-details')).toBeVisible()
  return details
}

test.use({ timezoneId: 'Europe/Budapest' })

test.beforeEach(async ({ page, useStandin }) => {
  test.setTimeout(60000)
  await useStandin(page)
})

test('the list shows the chosen studio’s stock, and a stock-in is booked once and shown', async ({
  page,
  standin,
}) => {
  await openSession(standin, 'menedzser')
  await openStockList(page, standin)
  const stockAsk = (await standin.requests()).filter(
    (r) => r.method === 'GET' && r.path === '/product-stocks',
  )
  expect(stockAsk.at(-1)!.query).toMatchObject({ studioId: STUDIO.id })
  await expect(rows(page).filter({ hasText: 'Napozókrém 200 ml' })).toContainText('12 / 2 / 10')
  const details = await openDetails(page, 'Napozókrém 200 ml')
  await details.getByRole('button', { name: 'Beszerzés' }).click()
  const dialog = page.getByTestId('stock-amount')
  await dialog.getByTestId('stock-amount-input').pressSequentially('3')
  await expect(dialog.getByTestId('stock-amount-preview')).toHaveText('15')
  await page.getByTestId('stock-amount-submit').dblclick()
  await expect(page.getByTestId('stock-amount')).toHaveCount(0)
  await expect(details.getByTestId('stock-details')).toContainText('15 / 2 / 10')
  expect((await writes(standin)).map((r) => [r.path, r.body])).toEqual([
    ['/product-stocks/ps-1/stock-in', { amount: 3 }],
  ])
  await details.getByRole('button', { name: 'Keresés más üzletekben' }).click()
  const search = page.getByTestId('stock-search')
  await expect(search).toContainText('Központi raktár')
  await expect(search).toContainText('Viszonteladói raktár')
  await expect(search).not.toContainText('INTERNAL_')
})

test('another user’s open session disables the four writes with the reason, and a forced one sends nothing', async ({
  page,
  standin,
}) => {
  await openSession(standin, 'recepcio')
  await openStockList(page, standin)
  const mass = page.getByTestId('stock-mass-upload')
  await expect(mass).toBeDisabled()
  await mass.locator('..').focus()
  await expect(page.getByRole('tooltip')).toContainText(OWNERSHIP)

  const details = await openDetails(page, 'Napozókrém 200 ml')
  for (const name of ['Szerkesztés', 'Beszerzés', 'Korrekció'])
    await expect(details.getByRole('button', { name, exact: true })).toBeDisabled()
  for (const name of ['Előzmények', 'Keresés más üzletekben'])
    await expect(details.getByRole('button', { name })).toBeEnabled()
  await details.getByRole('button', { name: 'Korrekció' }).locator('..').focus()
  await expect(page.getByRole('tooltip')).toContainText(OWNERSHIP)

  // Forced past the disabled action, the dialog's own button refuses as well.
  const correction = details.getByRole('button', { name: 'Korrekció' })
  await correction.evaluate((b) => b.removeAttribute('disabled'))
  await correction.click({ force: true })
  await page.getByTestId('stock-amount-input').pressSequentially('-2')
  const submit = page.getByTestId('stock-amount-submit')
  await expect(submit).toBeDisabled()
  await submit.evaluate((b) => b.removeAttribute('disabled'))
  await submit.click({ force: true })
  expect(await writes(standin)).toEqual([])
})

test('the purchase identifier is looked up as typed, and emptied shows the hint again', async ({
  page,
  standin,
}) => {
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, '/stock/products-stock-taking/order')
  await expect(page.getByText('Adj meg egy egyedi vásárlás azonosítót')).toBeVisible()
  await page.getByTestId('stock-order-id').fill('X1')
  await expect(page.getByText('Nincs megjeleníthető eredmény.')).toBeVisible()
  const asked = (await standin.requests()).filter(
    (r) => r.path === '/product-stocks/admin/order-id-history',
  )
  expect(asked.map((r) => r.query.orderId)).toEqual(['X1'])
  await page.getByTestId('stock-order-id').fill('R-2026-001')
  await expect(rows(page)).toHaveCount(1)
  await expect(rows(page)).toContainText('5990000000011')
  await page.getByTestId('stock-order-id').fill('')
  await expect(page.getByText('Adj meg egy egyedi vásárlás azonosítót')).toBeVisible()
})

test('the bulk stock-in sends the newest pick first and refuses amounts that are no whole number', async ({
  page,
  standin,
}) => {
  await openSession(standin, 'menedzser')
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, '/stock/products-stock-taking/mass')
  const pick = async (name: string) => {
    await page.getByTestId('lookup-productId').getByRole('combobox').click()
    await page.getByRole('option', { name }).click()
  }
  await pick('Napozókrém 200 ml')
  await expect(page.getByTestId('stock-mass-entry')).toHaveCount(1)
  await pick('Szemvédő')
  await expect(page.getByTestId('stock-mass-entry')).toHaveCount(2)
  await pick('Szemvédő')
  await expect(page.getByTestId('toast').getByText('Duplikált termék')).toBeVisible()
  const entries = page.getByTestId('stock-mass-entry')
  await expect(entries.first()).toContainText('Szemvédő')
  await entries.nth(1).getByTestId('stock-mass-amount').fill('-5')
  await expect(entries.nth(1).getByTestId('stock-mass-invalid')).toBeVisible()
  await expect(page.getByTestId('stock-mass-send')).toBeDisabled()
  await entries.nth(1).getByTestId('stock-mass-amount').fill('5')
  await expect(entries.nth(1).getByTestId('stock-mass-preview')).toHaveText(
    '12 elérhető, 17 lesz elérhető',
  )
  await page.getByTestId('stock-mass-send').click()
  await expect(page.getByTestId('stock-mass-empty')).toBeVisible()
  expect((await writes(standin)).map((r) => r.body)).toEqual([
    {
      items: [
        { productId: 'p-2', amount: 0 },
        { productId: 'p-1', amount: 5 },
      ],
    },
  ])
})

test('an open stock taking is shown and blocks a new one; none open lets one start once', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'answer', {
    method: 'GET',
    path: '/my/product-stock-takings/count',
    body: { count: 1 },
    times: 1,
  })
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, '/stock-takings')
  await expect(page.getByTestId('stock-taking-open')).toContainText('Nyitott leltárad van')
  await expect(page.getByRole('button', { name: 'Új leltár' })).toBeDisabled()
  await expect(rows(page).first()).toBeVisible()

  await standin.control('POST', 'answer', {
    method: 'GET',
    path: '/my/product-stock-takings/count',
    body: { count: 0 },
    times: 1,
  })
  await goToRoute(page, '/stock')
  await expect(page.getByTestId('stock-menu')).toBeVisible()
  await goToRoute(page, '/stock-takings')
  await expect(page.getByTestId('stock-taking-open')).toHaveCount(0)
  await page.getByRole('button', { name: 'Új leltár' }).click()
  await page.locator('[data-type="full"]').dblclick()
  await expect(page.getByTestId('stock-taking-types')).toHaveCount(0)
  const starts = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/my/product-stock-takings',
  )
  expect(starts.map((r) => r.body)).toEqual([{ type: 'full' }])
  await expect(page.getByRole('button', { name: 'Új leltár' })).toBeDisabled()
  await expect(rows(page).first()).toContainText('Teljes leltár')
})

test('the category settings offer only stock-taking categories once each and save the frequency', async ({
  page,
  standin,
}) => {
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, '/settings/product-category-stock-taking-settings')
  await expect(page.getByTestId('stock-settings-category')).toHaveText(['Krémek leltára'])
  await expect(page.getByTestId('stock-settings-quick')).toHaveValue('2')
  await page.getByTestId('stock-settings-pick').click()
  await expect(page.getByRole('option')).toHaveText(['Krémek leltára', 'Italok leltára'])
  await page.getByRole('option', { name: 'Krémek leltára' }).click()
  await page.getByTestId('stock-settings-add').click()
  await expect(page.getByTestId('stock-settings-category')).toHaveCount(1)
  await page.getByTestId('stock-settings-pick').click()
  await page.getByRole('option', { name: 'Italok leltára' }).click()
  await page.getByTestId('stock-settings-add').click()
  await page.getByTestId('stock-settings-frequency').click()
  await page.getByRole('option', { name: 'Műszakonként kétszer' }).click()
  await page.getByTestId('stock-settings-save').click()
  await expect(page.getByTestId('toast').getByText('Sikeres rögzítés')).toBeVisible()
  const saves = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/product-stock-takings/config',
  )
  expect(saves.map((r) => r.body)).toEqual([
    { frequency: 2, quickCategories: 2, categoryIds: ['cat-st-1', 'cat-st-2'] },
  ])
})

test('settings that did not load say so and cannot be saved', async ({ page, standin }) => {
  await standin.control('POST', 'fail', {
    method: 'GET',
    path: '/product-stock-takings/config',
    status: 500,
  })
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, '/settings/product-category-stock-taking-settings')
  await expect(page.getByTestId('stock-settings-failed')).toBeVisible()
  await expect(page.getByTestId('stock-settings-save')).toBeDisabled()
})

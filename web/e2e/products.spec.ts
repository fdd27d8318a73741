import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'

const LIST = '/root/products/list'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })

const rows = (page: Page) => page.getByTestId('data-table-row')
const details = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('product-details') })
const row = (page: Page, field: string) =>
  details(page).locator(`[data-property="${field}"] [data-testid="content-manager-value"]`)
const listReads = async (standin: Standin, path = '/products') =>
  (await standin.requests()).filter((r) => r.method === 'GET' && r.path === path)
const writes = async (standin: Standin) =>
  (await standin.requests())
    .filter((r) => r.method !== 'GET')
    .map((r) => `${r.method} ${r.path}`)
    .filter((r) => /\/(products|media)\b/.test(r))

async function openScreen(page: Page, standin: Standin, path: string) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, path)
}

async function openProduct(page: Page, standin: Standin, name: string) {
  await openScreen(page, standin, LIST)
  await rows(page).filter({ hasText: name }).click()
  await expect(row(page, 'name')).toHaveText(name)
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('the list asks uncategorized=false, lists the products and filters by a chosen category', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, LIST)
  for (const name of ['Napozókrém 200 ml', 'Szemvédő', 'Ásványvíz 0,5 l', 'Fehérjeszelet'])
    await expect(rows(page).filter({ hasText: name })).toHaveCount(1)
  const [first] = await listReads(standin)
  expect(first!.query).toMatchObject({ page: '1', limit: '20', uncategorized: 'false' })
  expect(first!.query.categoryId).toBeUndefined()
  // The category's parent goes before it.
  await expect(rows(page).filter({ hasText: 'Napozókrém 200 ml' })).toContainText(
    'Napozószerek > Napkrémek',
  )

  await page.getByTestId('data-table-filter').click()
  await page.getByTestId('lookup-categoryId').getByRole('combobox').click()
  await page.getByRole('option', { name: 'Napkrémek' }).click()
  await expect(rows(page)).toHaveCount(1)
  await expect(rows(page)).toContainText('Napozókrém 200 ml')
  const last = (await listReads(standin)).at(-1)!
  expect(last.query).toMatchObject({ categoryId: 'cat-2', uncategorized: 'false' })
})

test('a plan price with a discount shows the discount in red', async ({ page, standin }) => {
  await standin.control('POST', 'records', {
    collection: 'product-pricing-plans',
    records: [{ id: 'p1', name: 'VIP', currencyCode: 'HUF', mode: 'gross' }],
  })
  await standin.control('POST', 'records', {
    collection: 'products',
    records: [
      {
        id: 'pr-x',
        name: 'Akciós krém',
        defaultPrice: 1200,
        prices: JSON.stringify([{ pricingPlanId: 'p1', price: 1000, discountPrice: 800 }]),
      },
    ],
  })
  await openScreen(page, standin, LIST)
  const line = rows(page)
    .filter({ hasText: 'Akciós krém' })
    .getByTestId('product-plan-price')
    .filter({ hasText: 'VIP' })
  await expect(line).toHaveText(/^VIP: 800\sFt$/)
  await expect(line).toHaveClass(/text-red-600/)
  // The plans are read once, with the list's limit.
  expect((await listReads(standin, '/product-pricing-plans')).map((r) => r.query.limit)).toEqual([
    '100',
  ])
})

test('a product without weight, purchase price or commission shows "–" there', async ({
  page,
  standin,
}) => {
  await openProduct(page, standin, 'Szemvédő')
  for (const field of ['weight', 'purchasePrice', 'commissionPercentage', 'category.name'])
    await expect(row(page, field)).toHaveText('–')
})

test('an image upload stores the file, then points the product at it', async ({
  page,
  standin,
}) => {
  await openProduct(page, standin, 'Szemvédő')
  await details(page).getByRole('button', { name: 'Kép' }).click()
  await page.getByTestId('avatar-modal-file').setInputFiles({
    name: 'kep.png',
    mimeType: 'image/png',
    buffer: Buffer.from('89504e47', 'hex'),
  })
  await expect(page.getByTestId('avatar-modal')).toHaveCount(0)
  await expect.poll(() => writes(standin)).toEqual(['PUT /media', 'POST /products/p-2/media'])
  const [attach] = (await standin.requests()).filter((r) => r.path === '/products/p-2/media')
  expect(attach!.body).toMatchObject({ mediaId: expect.any(String) })
  // The details read the product again once the image dialog is closed.
  await expect
    .poll(async () => (await listReads(standin, '/products/p-2')).length)
    .toBeGreaterThan(1)
})

test('delete sends DELETE and closes the details', async ({ page, standin }) => {
  await openProduct(page, standin, 'Fehérjeszelet')
  await details(page).getByRole('button', { name: 'Törlés' }).click()
  await page.getByTestId('delete-action-confirm').click()
  await expect(page.getByRole('dialog')).toHaveCount(0)
  expect(await writes(standin)).toEqual(['DELETE /products/p-4'])
  await expect(rows(page).filter({ hasText: 'Fehérjeszelet' })).toHaveCount(0)
})

test('a pricing load answered 500 says so and offers no save', async ({ page, standin }) => {
  await openProduct(page, standin, 'Szemvédő')
  await standin.control('POST', 'fail', { method: 'GET', path: '/products/p-2', status: 500 })
  await details(page).getByRole('button', { name: 'Árazás' }).click()
  const pricing = page.getByTestId('product-pricing')
  await expect(pricing.getByTestId('product-pricing-failed')).toHaveText(
    'Az adatok betöltése sikertelen, ezért nem menthetők. Zárd be az ablakot, és nyisd meg újra.',
  )
  await expect(page.getByTestId('product-pricing-save')).toHaveCount(0)
  expect(await writes(standin)).toEqual([])
})

test('the pricing dialog carries a base change over and saves one entry per plan', async ({
  page,
  standin,
}) => {
  await openProduct(page, standin, 'Szemvédő')
  await details(page).getByRole('button', { name: 'Árazás' }).click()
  const plans = page.getByTestId('product-pricing-plan')
  await expect(plans).toHaveCount(2)
  await expect(plans.first()).toContainText('VIP (HUF) (bruttó)')
  await page.locator('#product-pricing-defaultPrice').fill('690')
  await page.getByTestId('product-pricing-follow').click()
  await expect(plans.first().getByTestId('plan-price')).toHaveValue('690')
  await expect(plans.first().getByTestId('price-change')).toHaveAttribute('data-change', 'up')
  await page.getByTestId('product-pricing-save').click()
  await expect(page.getByTestId('product-pricing')).toHaveCount(0)
  const [save] = (await standin.requests()).filter((r) => r.path === '/products/p-2/prices')
  expect(save!.body).toEqual({
    defaultPrice: 690,
    discountPrice: 0,
    prices: [
      { pricingPlanId: 'pp-1', price: 690, discountPrice: 490 },
      { pricingPlanId: 'pp-2', price: 100, discountPrice: 0 },
    ],
  })
})

test('a net plan shows a yellow "nettó", a gross one a blue "bruttó"', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/products-pricing-plans')
  const net = rows(page).filter({ hasText: 'Viszonteladói' })
  await expect(net.locator('[data-color="yellow"]')).toHaveText('nettó')
  await expect(net).toContainText('-')
  await expect(rows(page).filter({ hasText: 'VIP' }).locator('[data-color="blue"]')).toHaveText(
    'bruttó',
  )
})

test('a packaging row click does nothing; its pencil opens the form', async ({ page, standin }) => {
  await openScreen(page, standin, '/root/products-packaging')
  const packaging = rows(page).filter({ hasText: '200 ml' })
  await packaging.locator('td').first().click()
  await expect(page.getByRole('dialog')).toHaveCount(0)
  await packaging.getByTestId('packaging-edit').click()
  await expect(page.getByRole('dialog')).toContainText('Termék kiszerelés kezelése')
  await expect((await listReads(standin, '/product-packaging/pk-1')).map((r) => r.path)).toEqual([
    '/product-packaging/pk-1',
  ])
})

test('the products menu shows its six tiles in order and opens the list', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/products')
  await expect(page.getByTestId('sub-menu-tile')).toHaveText([
    /^Rendelések/,
    /^Szállítólevelek/,
    /^Termékek kezelése/,
    /^Cikkcsoportok kezelése/,
    /^Árkategóriák kezelése/,
    /^Termék kiszerelések/,
  ])
  await page.getByTestId('sub-menu-tile').nth(2).click()
  await expect(page).toHaveURL(/\/root\/products\/list$/)
  await expect(rows(page).first()).toBeVisible()
})

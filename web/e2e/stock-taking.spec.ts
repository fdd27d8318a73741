import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startStation } from './startup-station'
import { expectAccessible } from './support/accessibility'

const P = '/my/product-stock-takings'

/** What the screen asked of the stock taking `id`, as "METHOD path". */
async function asked(standin: Standin, id: string) {
  return (await standin.requests())
    .filter((r) => r.path === `${P}/${id}` || r.path.startsWith(`${P}/${id}/`))
    .map((r) => `${r.method} ${r.path}`)
}
async function posts(standin: Standin, path: string) {
  return (await standin.requests()).filter((r) => r.method === 'POST' && r.path === path)
}

const productLines = (page: Page) => page.getByTestId('stock-product-line')
const categoryLines = (page: Page) => page.getByTestId('stock-category-line')

async function openTaking(page: Page, standin: Standin, id: string) {
  await startStation(page, standin, 'recepcio')
  await standin.control('DELETE', 'requests')
  await goToRoute(page, `/stock/takings/${id}`)
  await expect(page.getByTestId('stock-taking-detail')).toBeVisible()
}

test.use({ timezoneId: 'Europe/Budapest' })

test.beforeEach(async ({ page, useStandin }) => {
  test.setTimeout(60000)
  await useStandin(page)
})

test('opening loads the taking and its lines at once and posts nothing; one edit posts every line', async ({
  page,
  standin,
}) => {
  await page.clock.install()
  await openTaking(page, standin, 'st1')
  await expect(page.getByTestId('page-header')).toContainText('Teljes leltár')
  await expect(page.getByTestId('page-header')).toContainText('Üzlet nézet')
  await expect(page.getByTestId('stock-info')).toContainText('Béla Nagy')
  await expect(productLines(page)).toHaveCount(2)
  await expect(productLines(page).nth(1).getByTestId('stock-range')).toHaveText('0 – 1 db')
  await expect(productLines(page).nth(0)).toContainText('-') // no barcodes
  // Any timer the load could have armed has run out by now.
  await page.clock.runFor(2000)
  expect((await asked(standin, 'st1')).sort()).toEqual(
    [`GET ${P}/st1`, `GET ${P}/st1/categories`, `GET ${P}/st1/products`].sort(),
  )

  await page.clock.pauseAt(Date.now() + 60_000)
  await productLines(page).nth(0).getByTestId('stock-count').fill('5')
  await page.clock.runFor(500)
  await expect.poll(async () => (await posts(standin, `${P}/st1/products`)).length).toBe(1)
  const [save] = await posts(standin, `${P}/st1/products`)
  expect(save!.body).toEqual({
    products: [
      { id: 'stp-1', count: 5, checked: false },
      { id: 'stp-2', count: 1, checked: false },
    ],
  })
  expect(await posts(standin, `${P}/st1/categories`)).toHaveLength(0)
})

test('a scanned code typed on the Hungarian layout finds the single product and adds it', async ({
  page,
  standin,
}) => {
  await openTaking(page, standin, 'st1')
  await page.getByTestId('stock-search-input').fill('5999ö12345678')
  await expect(productLines(page)).toHaveCount(3)
  await expect(productLines(page).nth(2)).toContainText('Bronzosító krém 150 ml')
  await expect(page.getByTestId('stock-search-input')).toHaveValue('')
  const searches = (await standin.requests()).filter(
    (r) => r.method === 'GET' && r.path === '/products',
  )
  expect(searches.map((r) => r.query.query)).toEqual(['5999012345678'])
  expect((await posts(standin, `${P}/st1/products/add`)).map((r) => r.body)).toEqual([
    { productId: 'p-st-1' },
  ])

  // The same code again is the back end's refusal of a duplicate.
  await page.getByTestId('stock-search-input').fill('5999012345678')
  await expect(page.getByTestId('stock-search-message')).toHaveText(
    'A termék már hozzá van adva a leltárhoz.',
  )
})

test('the closing simulation shows the corrections and their net value; finalising posts', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'answer', {
    method: 'POST',
    path: `${P}/st1/validate`,
    status: 201,
    body: {
      nextStatus: 'done',
      newProducts: [],
      corrections: [
        { productId: 'p-st-3', productName: 'Napszemüveg', difference: -1, subtotal: -3000 },
        { productId: 'p-st-1', productName: 'Bronzosító krém', difference: 1, subtotal: 1500 },
      ],
    },
  })
  await openTaking(page, standin, 'st1')
  const finalize = page.getByTestId('stock-finalize')
  await expect(finalize).toBeDisabled()
  for (const tick of await page.getByTestId('stock-tick').all()) await tick.click()
  await expect(page.getByTestId('stock-tick').first()).toHaveText('Újraszámolom')
  await finalize.click()
  const dialog = page.getByTestId('stock-taking-simulation')
  await expect(dialog.getByTestId('simulation-status')).toHaveText('Lezárható')
  await expect(dialog).toContainText('A leltár lezárható. Ha szeretnéd, innen véglegesítheted.')
  await expect(dialog).toContainText('1 db hiány')
  await expect(dialog).toContainText('1 db többlet')
  await expect(dialog).toContainText('Nettó eltérési érték:')
  await expect(dialog.getByTestId('simulation-net')).toHaveText(/^[-−]1\s?500\s?Ft$/)
  await expect(dialog.getByTestId('simulation-deficit')).toHaveText(/^[-−]3\s?000\s?Ft$/)
  await expect(dialog.getByTestId('simulation-surplus')).toHaveText(/^1\s?500\s?Ft$/)
  // The shortfall in red and the surplus in green both read on the dialog in either mode.
  await expectAccessible(page, 'stock-taking simulation with a shortfall and a surplus')
  await page.getByTestId('simulation-finalize').click()
  await expect(page.getByTestId('stock-taking-simulation')).toHaveCount(0)
  expect(await posts(standin, `${P}/st1/finalize`)).toHaveLength(1)
  // The ticks were saved before the simulation ran.
  const saves = await posts(standin, `${P}/st1/products`)
  expect(saves.at(-1)!.body).toEqual({
    products: [
      { id: 'stp-1', count: 3, checked: true },
      { id: 'stp-2', count: 1, checked: true },
    ],
  })
  // Reloaded closed: the lines without a difference are gone, and so are the actions to count.
  await expect(page.getByTestId('stock-revert')).toBeVisible()
  await expect(page.getByText('Nincs eltérés a megszámolt termékek között.')).toBeVisible()
})

test('a category line with a difference cannot be ticked', async ({ page, standin }) => {
  await openTaking(page, standin, 'st2')
  await expect(page.getByTestId('page-header')).toContainText('Cikkcsoport leltár')
  await expect(categoryLines(page)).toHaveCount(2)
  await expect(categoryLines(page).nth(1)).toContainText('Kiegészítők (szülő: Termékek)')
  await expect(categoryLines(page).nth(1).getByTestId('stock-range')).toHaveText('4 - 4 db')
  await expect(categoryLines(page).nth(0).getByTestId('stock-tick')).toBeEnabled()
  await expect(categoryLines(page).nth(1).getByTestId('stock-tick')).toBeDisabled()
  await expect(page.getByTestId('stock-delete')).toHaveCount(0) // not deleteable
})

test('a failed save says so, and the next edit saves the whole list again', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'fail', {
    method: 'POST',
    path: `${P}/st1/products`,
    status: 500,
    times: 1,
  })
  await openTaking(page, standin, 'st1')
  const count = productLines(page).nth(1).getByTestId('stock-count')
  await count.fill('0')
  await expect(page.getByTestId('stock-save-failed')).toBeVisible()
  await count.fill('1')
  await expect.poll(async () => (await posts(standin, `${P}/st1/products`)).length).toBe(2)
  await expect(page.getByTestId('stock-save-failed')).toHaveCount(0)
  const last = (await posts(standin, `${P}/st1/products`)).at(-1)!
  expect(last.body).toEqual({
    products: [
      { id: 'stp-1', count: 3, checked: false },
      { id: 'stp-2', count: 1, checked: false },
    ],
  })
})

test('the list of stock takings shows studio and deficit and opens one', async ({
  page,
  standin,
}) => {
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/product-stock-takings')
  const list = page.getByTestId('product-stock-taking-list')
  await expect(list.getByTestId('data-table-row')).toHaveCount(3)
  await expect(list.locator('th').first()).toHaveText('Létrehozva')
  const closed = list.getByTestId('data-table-row').filter({ hasText: 'kész' })
  await expect(closed).toContainText('#Belváros')
  await expect(closed).toContainText('2 db')
  await closed.click()
  await expect(page).toHaveURL(/\/stock\/takings\/st3$/)
  await expect(page.getByTestId('page-header')).toContainText('Gyors leltár')
  await expect(productLines(page)).toHaveCount(1) // only the line with a difference
  await expect(productLines(page)).toContainText('1 db hiány')
})

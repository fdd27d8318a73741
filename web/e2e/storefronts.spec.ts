import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })

const rows = (page: Page) => page.getByTestId('data-table-row')
const details = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('storefront-details') })
const detailRow = (page: Page, field: string) =>
  details(page).locator(`[data-property="${field}"] [data-testid="content-manager-value"]`)
const content = (page: Page, segment: string) =>
  page.getByRole('dialog').filter({ has: page.getByTestId(`storefront-content-${segment}`) })
const writes = async (standin: Standin) =>
  (await standin.requests())
    .filter((r) => r.method !== 'GET' && /^\/(storefronts|media)\b/.test(r.path))
    .map((r) => `${r.method} ${r.path}`)

async function records(standin: Standin, collection: string, list: unknown[]) {
  await standin.control('POST', 'records', { collection, records: list })
}

async function openList(page: Page, standin: Standin) {
  await records(standin, 'storefronts', [
    { id: 'S', name: 'Próbabolt', description: null, pricingPlanId: null },
    {
      id: 'T',
      name: 'Viszonteladói bolt',
      description: '<p>Csak <b>cégeknek</b></p>',
      pricingPlanId: 'pp-1',
      resellerPricingPlanId: 'pp-2',
    },
  ])
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, '/settings/storefronts')
  await expect(page.getByTestId('storefront-list')).toBeVisible({ timeout: 20000 })
}

/** Opens storefront S and the content list behind the details' button `label`. */
async function openContent(page: Page, standin: Standin, label: string, segment: string) {
  await openList(page, standin)
  await rows(page).filter({ hasText: 'Próbabolt' }).click()
  await details(page).getByRole('button', { name: label, exact: true }).click()
  await expect(content(page, segment)).toBeVisible()
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('a storefront without plans lists "-" and shows "–" in the details', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  const plain = rows(page).filter({ hasText: 'Próbabolt' })
  await expect(plain.locator('td')).toHaveText(['Próbabolt', '-', '-', '-', ''])
  const planned = rows(page).filter({ hasText: 'Viszonteladói bolt' })
  await expect(planned).toContainText('VIP')
  await expect(planned).toContainText('Viszonteladói')
  // Stored markup is shown as text formatting, never as raw tags.
  await expect(planned.locator('b')).toHaveText('cégeknek')

  await plain.click()
  for (const field of ['description', 'pricingPlan.name', 'resellerPricingPlan.name'])
    await expect(detailRow(page, field)).toHaveText('–')
})

test('five highlighted categories hold back a new one until one is deleted', async ({
  page,
  standin,
}) => {
  await records(
    standin,
    'storefront-highlighted-categories',
    [1, 2, 3, 4, 5].map((n) => ({
      id: `hc-${n}`,
      storefrontId: 'S',
      categoryId: 'cat-1',
      order: n,
    })),
  )
  await openContent(page, standin, 'Kiemelt kategóriák', 'highlighted-categories')
  const list = content(page, 'highlighted-categories')
  await expect(list.getByTestId('storefront-content-warning')).toContainText(
    'Maximum 5 kategória hozzáadása lehetséges',
  )
  await expect(list.getByTestId('data-table-row')).toHaveCount(5)
  await expect(list.getByTestId('storefront-content-create')).toBeDisabled()

  await list.getByTestId('storefront-content-delete').first().click()
  await expect(page.getByTestId('delete-action-modal')).toContainText(
    'Biztosan elvégzed a műveletet?',
  )
  await page.getByTestId('delete-action-confirm').click()
  await expect(list.getByTestId('data-table-row')).toHaveCount(4)
  await expect(list.getByTestId('storefront-content-create')).toBeEnabled()
  expect(await writes(standin)).toEqual(['DELETE /storefronts/S/highlighted-categories/hc-1'])
})

test('three highlighted campaigns show the warning and hold back a new one', async ({
  page,
  standin,
}) => {
  await records(standin, 'campaigns', [{ id: 'cp-1', name: 'Nyár', onlyResellers: true }])
  await records(
    standin,
    'storefront-highlighted-campaigns',
    [1, 2, 3].map((n) => ({ id: `hk-${n}`, storefrontId: 'S', campaignId: 'cp-1', order: n })),
  )
  await openContent(page, standin, 'Kiemelt kampányok', 'highlighted-campaigns')
  const list = content(page, 'highlighted-campaigns')
  await expect(list.getByTestId('storefront-content-warning')).toContainText(
    'Maximum 3 kampány hozzáadása lehetséges',
  )
  await expect(list.getByTestId('data-table-row')).toHaveCount(3)
  await expect(list.getByTestId('data-table-row').first()).toContainText('Nyár')
  await expect(list.getByTestId('storefront-content-create')).toBeDisabled()
})

test('a new trending product is posted to the list address with "create" and the storefront', async ({
  page,
  standin,
}) => {
  await openContent(page, standin, 'Kiemelt termékek', 'trending-products')
  const list = content(page, 'trending-products')
  await list.getByTestId('storefront-content-create').click()
  const form = page.getByTestId('modal-form')
  await form.getByTestId('lookup-productId').getByRole('combobox').click()
  await page.getByRole('option', { name: 'Szemvédő' }).click()
  await form.getByRole('spinbutton').fill('2')
  await page.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(form).toHaveCount(0)
  const [sent] = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path.startsWith('/storefronts/S/trending-products'),
  )
  expect(sent!.path).toBe('/storefronts/S/trending-products/')
  expect(sent!.body).toMatchObject({ id: 'create', storefrontId: 'S', productId: 'p-2', order: 2 })
  await expect(list.getByTestId('data-table-row')).toContainText(['Szemvédő'])
})

test("a banner's two pictures reach that banner's own addresses", async ({ page, standin }) => {
  await records(standin, 'storefront-banners', [
    { id: 'b-1', storefrontId: 'S', title: 'Első', language: 'hu', order: 1 },
    { id: 'b-2', storefrontId: 'S', title: 'Második', language: 'en', order: 2 },
  ])
  await openContent(page, standin, 'Bannerek', 'banners')
  const second = content(page, 'banners').getByTestId('data-table-row').filter({
    hasText: 'Második',
  })
  // Without pictures both thumbnails are the placeholder.
  await expect(second.locator('img[src="/no_image.png"]')).toHaveCount(2)
  const png = { name: 'kep.png', mimeType: 'image/png', buffer: Buffer.from('89504e47', 'hex') }
  for (const button of ['background', 'media']) {
    await second.getByTestId(`storefront-content-${button}`).click()
    await page.getByTestId('avatar-modal-file').setInputFiles(png)
    await expect(page.getByTestId('avatar-modal')).toHaveCount(0)
  }
  await expect
    .poll(() => writes(standin))
    .toEqual([
      'PUT /media',
      'POST /storefronts/S/banners/b-2/background',
      'PUT /media',
      'POST /storefronts/S/banners/b-2/media',
    ])
  await expect(second.locator('img[src="/no_image.png"]')).toHaveCount(0)
})

test('a text box opens for editing with its stored values and is saved at its own address', async ({
  page,
  standin,
}) => {
  await records(standin, 'storefront-features', [
    { id: 'f-1', storefrontId: 'S', name: 'Nyitvatartás', language: 'hu', order: 1 },
  ])
  await openContent(page, standin, 'Szövegdobozok', 'features')
  const list = content(page, 'features')
  await expect(list.getByTestId('data-table-row')).toContainText(['Magyar'])
  await list.getByTestId('storefront-content-edit').click()
  const form = page.getByTestId('modal-form')
  const name = form.getByRole('textbox', { name: /^Név/ })
  await expect(name).toHaveValue('Nyitvatartás')
  await name.fill('Nyitvatartás ünnepnapokon')
  await page.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(form).toHaveCount(0)
  const [sent] = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path.startsWith('/storefronts/S/features'),
  )
  expect(sent!.path).toBe('/storefronts/S/features/f-1')
  expect(sent!.body).toMatchObject({ id: 'f-1', storefrontId: 'S', language: 'hu', order: 1 })
  await expect(list.getByTestId('data-table-row')).toContainText(['Nyitvatartás ünnepnapokon'])
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })

const rows = (page: Page) => page.getByTestId('data-table-row')
const value = (page: Page, scope: string, field: string) =>
  page
    .getByTestId(scope)
    .locator(`[data-property="${field}"] [data-testid="content-manager-value"]`)
const requestsTo = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.path === path)

async function openScreen(page: Page, standin: Standin, path: string) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, path)
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('barcodes are kept until the save sends the whole list; each shows its own image', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/products/list')
  await rows(page).filter({ hasText: 'Fehérjeszelet' }).click()
  await page.getByRole('button', { name: 'Termék vonalkódok beállítása' }).click()
  const dialog = page.getByTestId('product-barcodes')
  const field = page.getByTestId('product-barcode-field')
  await expect(field).toBeFocused()
  await expect(page.getByTestId('product-barcode')).toHaveText('5990000000042')
  await page.getByTestId('product-barcode-remove').click()
  await expect(dialog.getByText('Nincs vonalkód hozzáadva.')).toBeVisible()

  await field.fill('5991234567890')
  await field.press('Enter')
  await field.fill('5991234567890')
  await field.press('Enter')
  await expect(page.getByTestId('product-barcode-refused')).toHaveText(
    'Ez a vonalkód már hozzá van rendelve ehhez a termékhez.',
  )
  await field.fill('   ')
  await field.press('Enter')
  await expect(page.getByTestId('product-barcode')).toHaveCount(1)
  const image = page.getByTestId('product-barcode').locator('img')
  await expect(image).toHaveAttribute('src', /type=ean13/)
  expect(await requestsTo(standin, '/products/p-4/barcodes')).toEqual([])

  await page.getByTestId('product-barcodes-save').click()
  await expect(dialog).toHaveCount(0)
  const [save] = await requestsTo(standin, '/products/p-4/barcodes')
  expect(save!.body).toEqual({ barcodes: ['5991234567890'] })

  // A code that is no EAN-13 is drawn as a QR code.
  await page.getByRole('button', { name: 'Termék vonalkódok beállítása' }).click()
  await field.fill('ABC')
  await field.press('Enter')
  await expect(
    page.getByTestId('product-barcode').filter({ hasText: 'ABC' }).locator('img'),
  ).toHaveAttribute('src', /type=qr/)
})

test('a category without commission shows 0% in the list and "–" in the details; unset switches read "Nem"', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'product-categories',
    records: [{ id: 'cat-x', name: 'Üres csoport' }],
  })
  await openScreen(page, standin, '/root/products-categories')
  const row = rows(page).filter({ hasText: 'Üres csoport' })
  await expect(row).toContainText('0%')
  await expect(row.locator('td').nth(1)).toHaveText('-')
  await expect(rows(page).filter({ hasText: 'Napkrémek' }).locator('[data-color]')).toHaveText(
    'Napozószerek',
  )

  await row.click()
  const scope = 'product-category-details'
  await expect(value(page, scope, 'name')).toHaveText('Üres csoport')
  for (const field of ['commissionPercentage', 'parent.name', 'description'])
    await expect(value(page, scope, field)).toHaveText('–')
  for (const field of ['excludePackagingFilter', 'stockTakingOnly', 'showInRecommendations'])
    await expect(value(page, scope, field)).toHaveText('Nem')
})

test('a category description holding a script shows only its safe formatting', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'product-categories',
    records: [
      {
        id: 'cat-h',
        name: 'Veszélyes',
        description:
          '<p><strong>Erős</strong> szöveg</p><script>window.__hit = 1</script><img src="x" onerror="window.__hit = 2">',
      },
    ],
  })
  await openScreen(page, standin, '/root/products-categories')
  await rows(page).filter({ hasText: 'Veszélyes' }).click()
  const description = value(page, 'product-category-details', 'description')
  await expect(description.locator('strong')).toHaveText('Erős')
  await expect(description.locator('script')).toHaveCount(0)
  await expect(description.locator('[onerror]')).toHaveCount(0)
  expect(await page.evaluate(() => (window as { __hit?: number }).__hit)).toBeUndefined()
})

test('a category image upload stores the file, then points the category at it', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/products-categories')
  await rows(page).filter({ hasText: 'Napkrémek' }).click()
  await page.getByRole('dialog').getByRole('button', { name: 'Kép' }).click()
  await page.getByTestId('avatar-modal-file').setInputFiles({
    name: 'kep.png',
    mimeType: 'image/png',
    buffer: Buffer.from('89504e47', 'hex'),
  })
  await expect(page.getByTestId('avatar-modal')).toHaveCount(0)
  await expect
    .poll(async () => (await requestsTo(standin, '/product-categories/cat-2/media')).length)
    .toBe(1)
})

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

const openProduct = async (page: Page, standin: Standin, name: string) => {
  await openScreen(page, standin, '/root/products/list')
  await rows(page).filter({ hasText: name }).click()
}
const details = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('product-details') })

test('the product details offer their actions in order, icons first', async ({ page, standin }) => {
  await openProduct(page, standin, 'Fehérjeszelet')
  const bar = details(page).getByRole('button')
  const names = await bar.evaluateAll((buttons) =>
    buttons.map((b) => b.getAttribute('aria-label') ?? b.textContent?.trim() ?? ''),
  )
  expect(names.filter((n) => n !== '' && n !== 'Bezárás')).toEqual([
    'Szerkesztés',
    'Termék vonalkódok beállítása',
    'Kép',
    'Ajánlott kapcsolódó termékek',
    'Variációk',
    'Vélemények',
    'Árazás',
    'Kategória',
    'Attribútumok',
    'Törlés',
  ])
})

test('a new variant posts to the variant list with id "create"; a cancelled delete sends nothing', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'product-variants',
    records: [{ id: 'v-1', productId: 'p-4', name: 'Csokis' }],
  })
  await openProduct(page, standin, 'Fehérjeszelet')
  await page.getByRole('button', { name: 'Variációk' }).click()
  const list = page.getByTestId('product-variants')
  await expect(list.getByTestId('data-table-row')).toHaveText(/Csokis/)

  await list.getByTestId('product-variant-delete').click()
  const confirm = page.getByRole('alertdialog')
  await expect(confirm).toContainText('Biztosan elvégzed a műveletet?')
  await confirm.getByRole('button', { name: 'Mégse' }).click()
  await expect(confirm).toHaveCount(0)
  await expect(list.getByTestId('data-table-row')).toHaveText(/Csokis/)
  expect((await standin.requests()).filter((r) => r.method === 'DELETE')).toEqual([])

  await list.getByTestId('product-variant-create').click()
  const form = page.getByTestId('modal-form')
  await form.getByLabel('Megnevezés').fill('Vaníliás')
  await form.press('Enter')
  await expect(list.getByTestId('data-table-row').filter({ hasText: 'Vaníliás' })).toHaveCount(1)
  const [made] = (await requestsTo(standin, '/products/p-4/variants/')).filter(
    (r) => r.method === 'POST',
  )
  expect(made!.body).toMatchObject({ name: 'Vaníliás', id: 'create', productId: 'p-4' })

  await list
    .getByTestId('data-table-row')
    .filter({ hasText: 'Csokis' })
    .getByTestId('product-variant-delete')
    .click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Rögzítés' }).click()
  await expect(list.getByTestId('data-table-row').filter({ hasText: 'Csokis' })).toHaveCount(0)
  expect((await requestsTo(standin, '/products/p-4/variants/v-1'))[0]!.method).toBe('DELETE')
})

test('attribute values: a choice of the listed values, free text otherwise, every value saved', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'category-attributes',
    records: [
      { id: 'at-1', productCategoryId: 'cat-2', name: 'Szín', values: 'piros,kék' },
      { id: 'at-2', productCategoryId: 'cat-2', name: 'Illat', description: '', values: '' },
      {
        id: 'at-3',
        productCategoryId: 'cat-2',
        name: 'Kiszerelés',
        description: '<p>A <strong>tubus</strong> mérete</p><img src="x" onerror="window.hit=1">',
        values: '',
      },
    ],
  })
  await standin.control('POST', 'records', {
    collection: 'product-attribute-values',
    records: [{ id: 'av-1', productId: 'p-1', attributeId: 'gone', value: 'régi' }],
  })
  await openProduct(page, standin, 'Napozókrém 200 ml')
  await page.getByRole('button', { name: 'Attribútumok' }).click()
  const dialog = page.getByTestId('product-attributes')
  const colour = dialog.locator('[data-attribute="at-1"]')
  await expect(colour).toContainText('Szín')
  await expect(colour).toContainText('-')
  // A description is stored formatted: shown as formatting, never as tags or live markup.
  const sized = dialog.locator('[data-attribute="at-3"]')
  await expect(sized.locator('strong')).toHaveText('tubus')
  await expect(sized).toContainText('A tubus mérete')
  await expect(sized).not.toContainText('<p>')
  await expect(sized.locator('img[onerror]')).toHaveCount(0)
  await colour.getByTestId('product-attribute-select').click()
  await expect(page.getByRole('option')).toHaveText(['piros', 'kék'])
  await page.getByRole('option', { name: 'kék' }).click()
  await dialog
    .locator('[data-attribute="at-2"]')
    .getByTestId('product-attribute-text')
    .fill('kókusz')

  await page.getByTestId('product-attributes-save').click()
  await expect(dialog).toHaveCount(0)
  const [save] = (await requestsTo(standin, '/products/p-1/attributes')).filter(
    (r) => r.method === 'POST',
  )
  expect(save!.body).toEqual({
    attributes: [
      { attributeId: 'gone', value: 'régi' },
      { attributeId: 'at-1', value: 'kék' },
      { attributeId: 'at-2', value: 'kókusz' },
    ],
  })
})

test('a product whose category has no attributes says so and saves an empty list; a failed save stays open', async ({
  page,
  standin,
}) => {
  await openProduct(page, standin, 'Fehérjeszelet')
  await page.getByRole('button', { name: 'Attribútumok' }).click()
  const dialog = page.getByTestId('product-attributes')
  await expect(dialog).toContainText('A termékhez még nincsenek hozzárendelve attribútumok.')

  await standin.control('POST', 'fail', {
    method: 'POST',
    path: '/products/p-4/attributes',
    status: 500,
    body: { statusCode: 500, message: 'Tárolási hiba' },
    times: 1,
  })
  await page.getByTestId('product-attributes-save').click()
  await expect(page.getByTestId('toast').filter({ hasText: 'Tárolási hiba' })).toBeVisible()
  await expect(dialog).toBeVisible()

  await page.getByTestId('product-attributes-save').click()
  await expect(dialog).toHaveCount(0)
  const saves = (await requestsTo(standin, '/products/p-4/attributes')).filter(
    (r) => r.method === 'POST',
  )
  expect(saves.at(-1)!.body).toEqual({ attributes: [] })
})

test('connections: the warning about random products, a new connection and its removal', async ({
  page,
  standin,
}) => {
  await openProduct(page, standin, 'Fehérjeszelet')
  await page.getByRole('button', { name: 'Ajánlott kapcsolódó termékek' }).click()
  const dialog = page.getByTestId('product-connections')
  await expect(dialog.getByTestId('product-connections-warning')).toContainText(
    'Ha nincsenek kapcsolódó termékek, akkor 3 véletlenszerű termék fog megjelenni kapcsolódó termékként a termék adatlapján.',
  )
  await expect(dialog.getByText('Nincs megjeleníthető eredmény.')).toBeVisible()

  await dialog.getByTestId('product-connection-create').click()
  const form = page.getByTestId('modal-form')
  await form.getByRole('combobox').click()
  await page.getByRole('option', { name: 'Szemvédő' }).click()
  await page.getByRole('button', { name: 'Rögzítés' }).click()
  const row = dialog.getByTestId('data-table-row')
  await expect(row).toContainText('Fehérjeszelet')
  await expect(row).toContainText('Szemvédő')
  const [made] = (await requestsTo(standin, '/products/p-4/connections')).filter(
    (r) => r.method === 'POST',
  )
  expect(made!.body).toMatchObject({ productId: 'p-2', id: 'p-4' })

  await row.getByTestId('product-connection-delete').click()
  await page.getByTestId('delete-action-confirm').click()
  await expect(dialog.getByText('Nincs megjeleníthető eredmény.')).toBeVisible()
})

test('reviews show their stars and are removed through the confirmation', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'product-reviews',
    records: [
      {
        id: 'rv-1',
        productId: 'p-4',
        createdAt: '2026-11-02T10:00:00.000Z',
        user: { firstName: 'Anna', lastName: 'Kiss' },
        review: 3,
        text: '<b>Finom</b>',
      },
    ],
  })
  await openProduct(page, standin, 'Fehérjeszelet')
  await page.getByRole('button', { name: 'Vélemények' }).click()
  const row = page.getByTestId('product-reviews').getByTestId('data-table-row')
  await expect(row).toContainText('Anna Kiss')
  // Three of the five stars lit.
  await expect(row.locator('[data-icon="star"]')).toHaveCount(5)
  await expect(row.locator('[data-icon="star"][data-color="yellow"]')).toHaveCount(3)
  // Customer text is shown as text.
  await expect(row).toContainText('<b>Finom</b>')
  await row.getByTestId('product-review-delete').click()
  await page.getByTestId('delete-action-confirm').click()
  await expect(page.getByTestId('product-reviews')).toContainText('Nincs megjeleníthető eredmény.')
  await expect(page.getByTestId('product-reviews').getByTestId('data-table-row')).toHaveCount(0)
  expect((await requestsTo(standin, '/products/p-4/reviews/rv-1'))[0]!.method).toBe('DELETE')
})

test('category attributes: values typed as a,b,c are sent as a list and shown as badges; review factors', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/products-categories')
  await rows(page).filter({ hasText: 'Napkrémek' }).click()
  await page.getByRole('dialog').getByRole('button', { name: 'Attribútumok' }).click()
  const list = page.getByTestId('product-category-attributes')
  await list.getByTestId('category-attribute-create').click()
  let form = page.getByTestId('modal-form')
  await form.getByLabel('Neve').fill('Méret')
  await form.getByLabel('Lehetséges értékek').fill('a,b,c')
  await page.getByRole('button', { name: 'Rögzítés' }).click()
  const row = list.getByTestId('data-table-row').filter({ hasText: 'Méret' })
  await expect(row.locator('[data-color]')).toHaveText(['a', 'b', 'c'])
  const [made] = (await requestsTo(standin, '/product-categories/cat-2/attributes')).filter(
    (r) => r.method === 'POST',
  )
  expect(made!.body).toMatchObject({ name: 'Méret', values: ['a', 'b', 'c'], id: 'cat-2' })

  // Editing loads the attribute and saves it to its own address; emptied values go as "".
  await row.getByTestId('category-attribute-edit').click()
  form = page.getByTestId('modal-form')
  await expect(form.getByLabel('Lehetséges értékek')).toHaveValue('a,b,c')
  await form.getByLabel('Lehetséges értékek').fill('')
  await page.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(row.locator('td').nth(2)).toHaveText('-')
  const edits = (await standin.requests()).filter(
    (r) => r.method === 'POST' && /\/product-categories\/cat-2\/attributes\/./.test(r.path),
  )
  expect(edits[0]!.body).toMatchObject({ values: '', attributeId: expect.any(String) })
  await page.keyboard.press('Escape')

  await page.getByRole('dialog').getByRole('button', { name: 'Vélemény faktorok' }).click()
  const factors = page.getByTestId('product-category-review-factors')
  await factors.getByTestId('review-factor-create').click()
  form = page.getByTestId('modal-form')
  await form.getByRole('combobox').click()
  await page.getByRole('option', { name: 'Magyar' }).click()
  await form.getByLabel('Neve').fill('Illat')
  await page.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(factors.getByTestId('data-table-row')).toContainText('Illat')
  await expect(factors.getByTestId('data-table-row').locator('[data-color]')).toHaveText('Magyar')
})

import type { Locator, Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startStation } from './startup-station'

const NOTES = '/product-delivery-notes'

const rows = (page: Page) => page.getByTestId('data-table-row')
const detailsDialog = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('delivery-note-details') })
const activeStep = (page: Page) =>
  page.getByTestId('delivery-note-step').and(page.locator('[data-state="active"]'))

async function requestsTo(standin: Standin, method: string, path: string) {
  return (await standin.requests()).filter((r) => r.method === method && r.path === path)
}

/** Picks the 15th of the month the calendar shows and answers that day as "YYYY-MM-DD". */
async function pickFifteenth(calendar: Locator): Promise<string> {
  const cell = calendar
    .locator('[data-reka-calendar-cell-trigger][data-value$="-15"]:not([data-outside-view])')
    .first()
  const day = (await cell.getAttribute('data-value'))!
  await cell.click()
  return day
}

/** Opens a dated step's form from the details, picks the 15th and records it. */
async function dateStep(page: Page, standin: Standin, action: string, id: string, step: string) {
  await detailsDialog(page).getByRole('button', { name: action, exact: true }).click()
  const form = page.getByRole('dialog').filter({ has: page.getByTestId('modal-form') })
  await form.getByRole('button', { name: /Válassz dátumot/ }).click()
  const day = await pickFifteenth(page.locator('body'))
  await form.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(form).toHaveCount(0)
  const sent = await requestsTo(standin, 'POST', `${NOTES}/${id}/${step}`)
  // The chosen day itself, not the day before as a Budapest midnight would read in UTC.
  expect(sent.map((r) => r.body)).toEqual([{ deliveryDate: `${day}T00:00:00.000Z` }])
}

async function openStudioList(page: Page, standin: Standin) {
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, NOTES)
  await expect(rows(page)).toHaveCount(2)
}

test.use({ timezoneId: 'Europe/Budapest' })

test.beforeEach(async ({ page, useStandin }) => {
  test.setTimeout(60000)
  await useStandin(page)
})

test('a created note is scheduled, then delivered, then offers the problem report', async ({
  page,
  standin,
}) => {
  await openStudioList(page, standin)
  await rows(page).filter({ hasText: 'Központi raktár' }).click()
  const details = detailsDialog(page)
  await expect(activeStep(page)).toContainText('Létrehozva')
  await expect(details.getByTestId('delivery-note-step')).toHaveCount(3)
  await expect(details.getByTestId('delivery-note-total')).toContainText('14 970')
  await expect(details.getByTestId('data-table-row')).toHaveCount(1)
  await expect(details.getByRole('button', { name: 'Törlés' })).toBeVisible()
  await expect(details.getByRole('button', { name: 'Szállítás', exact: true })).toHaveCount(0)

  await dateStep(page, standin, 'Időzítés', 'dn-1', 'schedule')
  await expect(activeStep(page)).toContainText('Visszaigazolva')
  await expect(details.getByRole('button', { name: 'Időzítés' })).toHaveCount(0)
  await expect(details.getByRole('button', { name: 'Törlés' })).toHaveCount(0)

  await dateStep(page, standin, 'Szállítás', 'dn-1', 'deliver')
  await expect(activeStep(page)).toContainText('Szállítva')
  await details.getByRole('button', { name: 'Probléma jelzése' }).click()
  await expect(page.getByRole('dialog', { name: 'Incidens kezelése' })).toBeVisible()
})

test('the studio’s list asks for its own notes, the root list for every studio’s', async ({
  page,
  standin,
}) => {
  await openStudioList(page, standin)
  const studioAsk = await requestsTo(standin, 'GET', NOTES)
  expect(studioAsk.length).toBeGreaterThan(0)
  for (const r of studioAsk) expect(r.query).not.toHaveProperty('all')
  await standin.control('DELETE', 'requests')

  await goToRoute(page, `/root${NOTES}`)
  await expect(rows(page)).toHaveCount(3)
  const rootAsk = await requestsTo(standin, 'GET', NOTES)
  expect(rootAsk.map((r) => r.query.all)).toEqual(['true'])
  await expect(page.getByTestId('page-header')).toContainText('Üzlet nézet')
})

test('an order from the central store is validated, sent once and listed; the dialog then starts afresh', async ({
  page,
  standin,
}) => {
  await openStudioList(page, standin)
  await page.getByTestId('delivery-note-create-open').click()
  const dialog = page.getByRole('dialog').filter({ has: page.getByTestId('delivery-note-create') })
  const order = dialog.getByTestId('delivery-note-order')
  await expect(order).toBeDisabled()

  await dialog.getByTestId('studio-selector').click()
  const options = page.getByRole('option')
  await expect(options.filter({ hasText: 'Központi raktár' })).toBeVisible()
  await expect(options.filter({ hasText: 'Viszonteladói raktár' })).toBeVisible()
  await expect(options.filter({ hasText: 'Napfény Buda' })).toBeVisible()
  await expect(options.filter({ hasText: 'Napfény Belváros' })).toHaveCount(0)
  await options.filter({ hasText: 'Központi raktár' }).click()
  const day = await pickFifteenth(dialog.getByTestId('delivery-note-day'))
  const stockAsk = await requestsTo(standin, 'GET', '/product-stocks')
  expect(stockAsk.at(-1)!.query).toMatchObject({ studioId: 's-main-store' })

  await dialog.getByTestId('delivery-note-search').fill('ásvány')
  const empty = dialog.getByTestId('delivery-note-stock')
  await expect(empty).toContainText('0 elérhető')
  await expect(empty).toBeDisabled()
  await dialog.getByTestId('delivery-note-search').fill('napo')
  await dialog.getByTestId('delivery-note-stock').click()
  const item = dialog.getByTestId('delivery-note-item')
  await expect(item).toContainText('40 elérhető')
  await expect(item.getByTestId('delivery-note-line-value')).toContainText('4990 Ft')
  await item.locator('[data-slot="increment"]').click()
  await expect(item.getByTestId('delivery-note-line-value')).toContainText('9980 Ft')
  await expect(dialog.getByTestId('delivery-note-subtotal')).toContainText('9980 Ft')
  const validations = await requestsTo(standin, 'POST', `${NOTES}/validate`)
  expect(
    validations.map((r) => (r.body as { items: { amount: number }[] }).items[0]!.amount),
  ).toEqual([1, 2])

  await order.dblclick()
  await expect(dialog).toHaveCount(0)
  const sent = await requestsTo(standin, 'POST', NOTES)
  expect(sent).toHaveLength(1)
  expect(sent[0]!.body).toMatchObject({
    fromStudioId: 's-main-store',
    expectedDeliveryDate: day,
    items: [{ productId: 'p-1', amount: 2, max: 40, product: { id: 'p-1' } }],
  })
  await expect(rows(page)).toHaveCount(3)

  await page.getByTestId('delivery-note-create-open').click()
  await expect(dialog.getByTestId('studio-selector')).toHaveText('Nincs kiválasztva')
  await expect(dialog.getByTestId('delivery-note-items')).toHaveCount(0)
  await expect(order).toBeDisabled()
})

test('the preorders show an internal store by its name and no studio as "-", with their lines', async ({
  page,
  standin,
}) => {
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, '/root/products/preorders')
  await expect(rows(page)).toHaveCount(3)
  await expect(page.getByTestId('page-header')).toContainText('Globális nézet')
  await expect(rows(page).nth(0)).toContainText('Napfény Belváros')
  await expect(rows(page).nth(0)).toContainText('2 rendelés')
  await expect(rows(page).nth(1)).toContainText('Központi raktár')
  await expect(rows(page).nth(2).getByRole('cell').nth(2)).toHaveText('-')

  await rows(page).nth(0).click()
  const lines = page.getByTestId('preorder-details').getByTestId('data-table-row')
  await expect(lines).toHaveCount(2)
  await expect(lines.nth(0)).toContainText('Réka Balogh')
  await expect(lines.nth(1).getByRole('cell').nth(1)).toHaveText('-')
})

test('a failed check keeps the spinner until a change validates; a refused order says why and keeps the choices; an order locks the items', async ({
  page,
  standin,
}) => {
  await openStudioList(page, standin)
  await page.getByTestId('delivery-note-create-open').click()
  const dialog = page.getByRole('dialog').filter({ has: page.getByTestId('delivery-note-create') })
  await dialog.getByTestId('studio-selector').click()
  await page.getByRole('option').filter({ hasText: 'Központi raktár' }).click()
  await pickFifteenth(dialog.getByTestId('delivery-note-day'))
  const search = dialog.getByTestId('delivery-note-search')
  const spinner = dialog.getByTestId('delivery-note-validating')
  const items = dialog.getByTestId('delivery-note-item')

  await standin.control('POST', 'fail', { path: `${NOTES}/validate`, status: 500, times: 1 })
  await search.fill('napo')
  await dialog.getByTestId('delivery-note-stock').click()
  await expect
    .poll(async () => (await requestsTo(standin, 'POST', `${NOTES}/validate`)).map((r) => r.status))
    .toEqual([500])
  await expect(spinner).toBeVisible()
  await search.fill('szem')
  await dialog.getByTestId('delivery-note-stock').click()
  await expect(spinner).toHaveCount(0)
  await expect(items).toHaveCount(2)

  await standin.control('POST', 'fail', {
    method: 'POST',
    path: NOTES,
    status: 400,
    body: { statusCode: 400, message: ['A forrás készlete megváltozott'] },
    times: 1,
  })
  const order = dialog.getByTestId('delivery-note-order')
  await order.click()
  await expect(page.getByTestId('toast').filter({ hasText: 'Hiba történt' })).toContainText(
    'A forrás készlete megváltozott',
  )
  await expect(items).toHaveCount(2)
  await expect(order).toBeEnabled()

  await standin.control('POST', 'hang', { method: 'POST', path: NOTES, times: 1 })
  await order.click()
  await expect(order).toBeDisabled()
  await expect(items.first().getByTestId('delivery-note-amount')).toBeDisabled()
  await expect(items.first().getByTestId('delivery-note-remove')).toBeDisabled()
  await expect(dialog.getByTestId('delivery-note-stock')).toBeDisabled()
  expect(await requestsTo(standin, 'POST', NOTES)).toHaveLength(2)
})

test('cancelling a created note, or leaving its confirmation, closes the details too', async ({
  page,
  standin,
}) => {
  await openStudioList(page, standin)
  const note = rows(page).filter({ hasText: 'Központi raktár' })
  await note.click()
  await detailsDialog(page).getByRole('button', { name: 'Törlés' }).click()
  const confirm = page.getByTestId('delete-action-modal')
  await page.getByRole('button', { name: 'Mégse' }).click()
  await expect(confirm).toHaveCount(0)
  await expect(detailsDialog(page)).toHaveCount(0)

  await note.click()
  await detailsDialog(page).getByRole('button', { name: 'Törlés' }).click()
  await page.getByTestId('delete-action-confirm').click()
  await expect(detailsDialog(page)).toHaveCount(0)
  expect(
    (await requestsTo(standin, 'DELETE', `${NOTES}/dn-1/cancel`)).map((r) => r.status),
  ).toEqual([200])
  await expect(note.getByText('megszakítva')).toBeVisible()
})

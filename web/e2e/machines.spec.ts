import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startStation } from './startup-station'

const SEEDED_ROWS = 13

/** The start-up lands on the front desk; the settings page is opened inside the running app. */
async function openList(page: Page, standin: Standin) {
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, '/settings/machines')
  await expect(page.getByTestId('data-table-row')).toHaveCount(SEEDED_ROWS)
}

const rows = (page: Page) => page.getByTestId('data-table-row')
/** The text of each row's first five cells. */
const cells = (page: Page) =>
  rows(page).evaluateAll((trs) =>
    trs.map((tr) =>
      Array.from(tr.querySelectorAll('td'))
        .slice(0, 5)
        .map((td) => td.textContent?.trim() ?? ''),
    ),
  )
const ids = async (page: Page) => (await cells(page)).map((r) => r[4])
const toast = (page: Page, text: string) =>
  page.getByRole('region', { name: /Notifications/ }).getByText(text)

test.beforeEach(async ({ page, useStandin }) => {
  // Each test runs the station's whole start-up before it reaches the page.
  test.setTimeout(60000)
  await useStandin(page)
})

test('lists the studio’s devices with their type, number, name, running time and id', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await expect(page.getByTestId('page-header')).toContainText('Gépek beállítása')
  await expect(
    page.locator(
      '[data-testid="machines-sync"], [data-testid="machines-network"], [data-testid="machines-new"]',
    ),
  ).toHaveText(['Pénztárgépek szinkronizálása', 'Hálózati felderítés', 'Új eszköz'])
  await expect(page.locator('th')).toHaveText([
    'Típus',
    'Sorszám',
    'Eszköz név',
    'Futási idő (óra)',
    'Eszköz azonosító',
    '',
  ])
  const shown = await cells(page)
  expect(shown[0]).toEqual(['fekvő szoli', '1', 'Szolárium 1', '342 óra 56 perc', 'd-1'])
  expect(shown.find((r) => r[4] === 'd-cr-1')).toEqual([
    'kassza',
    '',
    'Recepció kassza(alapértelmezett)',
    '0 óra 0 perc',
    'd-cr-1',
  ])
  expect(shown.find((r) => r[4] === 'd-cr-2')?.[2]).toBe('Második kassza')
  const asked = (await standin.requests()).filter(
    (r) => r.method === 'GET' && r.path === '/devices',
  )
  expect(asked.at(-1)?.query).toMatchObject({ page: '1', limit: '20' })
  expect(asked.at(-1)?.headers['x-studio-id']).toBe('s-1')
})

test('a sync puts the fiscal cash registers at the end once each; a failed one keeps the rows', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await standin.control('POST', 'fail', { path: '/devices/fiscal-cash-registers/sync', times: 1 })
  const before = await ids(page)
  await page.getByTestId('machines-sync').click()
  await expect(toast(page, 'A pénztárgép szinkron nem sikerült')).toBeVisible()
  await expect(toast(page, 'Próbáld újra később.')).toBeVisible()
  expect(await ids(page)).toEqual(before)

  await page.getByTestId('machines-sync').click()
  await expect(toast(page, 'Szinkron kész')).toBeVisible()
  await expect(toast(page, '2 pénztárgép szinkronizálva.')).toBeVisible()
  await expect(rows(page)).toHaveCount(SEEDED_ROWS + 1)
  const after = await ids(page)
  expect(after.slice(-2)).toEqual(['d-fcr-1', 'fcr-synced-s-1'])
  expect(after.filter((id) => id === 'd-fcr-1')).toHaveLength(1)
  expect(after.slice(0, -2)).toEqual(before.filter((id) => id !== 'd-fcr-1'))
  const syncs = (await standin.requests()).filter(
    (r) => r.path === '/devices/fiscal-cash-registers/sync',
  )
  expect(syncs.map((r) => [r.method, r.body ?? null])).toEqual([
    ['POST', null],
    ['POST', null],
  ])
})

test('the "Új eszköz" menu opens each creation dialog; a created device reaches the table', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  const dialog = page.getByRole('dialog')
  await page.getByTestId('machines-new').click()
  await expect(page.getByRole('menuitem')).toHaveText([
    'Új szolárium létrehozása',
    'Új POS létrehozása',
    'Új kassza létrehozása',
    'Új poroltó regisztrálása',
  ])
  // The menu is 16 rem wide and ends where the button ends.
  const button = (await page.getByTestId('machines-new').boundingBox())!
  const menu = (await page.getByRole('menu').boundingBox())!
  expect(menu.width).toBe(256)
  expect(Math.abs(menu.x + menu.width - (button.x + button.width))).toBeLessThan(1)
  await page.keyboard.press('Escape')
  await expect(page.getByRole('menu')).toHaveCount(0)
  for (const [item, title] of [
    ['Új szolárium létrehozása', 'Szoláriumgép alapadatok'],
    ['Új POS létrehozása', 'Új POS létrehozása'],
    ['Új kassza létrehozása', 'Kassza adatlap'],
    ['Új poroltó regisztrálása', 'Poroltó adatlap'],
  ] as const) {
    await page.getByTestId('machines-new').click()
    await page.getByRole('menuitem', { name: item }).click()
    await expect(dialog).toBeVisible()
    await expect(dialog.getByRole('heading', { name: title })).toBeVisible()
    if (title === 'Poroltó adatlap') break
    await page.keyboard.press('Escape')
    await expect(dialog).toHaveCount(0)
  }
  await dialog.getByRole('textbox').first().fill('Poroltó a raktárban')
  await page.getByTestId('modal-form-submit').click()
  await expect(dialog).toHaveCount(0)
  await expect(rows(page)).toHaveCount(SEEDED_ROWS + 1)
  await expect(rows(page).filter({ hasText: 'Poroltó a raktárban' })).toContainText('poroltó')
})

test('a row opens the device’s detail dialog, a new one for each device', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  const dialog = page.getByRole('dialog')
  await rows(page).filter({ hasText: 'd-cr-2' }).click()
  await expect(dialog.getByText('Gép adatlap')).toBeVisible()
  await expect(dialog).toContainText('Második kassza')
  await dialog.getByRole('button', { name: 'Bezárás' }).last().click()
  await expect(dialog).toHaveCount(0)
  await rows(page).filter({ hasText: 'd-safe-1' }).click()
  await expect(dialog).toContainText('Széf')
  await expect(dialog).not.toContainText('Második kassza')
})

test('"Hálózati felderítés" opens the network map', async ({ page, standin }) => {
  await openList(page, standin)
  await page.getByTestId('machines-network').click()
  await expect(page).toHaveURL(/\/settings\/machines\/network-discovery$/)
  await expect(page.getByTestId('network-node')).toHaveCount(9)
})

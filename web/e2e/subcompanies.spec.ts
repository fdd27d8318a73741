import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { SETTINGS_CODE } from './support/test-build'
import { STARTED, goToRoute, startRootStation } from './startup-station'

// Each test runs the station's whole start-up before it reaches its screen.
test.describe.configure({ timeout: 60000 })

const formDialog = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('modal-form') })
const details = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('subcompany-details') })
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text })
const posts = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === path)

async function openList(page: Page, standin: Standin) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, '/settings/subcompanies')
  // The screen's code loads when it is first shown, slowly on a busy machine.
  await expect(page.getByTestId('subcompany-list')).toBeVisible(STARTED)
}

async function openDetails(page: Page, name: string) {
  await page.getByTestId('data-table-row').filter({ hasText: name }).click()
  await expect(details(page)).toBeVisible()
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('a never-set Billingo account shows the red box; after a save the green one over empty fields', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await openDetails(page, 'Napfény Buda Kft.')
  await expect(details(page)).toContainText('Cég alapadatok')
  // Contact fields never filled read as a dash.
  await expect(details(page).locator('[data-property="contactName"]')).toContainText('–')

  await details(page).getByRole('button', { name: 'Billingo' }).click()
  const form = formDialog(page)
  await expect(form.getByTestId('billingo-not-configured')).toHaveText(
    'Billingo adatok még nincsenek beállítva a céghez.',
  )
  const key = form.getByLabel('API kulcs')
  await expect(key).toHaveAttribute('type', 'password')
  // Both values are needed: nothing is sent with one of them.
  await key.fill('bk-titkos-kulcs')
  await form.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(form).toBeVisible()
  expect(await posts(standin, '/subcompanies/sc-2/billingo')).toEqual([])
  await form.getByLabel('Számlatömb azonosító').fill('31')
  await form.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  await expect(formDialog(page)).toHaveCount(0)
  const [saved] = await posts(standin, '/subcompanies/sc-2/billingo')
  expect(saved!.body).toEqual({ billingoApiKey: 'bk-titkos-kulcs', billingoDefaultBlockId: '31' })

  await details(page).getByRole('button', { name: 'Billingo' }).click()
  await expect(formDialog(page).getByTestId('billingo-configured')).toContainText(
    'biztonsági okokból azokat itt nem mutatjuk',
  )
  await expect(formDialog(page).getByLabel('API kulcs')).toHaveValue('')
  await expect(formDialog(page).getByLabel('Számlatömb azonosító')).toHaveValue('')
})

test('an emptied Viva form sends six nulls with the stored base data, and the secret stays out of the request log', async ({
  page,
  standin,
}) => {
  // Large enough on both sides for the administrator's corner gesture.
  await page.setViewportSize({ width: 1280, height: 900 })
  await openList(page, standin)
  await openDetails(page, 'Napfény Belváros Kft.')
  await details(page).getByRole('button', { name: 'Viva beállítások' }).click()
  const form = formDialog(page)
  const secret = form.getByLabel('Viva kliens titok')
  await expect(secret).toHaveAttribute('type', 'password')
  await expect(form.getByLabel('Viva source code')).toHaveValue('4821')
  for (const label of [
    'Viva kliens azonosító',
    'Viva kliens titok',
    'Viva source code',
    'Viva auth URL',
    'Viva order URL',
    'Viva checkout base URL',
  ])
    await form.getByLabel(label).fill('')
  await form.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(toast(page, 'A Viva beállítások sikeresen frissültek.')).toBeVisible()
  const [saved] = await posts(standin, '/subcompanies/sc-1')
  expect(saved!.body).toEqual({
    name: 'Napfény Belváros Kft.',
    address: '1052 Budapest, Váci utca 10.',
    taxId: '12345678-2-41',
    registrationNumber: '01-09-123456',
    representativeName: 'Nagy Péter',
    representativePhone: '+36 30 555 0101',
    representativeEmail: 'nagy.peter@napfeny.example',
    contactName: 'Kiss Éva',
    contactEmail: 'info@napfeny.example',
    contactPhone: '+36 1 555 0123',
    vivaClientId: null,
    vivaClientSecret: null,
    vivaSourceCode: null,
    vivaAuthUrl: null,
    vivaOrderUrl: null,
    vivaCheckoutBaseUrl: null,
  })

  // The secret the dialog read before the save: answered by the back end, never logged.
  const width = page.viewportSize()!.width
  for (let i = 0; i < 5; i++) await page.mouse.click(width - 5, 100)
  await expect(page.getByTestId('settings-code-pad')).toBeVisible()
  await page.keyboard.type(SETTINGS_CODE)
  await page.getByTestId('settings-tab-xhr-log').click()
  const read = page
    .getByTestId('xhr-entry')
    .filter({ hasText: 'GET' })
    .filter({ hasText: '/subcompanies/sc-1' })
  // The oldest read, the details' first: the secret was still stored then.
  await read.last().getByTestId('xhr-row').click()
  await expect(read.last().getByTestId('xhr-detail')).toContainText(
    '"vivaClientSecret": "[REDACTED]"',
  )
  await expect(page.getByTestId('xhr-entry')).not.toContainText(['viva-secret-belvaros'])
})

test('a new subcompany needs its name, address and tax id, shows in the list, and is deleted from its details', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await page.getByTestId('subcompany-create').click()
  const form = formDialog(page)
  await expect(form).toContainText('Cég alapadatok')
  await form.getByLabel('Cég neve').fill('Napfény Pest Kft.')
  await form.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(form).toBeVisible()
  expect(await posts(standin, '/subcompanies')).toEqual([])
  await form.getByLabel('Cég székhelye').fill('1061 Budapest, Andrássy út 1.')
  await form.getByLabel('Cég adószáma').fill('11223344-2-42')
  await form.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  const row = page.getByTestId('data-table-row').filter({ hasText: 'Napfény Pest Kft.' })
  await expect(row).toContainText('11223344-2-42')

  await openDetails(page, 'Napfény Pest Kft.')
  // Its documents are those of the subcompany kind.
  await details(page).getByRole('button', { name: 'Dokumentumok' }).click()
  await expect(page.getByTestId('document-type')).toHaveText(['Cégkivonat'])
  await expect
    .poll(
      async () => (await standin.requests()).filter((r) => r.path === '/documents').at(-1)?.query,
    )
    .toMatchObject({ target: 'subcompany', typeId: 'dt-4', all: 'true' })
  await page.keyboard.press('Escape')
  await expect(page.getByTestId('document-modal')).toHaveCount(0)
  await details(page).getByRole('button', { name: 'Törlés' }).click()
  await page.getByTestId('delete-action-modal').waitFor()
  await page.getByRole('button', { name: 'Végleges törlés' }).click()
  await expect(details(page)).toHaveCount(0)
  await expect(row).toHaveCount(0)
})

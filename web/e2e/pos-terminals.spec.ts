import type { Page } from '@playwright/test'
import { expect, test, type RecordedRequest, type Standin } from './support/fixtures'
import { TOOL_PAGES } from './support/test-build'
import { prepareDemoStation } from './startup-station'
import { readBuildSettings } from '../build-settings'

// The POS dialogs open from the device screens; the tests' build has a page that
// shows one dialog by itself, driven here against the stand-in platform.
const SETTINGS = readBuildSettings(process.env)

async function openDialog(page: Page, standin: Standin, query: string) {
  await prepareDemoStation(page, standin, 'recepcio')
  await page.goto(`${TOOL_PAGES.posTerminals}?${query}`)
}

/** What the dialog asked the back end (the stand-in's local data service port), in order. */
async function asked(standin: Standin): Promise<RecordedRequest[]> {
  return (await standin.requests()).filter((r) => r.port === 'lds' && r.method !== 'OPTIONS')
}

const line = (r: RecordedRequest) => `${r.method} ${r.path}`

test('the binding editor of a terminal loads, searches staff and saves AP, company and staff', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await openDialog(page, standin, 'dialog=edit&id=d-pos-1')
  await expect(page.getByText('POS beállítások')).toBeVisible()
  const ap = page.getByTestId('pos-edit-ap')
  await expect(ap).toHaveValue('AP-001')
  await expect(page.getByTestId('pos-edit-subcompany')).toHaveText('Napfény Belváros Kft.')
  await expect(page.getByTestId('pos-edit-assigned-e-1')).toHaveText('Réka Balogh')

  await page.getByTestId('pos-edit-search').fill('Tam')
  await page.getByTestId('pos-edit-result-e-2').click()
  await page.getByTestId('pos-edit-search').fill('Réka')
  await expect(page.getByTestId('pos-edit-result-e-1')).toBeDisabled()
  await ap.fill(' AP-009 ')
  await page.getByTestId('pos-edit-subcompany').click()
  await page.getByRole('option', { name: 'Napfény Buda Kft.' }).click()
  await page.getByTestId('pos-edit-save').click()
  await expect(page.getByTestId('harness-events')).toContainText('saved')

  const requests = await asked(standin)
  const lines = requests.map(line)
  expect(lines.slice(0, 2)).toEqual(['GET /devices/d-pos-1', 'GET /subcompanies'])
  expect(requests[1]!.query).toEqual({ limit: '200' })
  const searches = requests.filter((r) => r.path === '/employees').map((r) => r.query)
  expect(searches).toEqual([
    { query: 'Tam', limit: '30' },
    { query: 'Réka', limit: '30' },
  ])
  const patch = requests.find((r) => r.method === 'PATCH')!
  expect(patch.path).toBe('/devices/d-pos-1/pos')
  expect(patch.body).toEqual({ employees: ['e-1', 'e-2'], ap: 'AP-009', subcompanyId: 'sc-2' })
  const saved = page.getByTestId('harness-events')
  await expect(saved).toContainText('"subcompanyId":"sc-2"')
  // The editor stays open after a save until its host closes it.
  await expect(page.getByTestId('pos-edit-save')).toBeEnabled()
})

test('the binding editor of a fiscal cash register edits and sends only the staff', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await openDialog(page, standin, 'dialog=edit&id=d-fcr-1')
  await expect(page.getByText('Dolgozó hozzárendelés')).toBeVisible()
  await expect(page.getByText('A pénztárgéphez rendelt dolgozók szerkesztése.')).toBeVisible()
  await expect(page.getByTestId('pos-edit-assigned-e-1')).toHaveText('Réka Balogh')
  await expect(page.getByTestId('pos-edit-ap')).toHaveCount(0)
  await expect(page.getByTestId('pos-edit-subcompany')).toHaveCount(0)
  await page.getByTestId('pos-edit-remove-e-1').click()
  await page.getByTestId('pos-edit-search').fill('Zsóf')
  await page.getByTestId('pos-edit-result-e-3').click()
  await page.getByTestId('pos-edit-save').click()
  await expect(page.getByTestId('harness-events')).toContainText('saved')

  const requests = await asked(standin)
  expect(requests.some((r) => r.path === '/subcompanies')).toBe(false)
  const patch = requests.find((r) => r.method === 'PATCH')!
  expect(line(patch)).toBe('PATCH /devices/d-fcr-1/pos')
  expect(patch.body).toEqual({ employees: ['e-3'] })
})

test('a refused binding save shows the answer under the form and keeps the values', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await page.route(`${standin.lds}/devices/d-pos-1/pos`, (route) =>
    route.fulfill({ status: 400, json: { message: ['ap is taken', 'try another'] } }),
  )
  await openDialog(page, standin, 'dialog=edit&id=d-pos-1')
  await expect(page.getByTestId('pos-edit-ap')).toHaveValue('AP-001')
  await page.getByTestId('pos-edit-save').click()
  await expect(page.getByTestId('pos-edit-error')).toHaveText('ap is taken, try another')
  await expect(page.getByTestId('pos-edit-ap')).toHaveValue('AP-001')
  await expect(page.getByTestId('harness-events')).not.toContainText('saved')
})

test('the test payment starts one command and shows what the start answered', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await openDialog(page, standin, 'dialog=payment&id=d-pos-1')
  await expect(page.getByText('Teszt fizetés', { exact: true })).toBeVisible()
  await page.getByTestId('pos-payment-test-start').click()
  await expect(page.getByTestId('pos-payment-test-status')).toHaveText('pending')
  await expect(page.getByTestId('pos-payment-test-amount')).toHaveText('1')
  const id = (await page.getByTestId('pos-payment-test-id').textContent())!.trim()
  expect(id).toMatch(/^[0-9a-f-]{36}$/)
  await expect(page.getByTestId('pos-payment-test-transaction')).toHaveText(`tx-${id}`)
  const toast = page.getByTestId('toast')
  await expect(toast).toContainText('Teszt fizetés elindítva')
  await expect(toast).toContainText('A start_payment command bekerült a terminál queue-jába.')
  const started = (await asked(standin)).filter((r) => r.method === 'POST')
  expect(started.map(line)).toEqual(['POST /devices/d-pos-1/start-payment-test'])
  expect(started[0]!.body ?? null).toBeNull()
  await page.getByTestId('modal-close').click()
  await expect(page.getByTestId('harness-events')).toHaveText('close')
})

test('the add-POS dialog in the desktop program holds the installer and the store steps', async ({
  page,
  standin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: {
      terminal_usb_supported: { result: false },
      list_terminal_usb_devices: { result: [] },
    },
  })
  await openDialog(page, standin, 'dialog=create')
  await expect(page.getByText('Új POS létrehozása')).toBeVisible()
  await expect(
    page.getByText('Lépésről lépésre végigvezet a POS terminál beállításán.'),
  ).toBeVisible()
  await expect(page.getByTestId('terminal-usb-desktop-only')).toBeVisible()
  await expect(page.getByTestId('pos-create-store')).toBeVisible()
  await expect(page.getByText('Google Play Store belépés')).toBeVisible()
  await expect(page.getByTestId('pos-create-login-body')).toContainText(
    SETTINGS.ORV_POS_TERMINAL_ACCOUNT!,
  )
  const qr = page.getByTestId('pos-create-qr')
  await expect(qr).toBeVisible()
  expect(await qr.evaluate((img: HTMLImageElement) => [img.naturalWidth, img.width])).toEqual([
    200, 180,
  ])
  await expect(page.getByTestId('pos-create-store-url')).toHaveText(SETTINGS.ORV_POS_APP_STORE_URL!)
  const login = page.locator('img[src="/terminal/android-login.png"]')
  expect(await login.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBeGreaterThan(0)
})

test('the add-POS dialog closes the store steps where USB installation works', async ({
  page,
  standin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: {
      terminal_usb_supported: { result: true },
      list_terminal_usb_devices: { result: [] },
    },
  })
  await openDialog(page, standin, 'dialog=create')
  await expect(page.getByTestId('terminal-usb-empty')).toBeVisible()
  await expect(page.getByTestId('pos-create-store-toggle')).toHaveAttribute(
    'aria-expanded',
    'false',
  )
  await expect(page.getByTestId('pos-create-store')).toHaveCount(0)
  await page.getByTestId('pos-create-store-toggle').click()
  await expect(page.getByTestId('pos-create-store')).toBeVisible()
})

test('outside the desktop program the add-POS dialog shows only the web-mode notice', async ({
  page,
  standin,
}) => {
  await openDialog(page, standin, 'dialog=create')
  await expect(page.getByTestId('pos-create-web-mode')).toHaveText(
    'A POS terminál hozzáadása webes módban nem érhető el. Használd a Orvanta Windows- vagy macOS-alkalmazását.',
  )
  await expect(page.getByText('Lépésről lépésre')).toHaveCount(0)
  await expect(page.getByTestId('terminal-usb-desktop-only')).toHaveCount(0)
  await expect(page.getByTestId('pos-create-store-toggle')).toHaveCount(0)
})

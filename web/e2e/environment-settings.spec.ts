// The environment settings dialog by tab, station mode and place (a browser or
// the desktop program), opened the way an administrator does; on a kiosk its
// fields are typed with the on-screen keyboard.
import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { DEMO_COMPANY } from './startup-station'
import { expectAccessible } from './support/accessibility'
import {
  SETTINGS_CODE,
  STARTED,
  STARTUP_ANSWERS,
  VIEWPORT,
  fakeCalls,
  openSettings,
  openStation,
  setFakeAnswer,
  showTab,
} from './panel-station'

test.use({ viewport: VIEWPORT })

const LOCAL_URL_KEY = 'kestrow-local-instance-url'
const OFFERED = { version: '26.10.0', currentVersion: '26.9.9', body: '', date: '' }
const DEFAULT_LOCAL_URL = 'http://127.0.0.1:24015'
const TITLE = 'Környezeti beállítások'
const DESCRIPTION =
  'Ezen a képernyőn állíthatóak be a program alapbeállításai. Ha nem vagy adminisztrátor, semmiképp ne módosítsd ezeket a beállításokat!'

/**
 * A logged-out station pointed at the stand-in. Written on the first load only,
 * so that a reload shows what the page itself stored.
 */
async function loggedOutStation(
  page: Page,
  standin: Standin,
  state: { mode?: string; company?: Record<string, unknown> } = {},
) {
  await page.addInitScript(
    ({ lds, state }) => {
      if (sessionStorage.getItem('e2e-settings-prepared')) return
      sessionStorage.setItem('e2e-settings-prepared', '1')
      localStorage.setItem('kestrow_AppState_env', 'local-data-service')
      localStorage.setItem('kestrow-local-instance-url', lds)
      if (state.mode) localStorage.setItem('kestrow_AppState_mode', state.mode)
      if (state.company)
        localStorage.setItem('kestrow_AppState_company', JSON.stringify(state.company))
    },
    { lds: standin.lds, state },
  )
  await page.goto('/')
}

const byId = (page: Page, id: string) => page.getByTestId(id)
const stored = (page: Page, key: string) => page.evaluate((key) => localStorage.getItem(key), key)

/** Marks the document, so a test can tell whether the page was reloaded since. */
const markPage = (page: Page) =>
  page.evaluate(() => ((window as unknown as Record<string, unknown>).__settingsMark = 1))
const stillSamePage = (page: Page) =>
  page.evaluate(() => (window as unknown as Record<string, unknown>).__settingsMark === 1)

async function reloadedBy(page: Page, action: () => Promise<void>) {
  const loaded = page.waitForEvent('load')
  await action()
  await loaded
}

test('in a browser the desktop tabs are missing or greyed out, and the others say what they do', async ({
  page,
  standin,
}) => {
  await loggedOutStation(page, standin)
  await expect(byId(page, 'minimal-header')).toBeVisible(STARTED)
  await openSettings(page)
  const dialog = byId(page, 'modal')
  await expect(dialog).toContainText(TITLE)
  await expect(dialog).toContainText(DESCRIPTION)
  await expect(page.getByRole('tab')).toHaveText([
    'Hálózat',
    'Replikáció',
    'XHR napló',
    'Offline mód',
    'USB kulcs',
    'Fiók',
  ])
  for (const tab of ['offline', 'usb'])
    await expect(byId(page, `settings-tab-${tab}`)).toBeDisabled()
  await byId(page, 'settings-tab-usb').click({ force: true })
  await expect(byId(page, 'settings-pane-network')).toBeVisible()

  const network = byId(page, 'settings-pane-network')
  await expect(network).toContainText('Helyi instance URL')
  await expect(network).toContainText(`Alapértelmezett: ${DEFAULT_LOCAL_URL}`)
  await expect(network).toContainText(
    'A mentés gomb elmenti az URL-t és újratölti az oldalt, hogy az új cím érvénybe lépjen.',
  )
  await expect(network).not.toContainText('Hálózati újrakonfigurálás')
  await expect(byId(page, 'local-url')).toHaveAttribute('placeholder', DEFAULT_LOCAL_URL)
  await expect(byId(page, 'local-url')).toHaveValue(standin.lds)
  await expect(byId(page, 'local-url-save')).toHaveText('Mentés')
  await expect(byId(page, 'local-url-reset')).toHaveAttribute(
    'title',
    'Visszaállítás alapértelmezettre',
  )

  await showTab(page, 'account')
  const account = byId(page, 'settings-pane-account')
  await expect(account).toContainText('Stúdió adatok frissítése')
  await expect(account).toContainText(
    'Újratölti az aktuális stúdió beállításait a szerverről, és frissíti a helyi cache-t.',
  )
  await expect(byId(page, 'studio-reload')).toHaveText('Stúdió konfiguráció újratöltése')
  await expect(byId(page, 'studio-reload')).toBeDisabled()
  await expect(account).toContainText('Cégcsoport')
  await expect(account).toContainText(
    'Más cégcsoportra váltáshoz ez visszaállítja a konfigurációt.',
  )
  await expect(byId(page, 'company-leave')).toHaveText(
    'Cégcsoport váltás – bejelentkezés szükséges',
  )
  await expect(byId(page, 'company-leave')).toBeDisabled()
})

test('the local instance URL resets without a reload, and an empty one reloads but is not stored', async ({
  page,
  standin,
}) => {
  await loggedOutStation(page, standin)
  await expect(byId(page, 'minimal-header')).toBeVisible(STARTED)
  await openSettings(page)
  await markPage(page)
  await byId(page, 'local-url-reset').click()
  await expect(byId(page, 'local-url')).toHaveValue(DEFAULT_LOCAL_URL)
  expect(await stored(page, LOCAL_URL_KEY)).toBeNull()
  expect(await stillSamePage(page)).toBe(true)

  await byId(page, 'local-url').fill('')
  await reloadedBy(page, () => byId(page, 'local-url-save').click())
  expect(await stillSamePage(page)).toBe(false)
  expect(await stored(page, LOCAL_URL_KEY)).toBeNull()
})

test('the local instance URL is saved trimmed with Enter, and the page reloads onto it', async ({
  page,
  standin,
}) => {
  await loggedOutStation(page, standin)
  await expect(byId(page, 'minimal-header')).toBeVisible(STARTED)
  await openSettings(page)
  await byId(page, 'local-url').fill(`  ${standin.api}  `)
  await reloadedBy(page, () => byId(page, 'local-url').press('Enter'))
  expect(await stored(page, LOCAL_URL_KEY)).toBe(standin.api)
  await expect(byId(page, 'minimal-header')).toBeVisible(STARTED)
  await openSettings(page)
  await expect(byId(page, 'local-url')).toHaveValue(standin.api)
})

test('inside the desktop program a logged-out station switches its mode; the mode it has does nothing', async ({
  page,
  standin,
  desktopBridge,
}) => {
  await desktopBridge(page, { answers: STARTUP_ANSWERS })
  const logs: string[] = []
  page.on('console', (m) => logs.push(m.text()))
  await loggedOutStation(page, standin, { company: DEMO_COMPANY })
  await expect(byId(page, 'minimal-header')).toBeVisible(STARTED)
  await openSettings(page)
  await expect(page.getByRole('tab')).toHaveText([
    'Általános',
    'Hálózat',
    'NAV kassza',
    'Replikáció',
    'XHR napló',
    'Offline mód',
    'USB kulcs',
    'Fiók',
    'Frissítések',
  ])
  for (const tab of await page.getByRole('tab').all()) await expect(tab).toBeEnabled()
  const general = byId(page, 'settings-pane-general')
  await expect(general).toContainText('Megjelenítési mód')
  await expect(general).not.toContainText('csak kijelentkezett módban')
  await expect(general.getByRole('button')).toHaveText(['PC', 'Kiosk', 'Fitness'])
  await expect(byId(page, 'mode-kestrow')).toHaveAttribute('aria-pressed', 'true')

  const typeReports = async () =>
    (await standin.requests()).filter((r) => r.path === '/kiosk/devices/current/type')
  await markPage(page)
  await byId(page, 'mode-kestrow').click()
  await expect(byId(page, 'mode-kestrow')).toHaveAttribute('aria-pressed', 'true')
  expect(await typeReports()).toEqual([])
  expect(await stillSamePage(page)).toBe(true)

  // A report the back end refuses is only written to the console; the switch goes on.
  await standin.control('POST', 'fail', {
    path: '/kiosk/devices/current/type',
    method: 'POST',
    status: 500,
    times: 1,
  })
  await reloadedBy(page, () => byId(page, 'mode-kiosk').click())
  expect(await stored(page, 'kestrow_AppState_mode')).toBe('kiosk')
  const [report] = await typeReports()
  expect(report).toMatchObject({
    method: 'POST',
    headers: {
      'x-company-id': DEMO_COMPANY.id,
      'x-device-id': await stored(page, 'kestrow_AppState_uuid'),
      'x-device-type': 'kiosk',
      'x-mode': 'kiosk',
    },
  })
  expect(report!.body ?? null).toBeNull()
  expect(logs).toContain('Could not update current kiosk device type')
})

test('inside the desktop program a logged-in station keeps its mode, checks the USB key and reloads its studio', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: { ...STARTUP_ANSWERS, get_usb_devices: { result: ['/dev/ttyUSB0', '/dev/ttyACM0'] } },
  })
  await useStandin(page)
  await openStation(page, standin)
  await openSettings(page)
  await expect(page.getByRole('tab')).toHaveText([
    'Általános',
    'Hálózat',
    'Beacon',
    'NAV kassza',
    'Replikáció',
    'XHR napló',
    'Offline mód',
    'USB kulcs',
    'Fiók',
    'Frissítések',
  ])

  await expect(byId(page, 'mode-locked')).toHaveText(
    'A megjelenítési módok közötti váltás csak kijelentkezett módban érhető el.',
  )
  await markPage(page)
  await byId(page, 'mode-kiosk').click({ force: true })
  await expect(byId(page, 'mode-kestrow')).toHaveAttribute('aria-pressed', 'true')
  expect(await stored(page, 'kestrow_AppState_mode')).not.toBe('kiosk')
  expect(await stillSamePage(page)).toBe(true)

  await showTab(page, 'network')
  await expect(byId(page, 'settings-pane-network')).not.toContainText('Hálózati újrakonfigurálás')

  await showTab(page, 'usb')
  const usb = byId(page, 'settings-pane-usb')
  await expect(usb).toContainText('USB kulcs állapota')
  await expect(usb).toContainText('A helyi adatszolgáltatáshoz szükséges USB kulcs állapota.')
  await expect(byId(page, 'usb-state')).toContainText('USB kulcs nem található')
  await expect(byId(page, 'usb-state')).toContainText(
    'Helyi adatszolgáltatáshoz csatlakoztatott USB-kulcs',
  )
  await expect(byId(page, 'usb-ports')).toContainText('Csatlakoztatott eszközök')
  await expect(byId(page, 'usb-ports').locator('li')).toHaveText(['/dev/ttyUSB0', '/dev/ttyACM0'])
  await standin.control('POST', 'health', { configured: true, usbPort: '/dev/ttyUSB0' })
  await setFakeAnswer(page, 'get_usb_devices', { result: [] })
  await byId(page, 'usb-recheck').click()
  await expect(byId(page, 'usb-state')).toContainText('USB kulcs csatlakoztatva')
  await expect(byId(page, 'usb-ports')).toHaveCount(0)

  await showTab(page, 'account')
  await expect(byId(page, 'company-leave')).toHaveText('Cégcsoport váltás')
  await expect(byId(page, 'company-leave')).toBeEnabled()
  await byId(page, 'studio-reload').click()
  await expect(byId(page, 'studio-reload-success')).toHaveText(
    'A stúdió konfiguráció sikeresen frissült.',
  )
  await expectAccessible(page, 'settings after a studio reload')
  await standin.control('POST', 'fail', {
    path: '/studio/current',
    status: 503,
    body: { message: 'A szerver karbantartás alatt áll.' },
  })
  await byId(page, 'studio-reload').click()
  await expect(byId(page, 'studio-reload-error')).toHaveText('A szerver karbantartás alatt áll.')
  await expect(byId(page, 'studio-reload-success')).toHaveCount(0)
})

test('inside the desktop program the update tab reports the latest version, an offered one and a failure', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: { ...STARTUP_ANSWERS, 'plugin:dialog|ask': { result: false } },
  })
  await useStandin(page)
  await openStation(page, standin)
  await openSettings(page)
  await showTab(page, 'updates')
  const updates = byId(page, 'settings-pane-updates')
  await expect(updates).toContainText('Szoftverfrissítés')
  await expect(updates).toContainText('Ellenőrzi, hogy elérhető-e új verzió a szerverről.')
  const run = byId(page, 'update-run')
  const state = byId(page, 'update-state')
  await expect(run).toHaveText('Frissítés keresése és telepítése')
  await expect(state).toHaveCount(0)

  await run.click()
  await expect(state).toHaveText('A szoftver naprakész.')

  await setFakeAnswer(page, 'plugin:updater|check', { result: OFFERED })
  await run.click()
  await expect(state).toHaveText('Elérhető új verzió: 26.10.0')
  const [question] = await fakeCalls(page, 'plugin:dialog|ask')
  expect(question!.args).toEqual({
    message: 'A Kestrow 26.10.0 verziója elérhető!\nÚjdonságok: -',
    title: 'Frissítés',
    kind: 'info',
    okLabel: 'Frissítés',
    cancelLabel: 'Mégse',
  })
  expect(await fakeCalls(page, 'plugin:updater|download_and_install')).toEqual([])

  await setFakeAnswer(page, 'plugin:updater|check', {
    error: 'A frissítési szerver nem érhető el.',
  })
  await run.click()
  await expect(state).toHaveText('A frissítési szerver nem érhető el.')
})

test('an update of unknown size installs at 0 percent with its total as 0', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      'plugin:dialog|ask': { result: true },
      'plugin:updater|download_and_install': { hang: true },
    },
  })
  await useStandin(page)
  await openStation(page, standin)
  await openSettings(page)
  await showTab(page, 'updates')
  const run = byId(page, 'update-run')
  const state = byId(page, 'update-state')
  await setFakeAnswer(page, 'plugin:updater|check', { result: OFFERED })
  await run.click()
  await expect(run).toHaveText('Frissítés folyamatban...')
  await expect(run).toBeDisabled()
  await expect(state).toContainText('Frissítés letöltése és telepítése folyamatban...')
  await page.evaluate(() => {
    const fake = (
      window as unknown as {
        __ORVANTA_BRIDGE_FAKE__: { emit(event: string, payload: unknown): void }
      }
    ).__ORVANTA_BRIDGE_FAKE__
    fake.emit('updater-progress', { event: 'Started', data: { contentLength: null } })
    fake.emit('updater-progress', { event: 'Progress', data: { chunkLength: 4096 } })
    fake.emit('updater-progress', { event: 'Progress', data: { chunkLength: 1024 } })
  })
  await expect(state).toContainText('5120 / 0')
  await expect(state.locator('progress')).toHaveAttribute('value', '0')
})

test.describe('on a kiosk', () => {
  /**
   * A kiosk station bound to the demo company group but to no studio. The kiosk
   * shell offers the settings through the corner gesture and the code pad.
   */
  async function openKioskSettings(page: Page, standin: Standin) {
    await loggedOutStation(page, standin, { mode: 'kiosk', company: DEMO_COMPANY })
    await expect(page.locator('[data-station="kiosk"]')).toBeAttached(STARTED)
    // The station's frame comes before the kiosk shell's code, and the shell listens for the
    // corner presses from its mount on, when it marks the page as a kiosk's.
    await expect(page.locator('body')).toHaveClass(/\bkiosk-mode\b/, STARTED)
    const x = VIEWPORT.width - 5
    for (let i = 0; i < 5; i++) await page.mouse.click(x, 100)
    await expect(byId(page, 'settings-code-pad')).toBeVisible()
    await page.keyboard.type(SETTINGS_CODE)
    await expect(byId(page, 'environment-settings')).toBeVisible()
  }

  // Each choice: "#" and the name, the address under it; the internal studio is left out.
  const studioNames = [
    '#Napfény Belváros1052 Budapest, Váci utca 10.',
    '#Napfény Buda1114 Budapest, Bartók Béla út 22.',
    '#Napfény Debrecen4025 Debrecen, Piac utca 5.',
  ]
  const keyboard = (page: Page) => byId(page, 'kiosk-keyboard')
  const press = (page: Page, key: string) =>
    keyboard(page).locator(`[data-key="${key}"]`).first().click()
  const caret = (page: Page) =>
    byId(page, 'kiosk-company').evaluate((e: HTMLInputElement) => [
      e.selectionStart,
      e.selectionEnd,
      document.activeElement === e,
    ])

  test('inside the desktop program the network is rebuilt once confirmed, and the pane says so', async ({
    page,
    standin,
    desktopBridge,
  }) => {
    await desktopBridge(page, {
      answers: {
        ...STARTUP_ANSWERS,
        'plugin:dialog|ask': { result: true },
        reconfigure_orvanta_network: { result: null },
      },
    })
    await openKioskSettings(page, standin)
    await showTab(page, 'network')
    await byId(page, 'network-rebuild').click()
    await expect(byId(page, 'network-success')).toHaveText(
      'A network és a stackek újrakonfigurálása sikeresen befejeződött. Az adat-volume megmaradt.',
    )
    expect(await fakeCalls(page, 'reconfigure_orvanta_network')).toHaveLength(1)
    await expectAccessible(page, 'kiosk settings after the network rebuild')
  })

  test('the company group field is typed on the on-screen keyboard and Enter loads the studios', async ({
    page,
    standin,
  }) => {
    await openKioskSettings(page, standin)
    const pane = byId(page, 'settings-pane-kiosk')
    await expect(pane).toContainText('Kiosk konfiguráció')
    await expect(pane).toContainText('Add meg a cégcsoport azonosítót, majd válaszd ki a stúdiót.')
    await expect(pane).toContainText('Cégcsoport azonosító')
    await expect(pane).toContainText('Utolsó csőcsere megjelenítése')
    await expect(pane).toContainText(
      'A géplistán jelenjen meg, melyik gépben és mikor történt legutóbb csőcsere.',
    )
    await expect(byId(page, 'kiosk-load')).toHaveText('Betöltés')
    await expect(byId(page, 'kiosk-save')).toHaveText('Kiosk konfiguráció mentése')
    await expect(byId(page, 'kiosk-studio')).toHaveText(studioNames)
    await expect(byId(page, 'kiosk-save')).toBeDisabled()
    await expect(keyboard(page)).toHaveCount(0)

    const field = byId(page, 'kiosk-company')
    await expect(field).toHaveValue(DEMO_COMPANY.id)
    await field.click()
    await expect(keyboard(page)).toBeVisible()
    await expect(keyboard(page)).toContainText('Billentyűzet')
    await expect(keyboard(page)).toHaveAttribute('data-layout', 'hungarian')

    // Backspace with the caret at the start changes nothing; a key there types in front.
    await page.keyboard.press('Home')
    await press(page, 'backspace')
    await expect(field).toHaveValue(DEMO_COMPANY.id)
    expect(await caret(page)).toEqual([0, 0, true])
    await press(page, 'x')
    await expect(field).toHaveValue(`x${DEMO_COMPANY.id}`)
    expect(await caret(page)).toEqual([1, 1, true])
    await press(page, 'backspace')
    await expect(field).toHaveValue(DEMO_COMPANY.id)
    expect(await caret(page)).toEqual([0, 0, true])

    await page.keyboard.press('End')
    for (const key of ['backspace', 'backspace', '0', '1']) await press(page, key)
    await expect(field).toHaveValue(DEMO_COMPANY.id)
    expect(await caret(page)).toEqual([36, 36, true])

    await standin.control('DELETE', 'requests')
    await byId(page, 'kiosk-keyboard-enter').click()
    await expect(keyboard(page)).toHaveCount(0)
    await expect(byId(page, 'kiosk-studio')).toHaveText(studioNames)
    const asked = (await standin.requests()).filter((r) => r.path === '/public/studios')
    expect(asked).toHaveLength(1)
    expect(asked[0]!.query).toMatchObject({ limit: '200' })
    expect(asked[0]!.headers['x-company-id']).toBe(DEMO_COMPANY.id)
    // The keyboard's presses never counted as presses outside the dialog.
    await expect(byId(page, 'environment-settings')).toBeVisible()

    await field.click()
    await press(page, 'clear')
    await expect(field).toHaveValue('')
    expect(await caret(page)).toEqual([0, 0, true])
    await expect(pane).toContainText('Először add meg a cégcsoport azonosítót.')
    await expect(byId(page, 'kiosk-load')).toBeDisabled()
  })

  test('a company group with only internal studios offers none', async ({ page, standin }) => {
    await page.route(`${standin.lds}/public/studios?*`, (route) =>
      route.fulfill({ json: { items: [{ id: 's-x', name: 'INTERNAL_Raktár' }] } }),
    )
    await openKioskSettings(page, standin)
    await expect(byId(page, 'kiosk-no-studios')).toHaveText('Nem találhatók stúdiók.')
    await expect(byId(page, 'kiosk-save')).toBeDisabled()
  })
})

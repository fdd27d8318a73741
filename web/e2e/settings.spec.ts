import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { SETTINGS_CODE } from './support/test-build'
import { fakeCalls } from './panel-station'
import type { DesktopBridgeFakeControl } from '../testing/desktop-bridge-fake'
import { STARTED, goToRoute, startRootStation, startStation } from './startup-station'
import { pickOption } from './support/select'

// Each test runs the station's whole start-up before it reaches the hub.
test.describe.configure({ timeout: 60000 })

const tiles = (page: Page) => page.getByTestId('sub-menu-tile')
const dialog = (page: Page, testId: string) =>
  page.getByRole('dialog').filter({ has: page.getByTestId(testId) })
const formDialog = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('modal-form') })
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text })
const posts = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === path)

async function openHub(page: Page) {
  await goToRoute(page, '/settings')
  // The hub's code loads when it is first shown, slowly on a busy machine.
  await expect(page.getByTestId('settings-hub')).toBeVisible(STARTED)
}

async function openStudioHub(page: Page, standin: Standin, username = 'admin') {
  await startStation(page, standin, username)
  await openHub(page)
  await expect(tiles(page)).toHaveCount(15)
}

test.beforeEach(async ({ page, useStandin }) => {
  await useStandin(page)
})

test.describe('studio station', () => {
  test('a user without a settings role sees no tile at a studio, and no desktop footer', async ({
    page,
    standin,
  }) => {
    await startStation(page, standin, 'recepcio')
    await openHub(page)
    await expect(page.getByTestId('page-header')).toContainText('Beállítások')
    await expect(tiles(page)).toHaveCount(0)
    await expect(page.getByTestId('settings-desktop-footer')).toHaveCount(0)
  })

  test('going to the company view replaces the studio tiles with the company ones', async ({
    page,
    standin,
  }) => {
    await openStudioHub(page, standin)
    await expect(tiles(page).first()).toContainText('Üzlet beállítások')
    await page.getByTestId('studio-button').click()
    await page.getByTestId('go-to-root').click()
    await expect(page).toHaveURL(/\/root\/dashboard$/)
    await openHub(page)
    await expect(tiles(page)).toHaveCount(8)
    await expect(tiles(page).first()).toContainText('Cégek')
  })

  test('a studio without a time zone opens and saves with Europe/Budapest', async ({
    page,
    standin,
  }) => {
    await openStudioHub(page, standin)
    await tiles(page).filter({ hasText: 'Üzlet beállítások' }).click()
    const form = formDialog(page)
    await expect(form.getByLabel('Üzlet neve')).toHaveValue('Napfény Belváros')
    await expect(form.getByRole('combobox').filter({ hasText: 'Europe/Budapest' })).toHaveCount(1)
    await expect(form.getByLabel('Minimum fizetendő perc bérlet nélkül')).toHaveValue('0')
    await expect(form.getByLabel('Minimum fizetendő perc bérlet használatakor')).toHaveValue('8')
    await form.getByRole('button', { name: 'Rögzítés' }).click()
    await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
    const [saved] = await posts(standin, '/studio/current')
    expect(saved!.body).toMatchObject({ timezone: 'Europe/Budapest', minimumMinutes: 0 })
  })

  test('a day never set shows empty selects and is posted as null', async ({ page, standin }) => {
    await startStation(page, standin, 'admin')
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/studio/current',
      body: {
        id: 's-1',
        name: 'Napfény Belváros',
        openHourMonday: 8,
        openMinuteMonday: 30,
        closeHourMonday: 2,
        closeMinuteMonday: 0,
      },
    })
    await openHub(page)
    await tiles(page).filter({ hasText: 'Üzlet nyitvatartás' }).click()
    const opening = dialog(page, 'studio-opening')
    const monday = opening.locator('[data-day="Monday"]')
    await expect(monday.locator('[data-field="openHourMonday"]')).toHaveText('08')
    await expect(monday.locator('[data-field="openMinuteMonday"]')).toHaveText('30')
    await expect(opening.locator('[data-field="openHourSunday"]')).toHaveText('')
    await pickOption(page, opening.locator('[data-field="closeHourTuesday"]'), '23')
    await page.getByTestId('studio-opening-save').click()
    await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
    const [saved] = await posts(standin, '/studio/current/opening')
    expect(saved!.body).toMatchObject({
      openHourMonday: 8,
      openMinuteMonday: 30,
      closeHourMonday: 2,
      closeHourTuesday: 23,
      openHourTuesday: null,
      openHourSunday: null,
      closeMinuteSunday: null,
    })
    expect(Object.keys(saved!.body as object)).toHaveLength(28)
  })

  test('a Telegram switch is locked while its incident is off, and saved unchanged', async ({
    page,
    standin,
  }) => {
    await openStudioHub(page, standin)
    await tiles(page).filter({ hasText: 'Értesítési beállítások' }).click()
    const notifications = dialog(page, 'studio-notifications')
    const telegram = notifications.locator('[data-flag="openingIncidentTelegram"]')
    await expect(telegram).toBeEnabled()
    await notifications.locator('[data-flag="openingIncident"]').click()
    await expect(telegram).toBeDisabled()
    await expect(telegram).toHaveAttribute('data-state', 'checked')
    await page.getByTestId('studio-notifications-save').click()
    await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
    const [saved] = await posts(standin, '/studio/current/notification-settings')
    expect(saved!.body).toEqual({
      openingIncident: false,
      openingIncidentTelegram: true,
      autoCloseIncident: true,
      autoCloseIncidentTelegram: true,
      incidentTelegram: true,
      supportTelegram: true,
    })
  })

  test('the request log shows a saved Telegram bot token as [REDACTED]', async ({
    page,
    standin,
  }) => {
    const token = '987654:XYZsecretBotToken'
    // Large enough on both sides for the administrator's corner gesture.
    await page.setViewportSize({ width: 1280, height: 900 })
    await openStudioHub(page, standin)
    await tiles(page).filter({ hasText: 'Telegram beállítások' }).click()
    const form = formDialog(page)
    const tokenField = form.getByLabel('Bot token')
    await expect(tokenField).toHaveAttribute('type', 'password')
    await tokenField.fill(token)
    await form.getByLabel('Chat ID').fill('-1009876543210')
    await form.getByRole('button', { name: 'Rögzítés' }).click()
    await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
    const [saved] = await posts(standin, '/studio/current/telegram-settings')
    expect(saved!.body).toEqual({ botToken: token, chatId: '-1009876543210' })

    const width = page.viewportSize()!.width
    for (let i = 0; i < 5; i++) await page.mouse.click(width - 5, 100)
    await expect(page.getByTestId('settings-code-pad')).toBeVisible()
    await page.keyboard.type(SETTINGS_CODE)
    await page.getByTestId('settings-tab-xhr-log').click()
    const entry = page
      .getByTestId('xhr-entry')
      .filter({ hasText: 'POST' })
      .filter({ hasText: '/studio/current/telegram-settings' })
    await entry.first().getByTestId('xhr-row').click()
    const detail = entry.first().getByTestId('xhr-detail')
    await expect(detail).toContainText('"botToken": "[REDACTED]"')
    await expect(detail).toContainText('-1009876543210')
    await expect(page.getByTestId('xhr-entry')).not.toContainText([token])
  })

  test('a pass type with only a once-a-day limit shows the badge; validFor 0 is refused', async ({
    page,
    standin,
  }) => {
    await openStudioHub(page, standin)
    await tiles(page).filter({ hasText: 'Bérlet típusok beállítása' }).click()
    const row = page.getByTestId('data-table-row').filter({ hasText: '10 alkalmas bérlet' })
    await expect(row).toContainText('120 nap')
    await expect(row.getByTestId('pass-type-restricted')).toHaveCount(0)

    await row.getByTestId('pass-type-usage').click()
    const usage = formDialog(page)
    await expect(usage).toContainText('Bérlet típus adatok')
    await usage.getByRole('switch').nth(1).click()
    await usage.getByRole('button', { name: 'Rögzítés' }).click()
    await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
    await expect(row.getByTestId('pass-type-restricted')).toHaveText('Van megkötés')
    const [constraints] = await posts(standin, '/pass-types/pt-4/constraints')
    expect(constraints!.body).toMatchObject({ oncePerDayOnly: true })

    await row.getByTestId('pass-type-edit').click()
    const edit = formDialog(page)
    await expect(edit.getByLabel('Név')).toHaveValue('10 alkalmas bérlet')
    await edit.getByLabel('Érvényességi idő (nap)').fill('0')
    await edit.getByRole('button', { name: 'Rögzítés' }).click()
    await expect(edit).toContainText('Többnek kell lennie, mint 1')
    expect(await posts(standin, '/pass-types/pt-4')).toHaveLength(0)
  })

  test('the pricing editor groups the stored prices into tiers and saves a tier’s new price', async ({
    page,
    standin,
  }) => {
    await openStudioHub(page, standin)
    await tiles(page).filter({ hasText: 'Bérlet típusok beállítása' }).click()
    const row = page.getByTestId('data-table-row').filter({ hasText: '100 perces bérlet' })
    await row.getByTestId('pass-type-pricing').click()
    const editor = dialog(page, 'pass-type-pricing')
    const tier = (label: string) => editor.locator(`[data-tier="${label}"]`)
    await expect(tier('A').getByTestId('pricing-studio')).toHaveText([
      /Napfény Belváros/,
      /Napfény Buda/,
    ])
    await expect(tier('B').getByTestId('pricing-studio')).toHaveText([/Napfény Debrecen/])
    await expect(tier('A')).toContainText('Perc alapár: 129 Ft')
    await expect(editor.getByTestId('pricing-base-zone').getByTestId('pricing-studio')).toHaveCount(
      0,
    )
    await expect(editor).not.toContainText('INTERNAL_')

    await tier('A').getByTestId('pricing-tier-price').fill('14900')
    await expect(tier('A').getByTestId('pricing-tier-count')).toHaveText('2 üzlet')
    const moved = await page.evaluateHandle(() => new DataTransfer())
    await tier('B')
      .getByTestId('pricing-studio')
      .dispatchEvent('dragstart', { dataTransfer: moved })
    await editor.getByTestId('pricing-base-zone').dispatchEvent('drop', { dataTransfer: moved })
    await expect(editor.getByTestId('pricing-base-zone')).toContainText('Napfény Debrecen')
    await page.getByTestId('pass-type-pricing-save').click()
    await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
    const [saved] = await posts(standin, '/pass-types/pt-1/prices')
    expect(saved!.body).toEqual({
      price: 12900,
      prices: [
        { studioId: 's-1', price: 14900 },
        { studioId: 's-2', price: 14900 },
        { studioId: 's-3', price: 0 },
      ],
    })
    await expect(row).toContainText('12 900')
  })

  test('a failed pricing load says so and offers no save', async ({ page, standin }) => {
    await openStudioHub(page, standin)
    await standin.control('POST', 'fail', { path: '/pass-types/pt-1/prices', status: 500 })
    await tiles(page).filter({ hasText: 'Bérlet típusok beállítása' }).click()
    await page
      .getByTestId('data-table-row')
      .filter({ hasText: '100 perces bérlet' })
      .getByTestId('pass-type-pricing')
      .click()
    await expect(page.getByTestId('pass-type-pricing-failed')).toBeVisible()
    await expect(page.getByTestId('pass-type-pricing-save')).toHaveCount(0)
  })
})

test.describe('desktop program', () => {
  test('an update is asked for natively and its unannounced download shows 0 %', async ({
    page,
    standin,
    desktopBridge,
  }) => {
    await desktopBridge(page, {
      label: 'main',
      answers: {
        // The start-up's own check finds nothing; the hub's finds 2.0.
        'plugin:updater|check': [
          { result: null },
          { result: { version: '2.0', currentVersion: '1.0', body: '', date: '' } },
        ],
        'plugin:app|version': { result: '1.0.7' },
        'plugin:dialog|ask': { result: true },
        'plugin:updater|download_and_install': { hang: true },
      },
    })
    await openStudioHub(page, standin)
    const footer = page.getByTestId('settings-desktop-footer')
    await expect(footer).toContainText('Orvanta Desktop')
    await expect(page.getByTestId('settings-version')).toHaveText('Jelenlegi verzió: 1.0.7')
    await expect(page.getByTestId('settings-last-check')).toContainText('Utolsó keresés időpontja')
    await page.getByTestId('settings-update-check').click()
    await expect(page.getByTestId('settings-update-progress')).toBeVisible()
    const asked = await fakeCalls(page, 'plugin:dialog|ask')
    expect(asked.map((c) => c.args)).toEqual([
      {
        message: 'A Kestrow 2.0 verziója elérhető!\nÚjdonságok: -',
        title: 'Frissítés',
        kind: 'info',
        okLabel: 'Frissítés',
        cancelLabel: 'Mégse',
      },
    ])
    await page.evaluate(() =>
      (
        window as unknown as { __ORVANTA_BRIDGE_FAKE__: DesktopBridgeFakeControl }
      ).__ORVANTA_BRIDGE_FAKE__.emit('updater-progress', {
        event: 'Started',
        data: { contentLength: null },
      }),
    )
    await expect(page.getByTestId('settings-update-percent')).toHaveText('0 %')
    await expect(page.getByTestId('settings-update-bytes')).toHaveText('0 / 0')
  })

  test('a narrow window shows the version but no check button', async ({
    page,
    standin,
    desktopBridge,
  }) => {
    await desktopBridge(page, {
      label: 'main',
      answers: {
        'plugin:updater|check': { result: null },
        'plugin:app|version': { result: '1.0.7' },
      },
    })
    await page.setViewportSize({ width: 900, height: 800 })
    await openStudioHub(page, standin)
    await expect(page.getByTestId('settings-version')).toHaveText('Jelenlegi verzió: 1.0.7')
    await expect(page.getByTestId('settings-update-check')).toHaveCount(0)
    await expect(page.getByTestId('settings-last-check')).toHaveCount(0)
  })
})

test.describe('company-wide station', () => {
  test('a user without a settings role sees only the currency rates at root', async ({
    page,
    standin,
    useStandinHosts,
  }) => {
    await useStandinHosts(page)
    await startRootStation(page, standin, 'recepcio')
    await openHub(page)
    await expect(tiles(page)).toHaveText([/Deviza váltók/])
  })
})

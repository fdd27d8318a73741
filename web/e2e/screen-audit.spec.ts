import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import type { DesktopBridgeFakeOptions } from '../testing/desktop-bridge-fake'
import {
  BED_PHASES,
  STUDIO_SETTINGS_SCREENS,
  expectScreenReadable,
  settled,
} from './support/screen-audit'
import { chooseEnglishOnce, expectNoHungarianInEnglish } from './support/own-texts'
import { STARTED, STUDIO, goToRoute, startRootStation, startStation } from './startup-station'
import { KIOSK_DEVICE, prepareKioskStation } from './kiosk-station'
import { DASHBOARD_VIEWS } from './support/dashboard'

// Each station's main screens as a user meets them, at the two common screen
// sizes and in both colour modes: nothing a user must press is covered, every
// text has a colour that stands out from its ground, and no message key or
// library English shows; then once in English, where no Hungarian of the
// interface's own may be left. One logged-in page per station walks all its screens.

test.describe.configure({ timeout: 240000 })

/** The demo studio as the header's studio list hands it over, its address under its name. */
const DEMO_STUDIO = { ...STUDIO, address: '1052 Budapest, Váci utca 10.' }

/** The page as the program's window shows it: its register status lights in the header, all on. */
async function inProgramWindow(
  page: Page,
  standin: Standin,
  desktopBridge: (page: Page, options?: DesktopBridgeFakeOptions) => Promise<void>,
) {
  await desktopBridge(page, { answers: { is_tv_screen_open: { result: false } } })
  await standin.control('POST', 'health', {
    isLegacyPortAvailable: true,
    numberOfLegacySockets: 3,
    posSocketStatus: 'connected',
  })
}

/** Every report panel of the dashboard view has shown its content or its error. */
async function dashboardLoaded(page: Page) {
  await expect(page.getByTestId('dashboard-page')).toBeVisible(STARTED)
  // A panel loads once it is in view, and a resize makes the view afresh: bring
  // each into view until none waits any more.
  await expect(async () => {
    const panels = page.locator('[data-report]')
    for (let i = 0; i < (await panels.count()); i += 1)
      await panels.nth(i).scrollIntoViewIfNeeded({ timeout: 2000 })
    await expect(page.getByTestId('report-panel-placeholder')).toHaveCount(0, { timeout: 2000 })
    await expect(page.getByTestId('report-panel-loading')).toHaveCount(0, { timeout: 2000 })
  }).toPass(STARTED)
  await page.evaluate(() => scrollTo(0, 0))
}

const CASH_DISCREPANCIES = {
  items: [
    ['2026-03-02T18:05:00.000Z', 's-1', 'Napfény Belváros', 'Balogh Réka', 1500, 0, -1500],
    ['2026-03-02T19:40:00.000Z', 's-2', 'Napfény Buda', 'Szabó Márton', 0, 200, 200],
    ['2026-03-03T18:10:00.000Z', 's-3', 'Napfény Debrecen', '', 350, 0, -350],
  ].map(([date, studioId, studioName, employeeName, missing, surplus, total]) => ({
    date,
    studioId,
    studioName,
    employeeName,
    missing,
    surplus,
    total,
  })),
  byStudio: [
    { studioName: 'Napfény Belváros', total: -1500 },
    { studioName: 'Napfény Buda', total: 200 },
    { studioName: 'Napfény Debrecen', total: -350 },
  ],
  total: { missing: 1850, surplus: 200, total: -1650 },
}

/** Puts the demo studio's three beds into undressing, tanning and cooling. */
async function showBedPhases(page: Page, standin: Standin) {
  for (const [deviceId, status] of BED_PHASES)
    await standin.control('POST', 'events', {
      event: 'device_status',
      data: { deviceId, status, remaining: 100, elapsed: 20 },
    })
  for (const [deviceId, status] of BED_PHASES)
    await expect(
      page.locator(`[data-testid="bed-card"][data-bed-id="${deviceId}"]`),
    ).toHaveAttribute('data-status', status)
}

/** One screen audited as it is, then looked at in English. */
async function expectScreenSound(
  page: Page,
  screen: string,
  ready: () => Promise<void> = async () => {},
) {
  await expectScreenReadable(page, screen, ready)
  await expectNoHungarianInEnglish(page, screen)
}

async function chooseView(page: Page, label: string) {
  const dialog = page.getByTestId('modal')
  await page.getByTestId('dashboard-fab-button').click()
  await dialog.getByTestId('dashboard-filter-view').click()
  await page.getByRole('option', { name: label, exact: true }).click()
  await dialog.getByTestId('modal-close').click()
  await expect(dialog).toHaveCount(0)
}

test.describe('the front desk', () => {
  test.beforeEach(async ({ page, useStandin }) => {
    await useStandin(page)
  })

  test('the bed dashboard, the session opening, a sale to its cash step, the purchases and the closing', async ({
    page,
    standin,
    desktopBridge,
  }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    await inProgramWindow(page, standin, desktopBridge)
    await startStation(page, standin, 'recepcio', DEMO_STUDIO)
    await expect(page.getByTestId('legacy-status')).toContainText('Socket (3)', STARTED)
    await expect(page.getByTestId('bed-card')).toHaveCount(3, STARTED)
    const opening = page.getByTestId('start-cashier-session')
    await expect(opening).toBeVisible(STARTED)
    await chooseEnglishOnce(page, 'profile menu')
    await expectScreenSound(page, 'cashier-session opening', () => expect(opening).toBeVisible())

    await opening
      .getByTestId('cash-register-counter-d-cr-1')
      .getByTestId('count-amount')
      .fill('1000')
    await opening
      .getByTestId('cash-register-counter-d-cr-2')
      .getByTestId('count-amount')
      .fill('2000')
    await opening.getByTestId('open-session').click()
    const column = page.getByTestId('checkout-column')
    await expect(column).toBeVisible(STARTED)
    // The beds in their phases, so their cards show their phase strips.
    await showBedPhases(page, standin)
    await expectScreenSound(page, 'bed dashboard', () => expect(column).toBeVisible())

    await page.getByTestId('checkout-items-add').click()
    const card = page.locator('[data-testid="product-card"][data-product-id="p-1"]')
    await expectScreenSound(page, 'product grid', () => expect(card).toBeVisible())
    await card.hover()
    await expect(card.getByTestId('product-stock')).toHaveText('12 elérhető')
    await card.click()
    await page.getByTestId('checkout-open').click()
    const overview = page.getByTestId('checkout-overview')
    await expect(overview).toBeVisible()
    await expectScreenSound(page, 'checkout drawer', () => expect(overview).toBeVisible())

    await page.getByTestId('payment-button').filter({ hasText: 'készpénz' }).first().click()
    const cash = page.getByTestId('pay-with-cash').first()
    await expect(cash).toBeVisible()
    await expectScreenSound(page, 'cash step', () => expect(cash).toBeVisible())
    await cash.getByTestId('cash-add-5000').click()
    await page.getByTestId('cash-finish').click()
    await page.getByTestId('fulfill-finish').click()
    await expect(page.getByTestId('bed-grid')).toBeVisible()

    await goToRoute(page, '/checkout')
    const rows = page.getByTestId('data-table-row')
    await expect(rows.first()).toBeVisible(STARTED)
    await expectScreenSound(page, 'purchase list', () => expect(rows.first()).toBeVisible())

    await goToRoute(page, '/cashier-session/close')
    const closing = page.getByTestId('close-cashier-session')
    await expect(closing).toBeVisible(STARTED)
    await expectScreenSound(page, 'cashier-session closing', () => expect(closing).toBeVisible())
  })
})

test.describe('the kiosk', () => {
  test('its welcome screen and its problem report', async ({ page, standin }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    // A real station's device id is a UUID, which the version badge in the corner shows whole.
    await prepareKioskStation(page, standin, { device: '1b4e28ba-2fa1-41d2-883f-0016d3cca427' })
    await page.goto('/kiosk/welcome')
    await chooseEnglishOnce(page, 'flags')
    const welcome = page.getByTestId('kiosk-welcome-problem-report')
    await expect(welcome).toBeVisible(STARTED)
    await expectScreenSound(page, 'kiosk welcome', () => expect(welcome).toBeVisible())
    // The report's fields show where to type before anything is typed.
    await page.getByTestId('kiosk-welcome-problem-report').click(STARTED)
    const report = page.getByTestId('kiosk-problem-dialog')
    await expect(report).toBeVisible()
    await expectScreenSound(page, 'kiosk problem report', () => expect(report).toBeVisible())
    await report.getByTestId('kiosk-incident-close').click()
    await expect(report).toHaveCount(0)
  })

  test('its items, its cart and the tickets of a sale', async ({ page, standin }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    // A logged-in customer with two beds in the cart, held by this kiosk as its items
    // screen leaves them.
    const held = [
      { id: 'd-1', placeNumber: 1, minutePrice: 250, reserved: true, name: 'Szolárium 1' },
      { id: 'd-2', placeNumber: 2, minutePrice: 250, reserved: true, name: 'Szolárium 2' },
    ]
    for (const bed of held) {
      const reserved = await fetch(`${standin.api}/kiosk/devices/${bed.id}/reserve`, {
        method: 'POST',
        headers: {
          'X-Device-Id': KIOSK_DEVICE,
          'X-Device-Type': 'kiosk',
          'X-Studio-Id': STUDIO.id,
        },
      })
      expect(reserved.status).toBe(201)
    }
    await prepareKioskStation(page, standin, {
      user: { id: 'u-1', fullName: 'Kovács Anna', email: 'anna@pelda.example' },
      sessions: held.map((device) => ({ device, seconds: 360, parts: [] })),
    })
    await page.goto('/kiosk/items')
    const beds = page.getByTestId('kiosk-bed')
    await expect(beds).toHaveCount(3, STARTED)
    await chooseEnglishOnce(page, 'flags')
    await expectScreenSound(page, 'kiosk items', () => expect(beds.first()).toBeVisible())

    // The one bed the cart does not hold yet.
    await beds.last().click()
    const minutes = page.getByTestId('kiosk-time-selector')
    await expect(minutes).toBeVisible()
    await expectScreenSound(page, 'kiosk minute picker', () => expect(minutes).toBeVisible())
    await minutes.getByTestId('kiosk-time-selector-close').click()
    await expect(minutes).toHaveCount(0)

    await goToRoute(page, '/kiosk/cart')
    const cart = page.getByTestId('kiosk-cart')
    await expect(cart).toBeVisible(STARTED)
    // The items screen fades out while the cart comes in: only the cart is audited.
    await expect(beds).toHaveCount(0)
    await expectScreenSound(page, 'kiosk cart', () => expect(cart).toBeVisible())

    // The customer pays at the terminal; the screen that follows holds a ticket per bed.
    await standin.control('POST', 'terminal-auto', { seconds: 1 })
    await page.getByTestId('kiosk-pay-card').click()
    const success = page.getByTestId('kiosk-success')
    await expect(success).toBeVisible(STARTED)
    await expect(success.getByTestId('kiosk-ticket')).toHaveCount(2)
    // It goes back to the welcome screen by itself after 30 s: each window size is checked
    // on a fresh visit, as the tickets stay until the next sale.
    await expectScreenSound(page, 'kiosk tickets', async () => {
      if (await success.isVisible()) await success.getByTestId('kiosk-success-back').click()
      await expect(page).toHaveURL(/\/kiosk\/welcome$/, STARTED)
      // Screens change out-in: the tickets are gone before they come back.
      await expect(success).toHaveCount(0, STARTED)
      await goToRoute(page, '/kiosk/success')
      await expect(success.getByTestId('kiosk-ticket')).toHaveCount(2, STARTED)
    })
  })

  test('after the kiosk the staff interface comes back in the staff member’s own mode', async ({
    page,
    standin,
    useStandin,
  }) => {
    await useStandin(page)
    await page.addInitScript(() => {
      if (sessionStorage.getItem('e2e-light-chosen')) return
      sessionStorage.setItem('e2e-light-chosen', '1')
      localStorage.setItem('kestrow-color-mode', 'light')
    })
    await prepareKioskStation(page, standin)
    await page.goto('/kiosk/items')
    await expect(page.getByTestId('kiosk-bed')).toHaveCount(3, STARTED)
    await expect(page.locator('html')).toHaveClass(/\bdark\b/)

    // The station goes back to the staff interface.
    const token = (await standin.control('POST', 'token', { username: 'recepcio' })) as {
      access_token: string
    }
    await page.evaluate((jwt) => {
      localStorage.setItem('kestrow_AppState_mode', 'kestrow')
      localStorage.setItem('kestrow_AppState_jwt', jwt)
    }, token.access_token)
    await page.goto('/machines')
    await expect(page.getByTestId('menu-bar')).toBeVisible(STARTED)
    await expect(page.getByTestId('bed-card')).toHaveCount(3, STARTED)
    await expect(page.locator('html')).not.toHaveClass(/\bdark\b/)
    expect(await page.evaluate(() => localStorage.getItem('kestrow-color-mode'))).toBe('light')
  })
})

test.describe('the back office', () => {
  test.beforeEach(async ({ page, useStandinHosts }) => {
    await useStandinHosts(page)
  })

  test('the profile menu and every dashboard view', async ({ page, standin }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    await startRootStation(page, standin, 'admin')
    await chooseEnglishOnce(page, 'profile menu')
    await page.getByTestId('profile-avatar').click()
    const badges = page.getByTestId('role-badge')
    await expect(badges).toContainText(['adminisztrátor', 'alkalmazásbeállítások'])
    await expectScreenSound(page, 'profile menu', () => expect(badges.first()).toBeVisible())
    await page.keyboard.press('Escape')
    await expect(badges).toHaveCount(0)

    // A period with cash discrepancies, as most are: the store overview's table is filled.
    await standin.control('POST', 'answer', {
      path: '/dashboard/business-summary/cash-discrepancies',
      method: 'GET',
      body: CASH_DISCREPANCIES,
    })
    for (const view of DASHBOARD_VIEWS) {
      await chooseView(page, view)
      await expectScreenSound(page, `dashboard "${view}"`, () => dashboardLoaded(page))
    }
  })

  test('the product list, the shift editor and the employees menu', async ({ page, standin }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    await startRootStation(page, standin, 'admin')
    await chooseEnglishOnce(page, 'profile menu')
    await goToRoute(page, '/root/products/list')
    const rows = page.getByTestId('data-table-row')
    await expect(rows.first()).toBeVisible(STARTED)
    await expectScreenSound(page, 'product list', () => expect(rows.first()).toBeVisible())

    await goToRoute(page, '/root/employees/worktime2')
    const saved = page.getByTestId('worktime-save-state')
    await expect(saved).toContainText('Automatikusan mentve.', STARTED)
    await expectScreenSound(page, 'shift editor', () => expect(saved).toBeVisible())

    await goToRoute(page, '/root/employees')
    const menu = page.getByTestId('working-area')
    // The two presence lists' tiles say what they list.
    await expect(menu).toContainText(
      'A kioszkból indított takarítói jelenlétek és a kitakarított gépek listája.',
      STARTED,
    )
    await expect(menu).toContainText(
      'A heartbeat üzenetek alapján rögzített üzleti jelenlétek listája.',
    )
    await expectScreenSound(page, 'employees menu')
  })

  test('a studio’s settings hub and its screens under the floating help button', async ({
    page,
    standin,
    useStandin,
    desktopBridge,
  }) => {
    await useStandin(page)
    await page.setViewportSize({ width: 1366, height: 768 })
    // A manager's header in the program's window: the studio's message button beside the
    // register status lights.
    await inProgramWindow(page, standin, desktopBridge)
    await startStation(page, standin, 'admin', DEMO_STUDIO)
    await chooseEnglishOnce(page, 'profile menu')
    // A manager's bed dashboard: the session opening's column, its register choice at its end.
    const opening = page.getByTestId('start-cashier-session')
    await expect(opening).toBeVisible(STARTED)
    await expectScreenSound(page, 'manager’s bed dashboard', () => expect(opening).toBeVisible())
    for (const [path, testid] of STUDIO_SETTINGS_SCREENS) {
      await goToRoute(page, path)
      const shown = page.getByTestId(testid).first()
      await expect(shown).toBeVisible(STARTED)
      await settled(page)
      await expectScreenSound(page, path, () => expect(shown).toBeVisible())
    }
  })
})

import type { Page } from '@playwright/test'
import { expect, test } from './support/fixtures'
import { STUDIO_SETTINGS_SCREENS, expectScreenReadable, settled } from './support/screen-audit'
import { STARTED, goToRoute, startRootStation, startStation } from './startup-station'
import { prepareKioskStation } from './kiosk-station'
import { DASHBOARD_VIEWS } from './support/dashboard'

// Each station's main screens as a user meets them, at the two common screen
// sizes and in both colour modes: nothing a user must press is covered, every
// text has a colour that stands out from its ground, and no message key or
// library English shows. One logged-in page per station walks all its screens.

test.describe.configure({ timeout: 240000 })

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
  }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    await startStation(page, standin, 'recepcio')
    await expect(page.getByTestId('bed-card')).toHaveCount(3, STARTED)
    const opening = page.getByTestId('start-cashier-session')
    await expect(opening).toBeVisible(STARTED)
    await expectScreenReadable(page, 'cashier-session opening', () => expect(opening).toBeVisible())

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
    await expectScreenReadable(page, 'bed dashboard', () => expect(column).toBeVisible())

    await page.getByTestId('checkout-items-add').click()
    const card = page.locator('[data-testid="product-card"][data-product-id="p-1"]')
    await expectScreenReadable(page, 'product grid', () => expect(card).toBeVisible())
    await card.hover()
    await expect(card.getByTestId('product-stock')).toHaveText('12 elérhető')
    await card.click()
    await page.getByTestId('checkout-open').click()
    const overview = page.getByTestId('checkout-overview')
    await expect(overview).toBeVisible()
    await expectScreenReadable(page, 'checkout drawer', () => expect(overview).toBeVisible())

    await page.getByTestId('payment-button').filter({ hasText: 'készpénz' }).first().click()
    const cash = page.getByTestId('pay-with-cash').first()
    await expect(cash).toBeVisible()
    await expectScreenReadable(page, 'cash step', () => expect(cash).toBeVisible())
    await cash.getByTestId('cash-add-5000').click()
    await page.getByTestId('cash-finish').click()
    await page.getByTestId('fulfill-finish').click()
    await expect(page.getByTestId('bed-grid')).toBeVisible()

    await goToRoute(page, '/checkout')
    const rows = page.getByTestId('data-table-row')
    await expect(rows.first()).toBeVisible(STARTED)
    await expectScreenReadable(page, 'purchase list', () => expect(rows.first()).toBeVisible())

    await goToRoute(page, '/cashier-session/close')
    const closing = page.getByTestId('close-cashier-session')
    await expect(closing).toBeVisible(STARTED)
    await expectScreenReadable(page, 'cashier-session closing', () => expect(closing).toBeVisible())
  })
})

test.describe('the kiosk', () => {
  test('its problem report, its items and its cart', async ({ page, standin }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    await prepareKioskStation(page, standin)
    await page.goto('/kiosk/welcome')
    // The report's fields show where to type before anything is typed.
    await page.getByTestId('kiosk-welcome-problem-report').click(STARTED)
    const report = page.getByTestId('kiosk-problem-dialog')
    await expect(report).toBeVisible()
    await expectScreenReadable(page, 'kiosk problem report', () => expect(report).toBeVisible())
    await report.getByTestId('kiosk-incident-close').click()
    await expect(report).toHaveCount(0)

    // The walk's window sizes greet a customer on the welcome screen; the greeting lies
    // over the next screen for a moment.
    await goToRoute(page, '/kiosk/items')
    await expect(page.getByTestId('kiosk-greeting')).toHaveCount(0, STARTED)
    const beds = page.getByTestId('kiosk-bed')
    await expect(beds).toHaveCount(3, STARTED)
    await expectScreenReadable(page, 'kiosk items', () => expect(beds.first()).toBeVisible())

    await beds.first().click()
    const minutes = page.getByTestId('kiosk-time-selector')
    await expect(minutes).toBeVisible()
    await expectScreenReadable(page, 'kiosk minute picker', () => expect(minutes).toBeVisible())
    await minutes.getByTestId('kiosk-time-selector-close').click()
    await expect(minutes).toHaveCount(0)

    await goToRoute(page, '/kiosk/cart')
    const cart = page.getByTestId('kiosk-cart')
    await expect(cart).toBeVisible(STARTED)
    // The items screen fades out while the cart comes in: only the cart is audited.
    await expect(beds).toHaveCount(0)
    await expectScreenReadable(page, 'kiosk cart', () => expect(cart).toBeVisible())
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
    await page.getByTestId('profile-avatar').click()
    const badges = page.getByTestId('role-badge')
    await expect(badges).toContainText(['adminisztrátor', 'alkalmazásbeállítások'])
    await expectScreenReadable(page, 'profile menu', () => expect(badges.first()).toBeVisible())
    await page.keyboard.press('Escape')
    await expect(badges).toHaveCount(0)

    for (const view of DASHBOARD_VIEWS) {
      await chooseView(page, view)
      await expectScreenReadable(page, `dashboard "${view}"`, () => dashboardLoaded(page))
    }
  })

  test('the product list, the shift editor and the employees menu', async ({ page, standin }) => {
    await page.setViewportSize({ width: 1366, height: 768 })
    await startRootStation(page, standin, 'admin')
    await goToRoute(page, '/root/products/list')
    const rows = page.getByTestId('data-table-row')
    await expect(rows.first()).toBeVisible(STARTED)
    await expectScreenReadable(page, 'product list', () => expect(rows.first()).toBeVisible())

    await goToRoute(page, '/root/employees/worktime2')
    const saved = page.getByTestId('worktime-save-state')
    await expect(saved).toContainText('Automatikusan mentve.', STARTED)
    await expectScreenReadable(page, 'shift editor', () => expect(saved).toBeVisible())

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
    await expectScreenReadable(page, 'employees menu')
  })

  test('a studio’s settings hub and its screens under the floating help button', async ({
    page,
    standin,
    useStandin,
  }) => {
    await useStandin(page)
    await page.setViewportSize({ width: 1366, height: 768 })
    await startStation(page, standin, 'admin')
    for (const [path, testid] of STUDIO_SETTINGS_SCREENS) {
      await goToRoute(page, path)
      const shown = page.getByTestId(testid).first()
      await expect(shown).toBeVisible(STARTED)
      await settled(page)
      await expectScreenReadable(page, path, () => expect(shown).toBeVisible())
    }
  })
})

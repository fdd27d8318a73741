import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { routesOfApp, walkRoutes, walkTabs, watchRequests } from './support/route-walk'
import { SETTINGS_CODE } from './support/test-build'
import { expectAccessible, expectKeyboardReaches, tabTo } from './support/accessibility'
import { settled } from './support/screen-audit'
import {
  DEMO_COMPANY,
  STARTED,
  STUDIO,
  goToRoute,
  prepareStation,
  startRootStation,
  startStation,
} from './startup-station'
import { prepareKioskStation } from './kiosk-station'
import { GYM_ENTRY_BRIDGE, prepareGymStation } from './gym-station'

// Every station's main screens as a user reaches them, checked by axe-core
// against WCAG 2.1 A and AA in both colour modes. One page per station walks
// all its screens.

test.describe.configure({ timeout: 120000 })
test.use({ viewport: { width: 1366, height: 768 } })

const BED = { id: 'd-1', placeNumber: 1, minutePrice: 250, reserved: true, name: 'Szolárium 1' }

// Beside the demo studio's three ready beds, one bed in every other status a bed
// passes through or stops in, so each status's card is checked on the screens
// that draw bed cards.
const OTHER_STATUSES = [
  'preparation',
  'browning',
  'cooling',
  'paused',
  'cleaning',
  'error',
  'offline',
  'disabled',
]
const BEDS_IN_EVERY_STATUS = 3 + OTHER_STATUSES.length

async function addBedsInEveryStatus(standin: Standin) {
  await standin.control('POST', 'records', {
    collection: 'devices',
    records: OTHER_STATUSES.map((status, i) => ({
      id: `d-${status}`,
      name: `Szolárium ${i + 4}`,
      type: i % 2 === 0 ? 'lay_down_tanning_bed' : 'stand_up_tanning_bed',
      tanningBedType: 'Ergoline 600',
      status,
      reserved: false,
      studioId: STUDIO.id,
      placeNumber: i + 4,
      minutesMax: 20,
      minutePrice: 220,
      intensity: (i % 5) + 1,
      elapsed: 30,
      remaining: 90,
      coolingSeconds: 180,
      cleaningSeconds: 300,
      queue: [],
    })),
  })
}

test('the front desk: the login and the cash step by keyboard, the bed dashboard with a bed in every status, the product grid, the drawer, the purchases and the closing', async ({
  page,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  await useStandin(page)
  await useStandinHosts(page)
  await prepareStation(page, standin, { company: DEMO_COMPANY, studio: STUDIO })
  await addBedsInEveryStatus(standin)
  await page.goto('/machines')
  const login = page.getByTestId('login-view')
  await expectAccessible(page, 'login', () => expect(login).toBeVisible(STARTED))
  // The login is used with the keyboard alone.
  await tabTo(page, 'login-email')
  await page.keyboard.type('recepcio')
  await tabTo(page, 'login-password')
  await page.keyboard.type('demo1234')
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur())
  await expectKeyboardReaches(page, login)
  await tabTo(page, 'login-submit')
  await page.keyboard.press('Enter')

  const opening = page.getByTestId('start-cashier-session')
  await expectAccessible(page, 'cashier-session opening', () =>
    expect(opening).toBeVisible(STARTED),
  )
  await opening.getByTestId('cash-register-counter-d-cr-1').getByTestId('count-amount').fill('1000')
  await opening.getByTestId('cash-register-counter-d-cr-2').getByTestId('count-amount').fill('2000')
  await opening.getByTestId('open-session').click()
  const column = page.getByTestId('checkout-column')
  await expectAccessible(page, 'bed dashboard', async () => {
    await expect(column).toBeVisible(STARTED)
    await expect(page.getByTestId('bed-card')).toHaveCount(BEDS_IN_EVERY_STATUS, STARTED)
  })

  await page.getByTestId('checkout-items-add').click()
  // The demo studio is out of eye shields: their stock, looked up as the pointer
  // passes, is red.
  const product = (id: string) =>
    page.locator(`[data-testid="product-card"][data-product-id="${id}"]`)
  await expectAccessible(page, 'product grid', async () => {
    await product('p-2').hover()
    await expect(product('p-2').getByTestId('product-stock')).toHaveText(/^0 elérhető/, STARTED)
  })
  await product('p-1').click()
  await page.getByTestId('checkout-open').click()
  const overview = page.getByTestId('checkout-overview')
  await expectAccessible(page, 'checkout drawer', () => expect(overview).toBeVisible())

  await page.getByTestId('payment-button').filter({ hasText: 'készpénz' }).first().click()
  const cash = page.getByTestId('pay-with-cash').first()
  await expectAccessible(page, 'cash step', () => expect(cash).toBeVisible())
  // So is the cash step.
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur())
  await expectKeyboardReaches(page, cash)
  // A note added by mistake is taken back and the right one added.
  await tabTo(page, 'cash-add-1000')
  await page.keyboard.press('Enter')
  await expect(cash.getByTestId('cash-line')).toHaveCount(1)
  await tabTo(page, 'cash-line')
  await page.keyboard.press('Enter')
  await expect(cash.getByTestId('cash-line')).toHaveCount(0)
  await tabTo(page, 'cash-add-5000')
  await page.keyboard.press('Enter')
  await expect(cash.getByTestId('cash-line')).toContainText('5000 Ft')
  await tabTo(page, 'cash-finish')
  await page.keyboard.press('Enter')
  await page.getByTestId('fulfill-finish').click()
  await expect(page.getByTestId('bed-grid')).toBeVisible()

  await goToRoute(page, '/checkout')
  const rows = page.getByTestId('data-table-row')
  await expectAccessible(page, 'purchase list', () => expect(rows.first()).toBeVisible(STARTED))

  await goToRoute(page, '/cashier-session/close')
  const closing = page.getByTestId('close-cashier-session')
  await expectAccessible(page, 'cashier-session closing', () =>
    expect(closing).toBeVisible(STARTED),
  )
})

test('the kiosk: its welcome and its problem report, its items with a bed in every status, and its cart', async ({
  page,
  standin,
}) => {
  await addBedsInEveryStatus(standin)
  await prepareKioskStation(page, standin, {
    sessions: [{ device: BED, seconds: 360, parts: [] }],
  })
  await page.goto('/kiosk/welcome')
  const welcome = page.getByTestId('kiosk-welcome')
  await expectAccessible(page, 'kiosk welcome', () => expect(welcome).toBeVisible(STARTED))
  // A dialog over the welcome screen is checked as what a customer can reach meanwhile.
  await page.getByTestId('kiosk-welcome-problem-report').click()
  const report = page.getByTestId('kiosk-problem-dialog')
  await expectAccessible(page, 'kiosk problem report', () => expect(report).toBeVisible())
  await report.getByTestId('kiosk-incident-close').click()
  await expect(report).toHaveCount(0)

  await goToRoute(page, '/kiosk/items')
  const beds = page.getByTestId('kiosk-bed')
  // A screen that is leaving fades out while the next comes in: each is checked alone.
  await expect(welcome).toHaveCount(0, STARTED)
  await expectAccessible(page, 'kiosk items', () =>
    expect(beds).toHaveCount(BEDS_IN_EVERY_STATUS, STARTED),
  )

  await goToRoute(page, '/kiosk/cart')
  const cart = page.getByTestId('kiosk-cart')
  await expect(beds).toHaveCount(0, STARTED)
  await expectAccessible(page, 'kiosk cart', () => expect(cart).toBeVisible(STARTED))
})

test('the back office: its dashboard, the product list and the shift editor', async ({
  page,
  standin,
  useStandinHosts,
}) => {
  await useStandinHosts(page)
  await startRootStation(page, standin, 'admin')
  await expectAccessible(page, 'dashboard', async () => {
    await expect(page.getByTestId('dashboard-page')).toBeVisible(STARTED)
    await expect(page.getByTestId('report-panel-loading')).toHaveCount(0, STARTED)
  })

  await goToRoute(page, '/root/products/list')
  const rows = page.getByTestId('data-table-row')
  await expectAccessible(page, 'product list', () => expect(rows.first()).toBeVisible(STARTED))

  await goToRoute(page, '/root/employees/worktime2')
  const saved = page.getByTestId('worktime-save-state')
  await expectAccessible(page, 'shift editor', () =>
    expect(saved).toContainText('Automatikusan mentve.', STARTED),
  )
})

test('a studio’s settings hub and the staff member’s own schedule', async ({
  page,
  standin,
  useStandin,
}) => {
  // The admin's own month: an accepted shift and a draft.
  const today = new Date()
  const shift = (id: string, day: number, status: string) => ({
    id,
    employeeId: 'e-3',
    studioId: STUDIO.id,
    year: today.getFullYear(),
    month: today.getMonth() + 1,
    day,
    fromHours: 8,
    fromMinutes: 0,
    toHours: 14,
    toMinutes: 0,
    status,
  })
  await standin.control('POST', 'records', {
    collection: 'shifts',
    records: [shift('sh-a11y-1', 2, 'approved'), shift('sh-a11y-2', 3, 'draft')],
  })
  await useStandin(page)
  await startStation(page, standin, 'admin')
  await goToRoute(page, '/settings')
  const hub = page.getByTestId('settings-hub')
  await expectAccessible(page, 'settings hub', async () => {
    await expect(hub).toBeVisible(STARTED)
    await settled(page)
  })

  await goToRoute(page, '/worktime-scheduler')
  await expect(hub).toHaveCount(0, STARTED)
  await expectAccessible(page, 'own schedule', () =>
    expect(page.getByTestId('own-shift')).toHaveCount(2, STARTED),
  )
})

test('the TV screen with a bed in every status', async ({
  page,
  standin,
  desktopBridge,
  useStandin,
}) => {
  await addBedsInEveryStatus(standin)
  await desktopBridge(page, { label: 'tv-screen' })
  await useStandin(page)
  await page.addInitScript((company) => {
    localStorage.setItem('kestrow_AppState_company', JSON.stringify({ id: company }))
    localStorage.setItem('kestrow_AppState', JSON.stringify({ id: 's-1' }))
  }, DEMO_COMPANY.id)
  await page.goto('/')
  const cards = page.getByTestId('tv-machine')
  await expectAccessible(page, 'TV screen', async () => {
    await expect(cards).toHaveCount(BEDS_IN_EVERY_STATUS, STARTED)
    await expect(page.getByTestId('tv-studio-name')).toBeVisible()
  })
})

test('the gym entry and its scan panel', async ({ page, desktopBridge, useStandinHosts }) => {
  await desktopBridge(page, GYM_ENTRY_BRIDGE)
  await useStandinHosts(page)
  await prepareGymStation(page)
  await page.goto('/')
  await expectAccessible(page, 'gym entry', () =>
    expect(page.getByTestId('fitness-app')).toBeVisible(STARTED),
  )
  await page.getByTestId('gym-pass').click()
  await expectAccessible(page, 'gym scan panel', () =>
    expect(page.getByTestId('gym-panel-title')).toBeVisible(),
  )
})

// Every route of the router's table, with the dialogs its lists open, in the station that
// shows it: the back office's under /root, the kiosk's under /kiosk, the front desk the
// rest, as a cashier with an open session. The routes come from the running app.
const ofBackOffice = (path: string) => path.startsWith('/root/')
const ofKiosk = (path: string) => path.startsWith('/kiosk/')

async function expectWalked(
  page: Page,
  openRequests: () => number,
  station: (p: string) => boolean,
) {
  const routes = (await routesOfApp(page)).filter((r) => station(r.path))
  const seen = await walkRoutes(
    page,
    openRequests,
    routes.filter((r) => !r.parameters).map((r) => r.path),
  )
  // A screen that takes parameters is reached from a row of a list.
  for (const route of routes.filter((r) => r.parameters)) {
    const pattern = new RegExp(`^${route.path.replace(/:[^/]+/g, '[^/]+')}$`)
    expect
      .soft(
        seen.some((p) => pattern.test(p)),
        `${route.path} is reached from a list`,
      )
      .toBe(true)
  }
}

test.describe('every route and the dialogs its lists open', () => {
  test.describe.configure({ timeout: 300000 })

  test('in the back office', async ({ page, standin, useStandinHosts }) => {
    const openRequests = watchRequests(page)
    await useStandinHosts(page)
    await startRootStation(page, standin, 'admin')
    await expect(page.getByTestId('dashboard-page')).toBeVisible(STARTED)
    await expectWalked(page, openRequests, ofBackOffice)
  })

  test('at the front desk', async ({ page, standin, useStandin }) => {
    const openRequests = watchRequests(page)
    await useStandin(page)
    await startStation(page, standin, 'recepcio')
    const opening = page.getByTestId('start-cashier-session')
    await expect(opening).toBeVisible(STARTED)
    await opening
      .getByTestId('cash-register-counter-d-cr-1')
      .getByTestId('count-amount')
      .fill('1000')
    await opening
      .getByTestId('cash-register-counter-d-cr-2')
      .getByTestId('count-amount')
      .fill('2000')
    await opening.getByTestId('open-session').click()
    await expect(page.getByTestId('checkout-column')).toBeVisible(STARTED)
    // Every control of the header shows where the keyboard is.
    await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur())
    await expectKeyboardReaches(page, page.getByTestId('main-header'))
    await expectWalked(page, openRequests, (p) => !ofBackOffice(p) && !ofKiosk(p))

    // The customer search with its matches (a customer's sheet is what a row of the
    // customer list opens, walked above).
    await goToRoute(page, '/machines')
    await page.getByTestId('user-state-guest').click()
    const search = page.getByTestId('user-search')
    await search.getByTestId('user-search-input').fill('anna')
    const match = search.getByRole('cell', { name: 'anna@pelda.example' })
    await expectAccessible(page, 'customer search', () => expect(match).toBeVisible(STARTED))
    await page.keyboard.press('Escape')
    await expect(search).toHaveCount(0)

    // The refund of a bed session paid in cash and not started yet.
    await goToRoute(page, '/browning-sessions')
    await page.getByTestId('data-table-row').filter({ hasText: '#05' }).click()
    await page.getByRole('button', { name: 'Visszatérítés' }).click()
    const refund = page.getByTestId('browning-session-refund')
    await expectAccessible(page, 'bed session refund', () => expect(refund).toBeVisible())
    // Refused, it says why in the red toast, whose words and close button must read too.
    await standin.control('POST', 'fail', {
      path: '/browning-sessions/bs-1/refund',
      status: 400,
      body: { message: ['A bérlet lejárt'], statusCode: 400 },
      times: 1,
    })
    await page.getByTestId('browning-session-refund-submit').click()
    const toast = page.getByTestId('toast').filter({ hasText: 'A bérlet lejárt' })
    // The focus on its close button holds the toast open while it is checked.
    await toast.getByTestId('toast-close').focus()
    await expectAccessible(page, 'a refused refund’s toast', () => expect(toast).toBeVisible())
    await page.getByTestId('browning-session-refund-submit').focus()
    await page.keyboard.press('Escape')
    await expect(refund).toHaveCount(0)
    await page.keyboard.press('Escape')

    // The environment settings: five presses in the window's top-right corner and the code.
    // The gesture needs a window taller than 768 px.
    await page.setViewportSize({ width: 1280, height: 900 })
    await goToRoute(page, '/machines')
    for (let i = 0; i < 5; i += 1) await page.mouse.click(1280 - 5, 100)
    await expect(page.getByTestId('settings-code-pad')).toBeVisible()
    await page.keyboard.type(SETTINGS_CODE)
    const settings = page
      .getByTestId('modal')
      .filter({ has: page.getByTestId('environment-settings') })
    await expectAccessible(page, 'environment settings', () => expect(settings).toBeVisible())
    await walkTabs(page, openRequests, settings, 'environment settings')
  })

  test('at the kiosk', async ({ page, standin }) => {
    const openRequests = watchRequests(page)
    await prepareKioskStation(page, standin)
    await page.goto('/kiosk/welcome')
    const welcome = page.getByTestId('kiosk-welcome')
    await expect(welcome).toBeVisible(STARTED)
    // The classic login (e-mail and PIN) with its keyboard, reached from the welcome card.
    await welcome.click({ position: { x: 400, y: 500 } })
    await expect(page.getByTestId('kiosk-welcome-card')).toBeVisible()
    await page.getByTestId('kiosk-welcome-card').locator('[data-method="classic"]').click()
    await page.getByTestId('kiosk-login-email').click()
    await expectAccessible(page, 'kiosk classic login', () =>
      expect(page.getByTestId('kiosk-keyboard')).toBeVisible(),
    )
    await page.keyboard.press('Escape')
    await page.goto('/kiosk/welcome')
    await expect(welcome).toBeVisible(STARTED)
    await expectWalked(page, openRequests, ofKiosk)
  })
})

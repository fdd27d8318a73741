import { BED_PHASES, STUDIO_SETTINGS_SCREENS, screenFindings } from '../support/screen-audit'
import { expect, test, webkitDriver, type WebKit } from '../support/webkit'
import { DASHBOARD_VIEWS } from '../support/dashboard'
import {
  STARTED,
  goToRoute,
  shown,
  startBackOffice,
  startDesk,
  startKiosk,
  tid,
  type,
} from './station'

// The screen audit's walks in the program's own engine: the same checks on the same
// screens as in Chromium, at every window size and in both colour modes.

async function expectReadable(wk: WebKit, screen: string, selector: string) {
  const found = await screenFindings(webkitDriver(wk), () => shown(wk, selector).then(() => {}))
  expect(found, `${screen} in WebKitGTK: what a user cannot press or read`).toEqual([])
}

test('the front desk: the session opening, the bed dashboard, a sale to its cash step, the purchases and the closing', async ({
  wk,
  standin,
}) => {
  await startDesk(wk, standin, 'recepcio')
  const opening = tid('start-cashier-session')
  await shown(wk, opening)
  await expectReadable(wk, 'cashier-session opening', opening)

  await type(wk, `${tid('cash-register-counter-d-cr-1')} ${tid('count-amount')}`, '1000')
  await type(wk, `${tid('cash-register-counter-d-cr-2')} ${tid('count-amount')}`, '2000')
  await wk.$(tid('open-session')).click()
  await shown(wk, tid('checkout-column'))
  // The beds in their phases, so their cards show their phase strips.
  for (const [deviceId, status] of BED_PHASES)
    await standin.control('POST', 'events', {
      event: 'device_status',
      data: { deviceId, status, remaining: 100, elapsed: 20 },
    })
  for (const [deviceId, status] of BED_PHASES)
    await shown(wk, `[data-testid="bed-card"][data-bed-id="${deviceId}"][data-status="${status}"]`)
  await expectReadable(wk, 'bed dashboard', tid('checkout-column'))

  await wk.$(tid('checkout-items-add')).click()
  const card = '[data-testid="product-card"][data-product-id="p-1"]'
  await shown(wk, card)
  await expectReadable(wk, 'product grid', card)
  await wk.$(card).click()
  await wk.$(tid('checkout-open')).click()
  await shown(wk, tid('checkout-overview'))
  await expectReadable(wk, 'checkout drawer', tid('checkout-overview'))

  await wk.$(`${tid('payment-button')}*=készpénz`).click()
  const cash = tid('pay-with-cash')
  await shown(wk, cash)
  await expectReadable(wk, 'cash step', cash)
  await wk.$(`${cash} ${tid('cash-add-5000')}`).click()
  await wk.$(tid('cash-finish')).click()
  await wk.$(tid('fulfill-finish')).click()
  await shown(wk, tid('bed-grid'))

  await goToRoute(wk, '/checkout')
  await shown(wk, tid('data-table-row'))
  await expectReadable(wk, 'purchase list', tid('data-table-row'))

  await goToRoute(wk, '/cashier-session/close')
  await shown(wk, tid('close-cashier-session'))
  await expectReadable(wk, 'cashier-session closing', tid('close-cashier-session'))
})

test('the kiosk: its problem report, its items and its cart', async ({ wk, standin }) => {
  await startKiosk(wk, standin, '/kiosk/welcome')
  await shown(wk, tid('kiosk-welcome-problem-report'))
  await wk.$(tid('kiosk-welcome-problem-report')).click()
  await expectReadable(wk, 'kiosk problem report', tid('kiosk-problem-dialog'))
  await wk.$(tid('kiosk-incident-close')).click()
  await wk.$(tid('kiosk-problem-dialog')).waitForExist({ reverse: true, timeout: STARTED.timeout })

  await goToRoute(wk, '/kiosk/items')
  await expect.poll(async () => (await wk.$$(tid('kiosk-bed'))).length, STARTED).toBe(3)
  await expectReadable(wk, 'kiosk items', tid('kiosk-bed'))

  await wk.$(tid('kiosk-bed')).click()
  await expectReadable(wk, 'kiosk minute picker', tid('kiosk-time-selector'))
  await wk.$(tid('kiosk-time-selector-close')).click()
  await wk.$(tid('kiosk-time-selector')).waitForExist({ reverse: true, timeout: STARTED.timeout })

  await goToRoute(wk, '/kiosk/cart')
  await shown(wk, tid('kiosk-cart'))
  // The items screen fades out while the cart comes in: only the cart is audited.
  await wk.$(tid('kiosk-bed')).waitForExist({ reverse: true, timeout: STARTED.timeout })
  await expectReadable(wk, 'kiosk cart', tid('kiosk-cart'))

  // Last: a while at rest on the welcome screen lets the camera's greeting come on a resize,
  // which the screens after it would meet.
  await goToRoute(wk, '/kiosk/welcome')
  await shown(wk, tid('kiosk-welcome-problem-report'))
  await expectReadable(wk, 'kiosk welcome', tid('kiosk-welcome-problem-report'))
})

/**
 * The dashboard views walked here: one of each kind of report panel (tables, cards with the
 * date chip, a chart), as every view at every size would take CI's two cores minutes more
 * in this engine; Chromium walks them all.
 */
const WEBKIT_DASHBOARD_VIEWS = DASHBOARD_VIEWS.filter((v) =>
  ['Kasszás statisztika', 'Üzlet összesítő', 'Forgalmi grafikon'].includes(v),
)

/** Every report panel of the dashboard view has shown its content or its error. */
async function dashboardLoaded(wk: WebKit) {
  await shown(wk, tid('dashboard-page'))
  await expect(async () => {
    for (const panel of await wk.$$('[data-report]')) await panel.scrollIntoView()
    const waiting = await wk.$$(
      `${tid('report-panel-placeholder')}, ${tid('report-panel-loading')}`,
    )
    expect(waiting.length).toBe(0)
  }).toPass(STARTED)
  await wk.execute(() => scrollTo(0, 0))
}

test('the back office: the profile menu and a dashboard view of each kind', async ({
  wk,
  standin,
}) => {
  await startBackOffice(wk, standin, 'admin')
  await wk.$(tid('profile-avatar')).click()
  await shown(wk, tid('role-badge'))
  await expectReadable(wk, 'profile menu', tid('role-badge'))
  await wk.keys('Escape')
  await wk.$(tid('role-badge')).waitForExist({ reverse: true, timeout: STARTED.timeout })

  for (const view of WEBKIT_DASHBOARD_VIEWS) {
    await wk.$(tid('dashboard-fab-button')).click()
    await shown(wk, `${tid('modal')} ${tid('dashboard-filter-view')}`)
    await wk.$(`${tid('modal')} ${tid('dashboard-filter-view')}`).click()
    await wk.$(`[role="option"]=${view}`).click()
    await wk.$(`${tid('modal')} ${tid('modal-close')}`).click()
    await wk.$(tid('modal')).waitForExist({ reverse: true, timeout: STARTED.timeout })
    const found = await screenFindings(webkitDriver(wk), () => dashboardLoaded(wk))
    expect(found, `dashboard "${view}" in WebKitGTK: what a user cannot press or read`).toEqual([])
  }
})

test('the back office: the product list, the shift editor and the employees menu', async ({
  wk,
  standin,
}) => {
  await startBackOffice(wk, standin, 'admin')
  await goToRoute(wk, '/root/products/list')
  await expectReadable(wk, 'product list', tid('data-table-row'))
  await goToRoute(wk, '/root/employees/worktime2')
  await expect
    .poll(() => wk.$(tid('worktime-save-state')).getText(), STARTED)
    .toContain('Automatikusan mentve.')
  await expectReadable(wk, 'shift editor', tid('worktime-save-state'))
  await goToRoute(wk, '/root/employees')
  await expect
    .poll(() => wk.$(tid('working-area')).getText(), STARTED)
    .toContain('A heartbeat üzenetek alapján rögzített üzleti jelenlétek listája.')
  await expectReadable(wk, 'employees menu', tid('working-area'))
})

test('a studio’s settings hub and its screens under the floating help button', async ({
  wk,
  standin,
}) => {
  await startDesk(wk, standin, 'admin')
  // A manager's bed dashboard: the session opening's column, its register choice at its end.
  await expectReadable(wk, 'manager’s bed dashboard', tid('start-cashier-session'))
  for (const [path, testid] of STUDIO_SETTINGS_SCREENS) {
    await goToRoute(wk, path)
    await expectReadable(wk, path, tid(testid))
  }
})

import { screenFindings } from '../support/screen-audit'
import { expect, test, webkitDriver, type WebKit } from '../support/webkit'
import { STARTED, goToRoute, shown, startDesk, startKiosk, tid, type } from './station'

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

test('the kiosk: its items and its cart', async ({ wk, standin }) => {
  await startKiosk(wk, standin, '/kiosk/items')
  await expect.poll(async () => (await wk.$$(tid('kiosk-bed'))).length, STARTED).toBe(3)
  await expectReadable(wk, 'kiosk items', tid('kiosk-bed'))

  await wk.$(tid('kiosk-bed')).click()
  await expectReadable(wk, 'kiosk minute picker', tid('kiosk-time-selector'))
  await wk.$(tid('kiosk-time-selector-close')).click()
  await wk.$(tid('kiosk-time-selector')).waitForExist({ reverse: true, timeout: STARTED.timeout })

  await goToRoute(wk, '/kiosk/cart')
  await shown(wk, tid('kiosk-cart'))
  await expectReadable(wk, 'kiosk cart', tid('kiosk-cart'))
})

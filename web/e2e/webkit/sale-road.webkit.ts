import { FIRST, SALE, SECOND, paidCheckout } from '../support/sale-desk'
import { settledOn } from '../support/screen-audit'
import { expect, test, webkitDriver } from '../support/webkit'
import { STARTED, expectText, goToRoute, shown, startDesk, tid, type } from './station'

// The road of a sale in the program's own engine: the cashier opens the shift on the
// demo's float, sells ten minutes on a bed and a lotion, counts the cash on the counter,
// and closes the shift with the sale in the first register.

test.skip(
  !process.env.ORV_GATEWAY_BINARY && !process.env.CI,
  'ORV_GATEWAY_BINARY does not name the built registrona-gateway (scripts/test sets it)',
)

test('a cash sale counted on the counter, from the opening to the close', async ({
  wk,
  standin,
}) => {
  await standin.control('POST', 'gateway')
  await startDesk(wk, standin, 'recepcio')
  await type(wk, `${tid(FIRST)} ${tid('count-amount')}`, '1000')
  await type(wk, `${tid(SECOND)} ${tid('count-amount')}`, '2000')
  await wk.$(tid('open-session')).click()
  await shown(wk, tid('fiscal-device-status-panel'))

  await wk.$('[data-testid="bed-card"][data-bed-id="d-1"]').click()
  await wk
    .$('[data-testid="time-selector"] [data-testid="time-selector-minute"][data-minutes="10"]')
    .click()
  const lotion = '[data-testid="product-card"][data-product-id="p-1"]'
  await shown(wk, lotion)
  await wk.$(lotion).click()
  await wk.$(tid('checkout-open')).click()
  await expectText(wk, tid('total-final'), /7\s?490\sFt/)
  // A press lands where the user sees the button: once the drawer has slid in.
  await settledOn(webkitDriver(wk))

  await wk.$(`${tid('payment-button')}*=Fizetés készpénzzel (Recepció kassza)`).click()
  const cash = tid('pay-with-cash')
  await shown(wk, cash)
  // A note tapped by mistake is taken back from the list; the rest typed into the field.
  await wk.$(`${cash} ${tid('cash-add-5000')}`).click()
  await wk.$(`${cash} ${tid('cash-add-10000')}`).click()
  await expectText(wk, `${cash} ${tid('cash-lines')}`, /10\s?000/)
  await (await wk.$$(`${cash} ${tid('cash-line')}`))[1]!.click()
  await type(wk, `${cash} ${tid('cash-typed')}`, '2500')
  await wk.$(`${cash} ${tid('cash-typed-add')}`).click()
  await expectText(wk, `${cash} ${tid('cash-change')}`, /10/)
  await wk.$(tid('cash-finish')).click()
  await wk.$(tid('fulfill-finish')).click()
  await shown(wk, tid('bed-grid'))
  await paidCheckout(standin)

  await goToRoute(wk, '/cashier-session/close')
  await shown(wk, tid('close-cashier-session'))
  await expectText(wk, tid('summary-cashIncome'), /7\s?490\sFt/)
  await settledOn(webkitDriver(wk))
  await wk.$(tid('closing-reviewed')).click()
  await type(wk, `${tid(FIRST)} ${tid('count-amount')}`, String(1000 + SALE))
  await type(wk, `${tid(SECOND)} ${tid('count-amount')}`, '2000')
  await wk.$(tid('close-session')).click()
  await expect
    .poll(
      async () =>
        (await standin.requests())
          .filter((r) => r.method === 'POST' && r.path === '/cashier-sessions/end')
          .map((r) => [r.status, (r.body as { force?: boolean }).force]),
      STARTED,
    )
    .toEqual([[201, false]])
})

import type { Locator, Page } from '@playwright/test'
import { chooseDashboardView, pageMoney, reportPanel, revealPanel } from './support/dashboard'
import { expect, test } from './support/fixtures'
import {
  fillCart,
  FIRST,
  LOADED,
  needsGatewayProgram,
  openBackOffice,
  openShift,
  payInCash,
  SALE,
  SECOND,
  toast,
} from './support/sale-desk'
import { goToRoute, startRootStation } from './startup-station'

// One shift's sale read back wherever the shift is reported, on the real
// screens: the cashier sells ten minutes on the first bed and a lotion (5 %
// commission) for cash and takes 500 Ft out of the register; the close's
// report tables and commission, the session's details and the back office's
// daily overview and cash-movement report all show them.

needsGatewayProgram()
// Start-up, a gateway program and many screens: slow on a busy two-core machine.
test.describe.configure({ timeout: 180_000 })

const LOTION = 'Napozókrém 200 ml'
/** 5 % of the lotion's 4 990 Ft, to the forint. */
const COMMISSION = 250
const OUT = 500

const rowWith = (where: Locator, text: string) =>
  where.locator('tbody tr').filter({ hasText: text })

async function takeOut(page: Page) {
  await goToRoute(page, '/cashier-session/details')
  await page.getByTestId('cash-in-out-open').click()
  const form = page.getByTestId('modal-form')
  // The register look-up comes first, then the type.
  await form.getByRole('combobox').nth(1).click()
  await page.getByRole('option', { name: 'kivétel' }).click()
  await form.getByLabel('Összeg').fill(String(OUT))
  await form.getByLabel('Komment').fill('Tisztítószer')
  await page.getByTestId('modal-form-submit').click()
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible(LOADED)
}

test('a cash sale and a withdrawal: the close’s tables, the session’s details and the back office’s reports', async ({
  page,
  browser,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  await standin.control('POST', 'gateway')
  await openShift(page, standin, useStandin)
  await fillCart(page)
  await payInCash(page)
  await takeOut(page)

  // The close's review: the commission and the four tables of what was sold.
  await goToRoute(page, '/cashier-session/close')
  await expect(page.getByTestId('close-cashier-session')).toBeVisible(LOADED)
  await expect(page.getByTestId('commission-banner')).toContainText(
    await pageMoney(page, COMMISSION),
    LOADED,
  )
  await expect(page.getByTestId('summary-cashOut')).toContainText(await pageMoney(page, OUT))
  const panel = page.getByTestId('report-panel')
  const commissions = rowWith(panel, LOTION)
  await expect(commissions).toContainText('1 db', LOADED)
  await expect(commissions).toContainText(await pageMoney(page, COMMISSION))
  await page.getByTestId('report-tab-productSales').click()
  await expect(rowWith(panel, LOTION)).toContainText(await pageMoney(page, 4990), LOADED)
  await page.getByTestId('report-tab-deviceStarts').click()
  await expect(rowWith(panel, 'Szolárium 1')).toContainText(await pageMoney(page, 2500), LOADED)
  await page.getByTestId('grouping-itemized').click()
  await expect(rowWith(panel, 'Szolárium 1')).toContainText('10 perc', LOADED)
  await page.getByTestId('report-tab-passSales').click()
  await expect(panel).toHaveText('Nincs megjeleníthető tétel.', LOADED)

  // The cash income tile opens the shift's cash transactions: the sale by kind, and the withdrawal.
  await page.getByTestId('summary-cashIncome').click()
  const rows = page.getByTestId('transaction-row')
  await expect(rows).toHaveCount(3, LOADED)
  await expect(rows.filter({ hasText: 'Perc értékesítés' })).toContainText(
    await pageMoney(page, 2500),
  )
  await expect(rows.filter({ hasText: 'Termék értékesítés' })).toContainText(
    await pageMoney(page, 4990),
  )
  await expect(rows.filter({ hasText: 'Kifizetés' })).toContainText(await pageMoney(page, OUT))
  await goToRoute(page, '/cashier-session/close')
  await expect(page.getByTestId('closing-reviewed')).toBeVisible(LOADED)

  // The register holds the float and the sale, less what was taken out: an unforced close.
  await page.getByTestId('closing-reviewed').click()
  await page
    .getByTestId(FIRST)
    .getByTestId('count-amount')
    .fill(String(1000 + SALE - OUT))
  await page.getByTestId(SECOND).getByTestId('count-amount').fill('2000')
  await page.getByTestId('close-session').click()
  await expect(page.getByTestId('closing-salary')).toBeVisible(LOADED)
  await expect(page.getByTestId('end-balance-error')).toHaveCount(0)

  // The back office, in list form: the session's details first.
  const office = await openBackOffice(browser, useStandinHosts)
  await office.setViewportSize({ width: 999, height: 900 })
  await startRootStation(office, standin, 'admin')
  await goToRoute(office, '/cashier-sessions')
  await office.getByTestId('data-table-row').filter({ hasText: 'Réka' }).first().click(LOADED)
  const details = office.getByTestId('cashier-session-details')
  await expect(
    details.getByTestId('details-tile-commission').getByTestId('details-tile-value'),
  ).toHaveText(await pageMoney(office, COMMISSION), LOADED)
  await expect(
    details.getByTestId('details-tile-sales').getByTestId('details-tile-value'),
  ).toHaveText(await pageMoney(office, SALE), LOADED)
  const sale = details.getByTestId('cashier-session-checkouts').getByTestId('data-table-row')
  await expect(sale).toHaveCount(1, LOADED)
  await expect(sale).toContainText(await pageMoney(office, SALE))
  await expect(sale).toContainText(await pageMoney(office, COMMISSION))
  await details.getByTestId('details-tab-sessions').click()
  const start = details.getByTestId('cashier-session-sessions').getByTestId('data-table-row')
  await expect(start).toHaveCount(1, LOADED)
  await expect(start).toContainText(await pageMoney(office, 2500))
  await details.getByTestId('details-tab-cashInOuts').click()
  const moved = details.getByTestId('cashier-session-cash-in-out').getByTestId('data-table-row')
  await expect(moved).toHaveCount(1, LOADED)
  await expect(moved).toContainText('kp kivétel')
  await expect(moved).toContainText(await pageMoney(office, OUT))
  await expect(moved).toContainText('Tisztítószer')
  await details.getByTestId('details-tab-commissions').click()
  await expect(details.getByTestId('commission-total')).toContainText(
    await pageMoney(office, COMMISSION),
    LOADED,
  )
  await office.keyboard.press('Escape')

  // Today's daily overview holds today's sale only: the seeded history is of the days before.
  await goToRoute(office, '/root/dashboard')
  await chooseDashboardView(office, 'Napi összesítő')
  const summary = await revealPanel(office, 'sales-summary')
  await expect(rowWith(summary, 'Teljes bevétel')).toContainText(await pageMoney(office, SALE))
  const products = await revealPanel(office, 'product-sales')
  await expect(rowWith(products, LOTION)).toContainText(await pageMoney(office, 4990))
  await expect(rowWith(products, 'Összesen')).toContainText(await pageMoney(office, 4990))

  // Today's cash-movement report holds the withdrawal, with its cashier and comment.
  await chooseDashboardView(office, 'Készpénz mozgások', 'Készpénzmozgások')
  const totals = reportPanel(office, 'cash-movements-summary')
  await expect(rowWith(totals, 'Összes készpénzmozgás')).toContainText(
    await pageMoney(office, OUT),
    LOADED,
  )
  const withdrawal = rowWith(reportPanel(office, 'cash-movements-items'), 'Tisztítószer').filter({
    hasText: 'Balogh Réka',
  })
  await expect(withdrawal).toContainText(await pageMoney(office, OUT))
  await office.context().close()
})

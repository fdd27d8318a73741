import { expect, test } from './support/fixtures'
import { fillCart, LOADED, needsGatewayProgram, openShift, payInCash } from './support/sale-desk'
import { goToRoute } from './startup-station'

// A sale made at the front desk appears in the purchase list under its kind, in words.

needsGatewayProgram()
test.describe.configure({ timeout: 120_000 })

test('a bed and a product sold in cash are listed as a tanning sale', async ({
  page,
  standin,
  useStandin,
}) => {
  await standin.control('POST', 'gateway')
  await openShift(page, standin, useStandin)
  await fillCart(page)
  await payInCash(page)

  await goToRoute(page, '/checkout')
  const sale = page.getByTestId('data-table-row').filter({ hasText: /7\s?490\sFt/ })
  await expect(sale).toHaveCount(1, LOADED)
  await expect(sale).toContainText('szolizás eladás')
  await expect(sale).not.toContainText('minute')
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startStation } from './startup-station'

const rows = (page: Page) => page.getByTestId('data-table-row')
const details = (page: Page) => page.getByTestId('checkout-details')
const listAsks = async (standin: Standin) =>
  (await standin.requests()).filter((r) => r.method === 'GET' && r.path === '/checkouts')

test.use({ timezoneId: 'Europe/Budapest' })

test.beforeEach(async ({ page, useStandin }) => {
  test.setTimeout(60000)
  await useStandin(page)
})

test('the purchase list asks page, limit and search, and filters on the payment mode', async ({
  page,
  standin,
}) => {
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/checkout')
  await expect(page.getByTestId('page-header')).toContainText('Vásárlások')
  await expect(rows(page)).toHaveCount(3)
  expect((await listAsks(standin)).at(-1)!.query).toEqual({ page: '1', limit: '20', query: '' })

  await page.getByTestId('data-table-filter').click()
  await page.getByTestId('checkout-list-mode').click()
  await page.getByRole('option', { name: 'Fizetés kártyával' }).click()
  await expect(rows(page)).toHaveCount(1)
  expect((await listAsks(standin)).at(-1)!.query).toMatchObject({ paymentMode: 'card' })

  await page.getByTestId('checkout-list-mode').click()
  await page.getByRole('option', { name: 'Összes fizetési mód' }).click()
  await expect(rows(page)).toHaveCount(3)
  expect((await listAsks(standin)).at(-1)!.query).not.toHaveProperty('paymentMode')

  await page.getByTestId('checkout-list-price-offers').click()
  await expect(page).toHaveURL(/\/price-offers$/)
  await expect(page.getByTestId('page-header')).toContainText('Árajánlat kérések')
  await expect(rows(page)).toHaveCount(1)
  expect((await listAsks(standin)).at(-1)!.query).toMatchObject({ priceOffer: '1' })
})

test('a purchase opens in full; the internal store goes by its name', async ({ page, standin }) => {
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/checkout')
  await rows(page).filter({ hasText: 'Anna Kovács' }).click()
  await expect(details(page)).toBeVisible()
  await expect(page.getByTestId('checkout-payments').getByTestId('data-table-row')).toContainText([
    '10 000 Ft',
  ])
  await expect(page.getByTestId('checkout-items')).toContainText('3 (ebből külső rendelés: 1)')
  await expect(page.getByTestId('checkout-sessions')).toContainText('Szolárium 1')
  await expect(page.getByTestId('checkout-passes')).toContainText('100 perces bérlet')
  await expect(page.getByTestId('overview-session-state')).toHaveText('Lezárt')
  await page.getByRole('button', { name: 'Bezárás' }).last().click()
  await expect(details(page)).toHaveCount(0)

  await rows(page).filter({ hasText: 'Fizetés készpénzzel' }).click()
  await expect(page.getByTestId('overview-studio')).toContainText('Központi raktár')
  await expect(page.getByTestId('overview-customer-name')).toHaveText('Vendég')
  await expect(page.getByTestId('checkout-section-items')).toBeVisible()
  await expect(page.getByTestId('checkout-section-passes')).toHaveCount(0)
  // An unpaid purchase offers its payment actions in the footer.
  await expect(page.getByRole('dialog').getByRole('button', { name: 'Stornó' })).toBeVisible()
})

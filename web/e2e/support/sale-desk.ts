// The front desk's sale as the browser tests walk it on the real screens: the
// shift opened on the demo's float, ten minutes on the first bed and a lotion
// in the cart, paid in cash with the coin and note counter, and a second
// browser context for the back office.
import type { Browser, Page } from '@playwright/test'
import { expect, stopAnimations, test, type Fixtures, type Standin } from './fixtures'
import { startStation } from '../startup-station'

/**
 * For a spec whose sales go to the real gateway program: skipped where none was
 * built, and a failure on CI, where one always is.
 */
export function needsGatewayProgram() {
  const binary = process.env.ORV_GATEWAY_BINARY ?? ''
  test.skip(
    binary === '' && !process.env.CI,
    'ORV_GATEWAY_BINARY does not name the built registrona-gateway (scripts/test sets it)',
  )
  test.beforeAll(() => {
    expect(binary, 'ORV_GATEWAY_BINARY must name the built registrona-gateway').not.toBe('')
  })
}

export const FIRST = 'cash-register-counter-d-cr-1'
export const SECOND = 'cash-register-counter-d-cr-2'
/** 10 minutes on the first bed (250 Ft a minute) and a tanning lotion. */
export const SALE = 2500 + 4990
export const LOADED = { timeout: 30_000 }

export const toast = (page: Page, text: string) =>
  page.getByTestId('toast').filter({ hasText: text })
const bed = (page: Page, id: string) =>
  page.locator(`[data-testid="bed-card"][data-bed-id="${id}"]`)
const minute = (page: Page, m: number) =>
  page
    .getByTestId('time-selector')
    .locator(`[data-testid="time-selector-minute"][data-minutes="${m}"]`)
const productCard = (page: Page, id: string) =>
  page.locator(`[data-testid="product-card"][data-product-id="${id}"]`)

/** The station started with no open session: the column offers the opening count. */
export async function openShift(page: Page, standin: Standin, useStandin: Fixtures['useStandin']) {
  await useStandin(page)
  await startStation(page, standin, 'recepcio')
  await expect(page.getByTestId(FIRST)).toBeVisible(LOADED)
  await expect(page.getByTestId('fiscal-choice')).toContainText('Automatikusan kiválasztva.')
  // The float as the last close left it: 1000 Ft in the first register, 2000 Ft in the second.
  await page.getByTestId(FIRST).getByTestId('count-amount').fill('1000')
  await page.getByTestId(SECOND).getByTestId('count-amount').fill('2000')
  await page.getByTestId('open-session').click()
  await expect(page.getByTestId('fiscal-device-status-panel')).toBeVisible(LOADED)
}

/** Ten minutes on the first bed and a lotion into the cart, and the checkout drawer open. */
export async function fillCart(page: Page) {
  await bed(page, 'd-1').click()
  await minute(page, 10).click()
  // The product grid follows an added bed.
  await expect(page.getByTestId('product-card').first()).toBeVisible(LOADED)
  const lotion = productCard(page, 'p-1')
  await lotion.hover()
  await expect(lotion.getByTestId('product-stock')).toContainText('elérhető')
  await lotion.click()
  await expect(toast(page, 'A termék a kosárba került')).toBeVisible()
  await page.getByTestId('checkout-open').click()
  await expect(page.getByTestId('total-final')).toContainText(/7\s?490\sFt/)
}

/** The cash step of the open checkout, paying into the first register. */
export async function openCashStep(page: Page, label = 'Fizetés készpénzzel (Recepció kassza)') {
  await page.getByTestId('payment-button').filter({ hasText: label }).click()
  return page.getByTestId('pay-with-cash').first()
}

/** The cart paid in cash into the first register, 7 500 Ft counted, the products handed over. */
export async function payInCash(page: Page) {
  const cash = await openCashStep(page)
  await cash.getByTestId('cash-add-5000').click()
  await cash.getByTestId('cash-add-2000').click()
  await cash.getByTestId('cash-add-500').click()
  await expect(cash.getByTestId('cash-change')).toContainText('10')
  await page.getByTestId('cash-finish').click()
  await page.getByTestId('fulfill-finish').click()
  await expect(page.getByTestId('bed-grid')).toBeVisible()
}

/** The paid checkout's id, from what the page sent. */
export async function paidCheckout(standin: Standin): Promise<string> {
  const pay = (await standin.requests()).find(
    (r) => r.method === 'POST' && /^\/checkouts\/[^/]+\/pay$/.test(r.path) && r.status === 201,
  )
  expect(pay, 'the checkout was paid').toBeDefined()
  return pay!.path.split('/')[2]!
}

export async function openBackOffice(
  browser: Browser,
  useStandinHosts: Fixtures['useStandinHosts'],
) {
  const context = await browser.newContext()
  await context.addInitScript(stopAnimations)
  const page = await context.newPage()
  await useStandinHosts(page)
  return page
}

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'
import { STARTUP_ANSWERS, fakeCalls } from './panel-station'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })

const RESELLER = 'bence@pelda.example'
const pricing = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('custom-pricing') })
const preview = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('pricing-preview') })
const priceLists = async (standin: Standin) =>
  (await standin.requests()).filter((r) => r.path.endsWith('/price-list'))

async function openPricing(page: Page, standin: Standin) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, '/resellers')
  await expect(page.getByTestId('reseller-list')).toBeVisible({ timeout: 20000 })
  await page.getByTestId('data-table-row').filter({ hasText: RESELLER }).click()
  const profile = page.getByRole('dialog').filter({ has: page.getByTestId('user-details') })
  await profile.getByRole('button', { name: 'Egyedi árazás' }).click()
  await expect(pricing(page)).toBeVisible({ timeout: 20000 })
}

async function openPreview(page: Page) {
  await expect(pricing(page).getByTestId('pricing-preview-open')).toBeEnabled()
  await pricing(page).getByTestId('pricing-preview-open').click()
  await expect(preview(page)).toBeVisible()
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('in a browser the euro price list is asked for the chosen storefront and downloaded under its name', async ({
  page,
  standin,
}) => {
  await openPricing(page, standin)
  await openPreview(page)
  const download = page.waitForEvent('download')
  await preview(page).getByTestId('pricing-download-eur').click()
  expect((await download).suggestedFilename()).toBe('arlista_sfr-1_eur.xlsx')
  const [asked] = await priceLists(standin)
  expect(asked!.query).toEqual({ includeEurPrices: 'true' })
  expect(asked!.headers['x-storefront-id']).toBe('sfr-1')
})

test.describe('inside the desktop program', () => {
  const chosen = '/home/admin/Documents/arlista'

  test('the price list goes through the save dialog under its own name', async ({
    page,
    standin,
    desktopBridge,
  }) => {
    await desktopBridge(page, {
      answers: {
        ...STARTUP_ANSWERS,
        'plugin:dialog|save': { result: chosen },
        'plugin:fs|write_file': { result: null },
      },
    })
    await openPricing(page, standin)
    await openPreview(page)
    await preview(page).getByTestId('pricing-download').click()
    await expect.poll(async () => (await fakeCalls(page, 'plugin:fs|write_file')).length).toBe(1)
    const [save] = await fakeCalls(page, 'plugin:dialog|save')
    expect(save!.args).toMatchObject({ defaultPath: 'arlista_sfr-1.xlsx' })
    const [write] = await fakeCalls(page, 'plugin:fs|write_file')
    expect(write!.args.path).toBe(`${chosen}.xlsx`)
    expect(Buffer.from(String(write!.args.data), 'base64').toString('utf8')).toMatch(
      /^Kategória;Termék;Ár\n/,
    )
    expect((await priceLists(standin))[0]!.query).toEqual({ includeEurPrices: 'false' })
  })

  test('a write the program refuses says so', async ({ page, standin, desktopBridge }) => {
    await desktopBridge(page, {
      answers: {
        ...STARTUP_ANSWERS,
        'plugin:dialog|save': { result: '/tmp/arlista' },
        'plugin:fs|write_file': { error: 'the path is outside the Documents folder' },
      },
    })
    await openPricing(page, standin)
    await openPreview(page)
    await preview(page).getByTestId('pricing-download-eur').click()
    await expect(
      page
        .getByTestId('toast')
        .getByText(
          'Az árlistát nem sikerült letölteni vagy menteni. Asztali programban csak a Dokumentumok mappába menthető.',
        ),
    ).toBeVisible()
    // The buttons come back for another try.
    await expect(preview(page).getByTestId('pricing-download-eur')).toBeEnabled()
  })
})

test('without storefronts neither saving nor the preview is offered', async ({ page, standin }) => {
  await standin.control('POST', 'answer', {
    method: 'GET',
    path: '/storefronts',
    body: {
      items: [],
      meta: { totalItems: 0, itemCount: 0, itemsPerPage: 20, totalPages: 0, currentPage: 1 },
    },
  })
  await openPricing(page, standin)
  await expect(pricing(page).getByTestId('pricing-save')).toBeDisabled()
  await expect(pricing(page).getByTestId('pricing-preview-open')).toBeDisabled()
  await expect(pricing(page).getByTestId('pricing-plan-button')).toHaveCount(0)
  expect(
    (await standin.requests()).some((r) => r.path.startsWith('/storefront/product-categories')),
  ).toBe(false)
})

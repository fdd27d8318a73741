import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { TOOL_PAGES } from './support/test-build'
import { DEMO_COMPANY, STUDIO, goToRoute, prepareStation, startStation } from './startup-station'

const dialogs = (page: Page) => page.getByRole('dialog')
const profile = (page: Page) => dialogs(page).filter({ has: page.getByTestId('user-details') })
const action = (page: Page, name: string) =>
  profile(page).getByTestId('user-details-actions').getByRole('button', { name, exact: true })
const sent = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === path)

/** The profile by itself, as the checkout screen opens it, in a studio that charges 1500 Ft a card. */
async function openProfile(
  page: Page,
  standin: Standin,
  username: string,
  user: string,
  change = false,
) {
  await prepareStation(page, standin, {
    username,
    company: DEMO_COMPANY,
    studio: { ...STUDIO, passAssignPrice: 1500 },
  })
  await page.goto(`${TOOL_PAGES.userDetails}?user=${user}${change ? '&change=1' : ''}`)
  await expect(profile(page).getByTestId('user-details-name')).toBeVisible()
}

test.use({ timezoneId: 'Europe/Budapest' })

test.beforeEach(async ({ page, useStandin }) => {
  test.setTimeout(60000)
  await useStandin(page)
})

test('a new customer is checked for duplicates about 0.8 s after the last change', async ({
  page,
  standin,
}) => {
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/users')
  await page.getByTestId('users-create').click()
  const form = page.getByTestId('modal-form')
  await form.getByLabel('Vezetéknév').fill('Kiss')
  await form.getByLabel('Keresztnév').fill('Anna')
  await form.getByLabel('Telefonszám').fill('36301234567')
  await expect(form.getByLabel('Telefonszám')).toHaveValue('+36 30 123 4567')
  await expect(page.getByTestId('duplicate-check-fill')).toBeVisible()
  const check = page.waitForRequest((r) => r.url().endsWith('/users/check-duplicates'))
  await form.getByLabel('E-mail cím').fill(' Anna@Pelda.EXAMPLE ')
  const typed = Date.now()
  const request = await check
  const waited = Date.now() - typed
  expect(waited).toBeGreaterThan(600)
  expect(waited).toBeLessThan(1900)
  expect(request.postDataJSON()).toEqual({
    firstName: 'Kiss',
    lastName: 'Anna',
    phoneNumber: '+36301234567',
    email: 'anna@pelda.example',
  })
  // The e-mail address belongs to a customer already.
  await expect(page.getByTestId('duplicate-check-match')).toHaveCount(1)
  await expect(page.getByTestId('duplicate-check-match')).toContainText('E-mail egyezés')
  expect(await sent(standin, '/users/check-duplicates')).toHaveLength(1)
})

for (const [username, role, shown] of [
  ['recepcio', 'employee', 0],
  ['admin', 'admin', 1],
] as const) {
  test(`an ${role} ${shown ? 'sees' : 'does not see'} a reseller's pricing, revoke and delete`, async ({
    page,
    standin,
  }) => {
    await openProfile(page, standin, username, 'u-2')
    await expect(action(page, 'Bérletek')).toBeVisible()
    for (const name of ['Egyedi árazás', 'Viszonteladó megszüntetése', 'Törlés']) {
      await expect(action(page, name), name).toHaveCount(shown)
    }
  })
}

test('the custom pricing of a reseller loads the first storefront and downloads its price list with EUR prices', async ({
  page,
  standin,
}) => {
  await openProfile(page, standin, 'admin', 'u-2')
  await action(page, 'Egyedi árazás').click()
  const dialog = page.getByRole('dialog').filter({ has: page.getByTestId('custom-pricing') })
  await expect(dialog.getByTestId('pricing-storefront')).toContainText('Napfény webshop')
  await expect(
    dialog.getByTestId('pricing-category').filter({ hasText: 'Napozószerek' }).first(),
  ).toBeVisible()
  const tree = (await standin.requests()).filter(
    (r) => r.path === '/storefront/product-categories/tree/u-2',
  )
  expect(tree.at(-1)!.headers['x-storefront-id']).toBe('sfr-1')
  await dialog.getByTestId('pricing-preview-open').click()
  const preview = page.getByTestId('pricing-preview')
  await expect(preview.getByTestId('pricing-preview-category').first()).toBeVisible()
  const saved = page.waitForEvent('download')
  await page.getByTestId('pricing-download-eur').click()
  expect((await saved).suggestedFilename()).toBe('arlista_sfr-1_eur.xlsx')
  const list = (await standin.requests()).filter(
    (r) => r.path === '/product-category-user-pricing-plans/u-2/price-list',
  )
  expect(list.at(-1)!.query).toEqual({ includeEurPrices: 'true' })
  expect(list.at(-1)!.headers['x-storefront-id']).toBe('sfr-1')
})

test('the card is assigned once a number is typed, repaired from the keyboard layout', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'users',
    records: [{ id: 'u-new', firstName: 'Nóra', lastName: 'Kiss', email: 'nora@pelda.example' }],
  })
  await openProfile(page, standin, 'recepcio', 'u-new', true)
  await action(page, 'Ügyfélkártya').click()
  const assign = page.getByRole('button', { name: /Hozzárendelés 1500\sFt-ért/ })
  await expect(assign).toBeDisabled()
  await page.getByTestId('user-card-number').fill('5999ö12345678')
  await expect(assign).toBeEnabled()
  await assign.click()
  await expect(page.getByTestId('reported')).toHaveText(
    'barcodeAssigned {"barcode":"5999012345678"}\nclose',
  )
})

test('a customer with a card is offered its take-back only', async ({ page, standin }) => {
  await openProfile(page, standin, 'recepcio', 'u-4', true)
  await action(page, 'Ügyfélkártya').click()
  await expect(page.getByTestId('user-card-number')).toHaveCount(0)
  await page.getByRole('button', { name: /Eltávolítás és 1500\sFt visszafizetés/ }).click()
  await expect(page.getByTestId('reported')).toHaveText(
    'barcodeUnassigned {"barcode":"5901000000003"}\nclose',
  )
})

test('the card picture comes from the barcode service', async ({ page, standin }) => {
  await openProfile(page, standin, 'recepcio', 'u-1')
  await action(page, 'Ügyfélkártya').click()
  const picture = page.getByTestId('user-barcode-picture')
  await expect(picture).toHaveAttribute('src', /[?&]data=5901000000000&type=ean13$/)
  expect(await picture.getAttribute('src')).not.toContain('/qr.svg')
  await expect(page.getByTestId('user-barcode-kind')).toHaveText('fizikai kártya')
  await expect(page.getByText('Az ügyfélkártya változtatáshoz válaszd ki')).toBeVisible()
})

test('a point correction previews the new balance and is sent once on a double click', async ({
  page,
  standin,
}) => {
  await openProfile(page, standin, 'recepcio', 'u-1')
  await expect(profile(page).getByTestId('user-details-points')).toHaveText('100 pont')
  await profile(page).getByTestId('user-details-point-correction').click()
  const input = page.getByTestId('point-correction-input')
  await input.pressSequentially('a+-15')
  await expect(input).toHaveValue('-15')
  await expect(page.getByTestId('point-correction-preview')).toHaveText('85')
  await standin.control('POST', 'delay', {
    path: '/loyalty/u-1/points/correction',
    ms: 400,
    times: 1,
  })
  await page.getByTestId('point-correction-submit').dblclick()
  await expect(page.getByTestId('point-correction')).toHaveCount(0)
  expect((await sent(standin, '/loyalty/u-1/points/correction')).map((r) => r.body)).toEqual([
    { points: -15 },
  ])
  // The profile reads the customer again.
  await expect(profile(page).getByTestId('user-details-points')).toHaveText('85 pont')
})

test('a customer without an avatar saves the starting one with a transparent background', async ({
  page,
  standin,
}) => {
  await openProfile(page, standin, 'recepcio', 'u-3')
  await profile(page).getByTestId('user-details-avatar').click()
  await page.getByTestId('avatar-save').click()
  await expect(page.getByTestId('avatar-builder')).toHaveCount(0)
  const saves = await sent(standin, '/users/u-3/avatar')
  expect(saves.map((r) => r.body)).toEqual([
    {
      avatar: {
        body: 'round',
        background: 'transparent',
        bodyColor: '#f55d81',
        hair: 'bobbangs',
        hairColor: 'blonde',
        mouth: 'smirk',
        eyes: 'open',
        skin: 2,
        nose: 'smallround',
      },
    },
  ])
  await expect(profile(page).getByTestId('user-details-avatar').locator('svg')).toBeVisible()
})

test('the profile shows the grid, opens a pass card’s details, and says when it cannot load', async ({
  page,
  standin,
}) => {
  await openProfile(page, standin, 'recepcio', 'u-1')
  const cell = (name: string) =>
    profile(page).locator(`[data-cell="${name}"] [data-testid="user-details-cell"]`)
  await expect(cell('gender')).toHaveText('nő')
  await expect(cell('needsInvoice')).toHaveText('N/A')
  await expect(cell('referrerType')).toHaveText('Stúdió')
  await expect(profile(page).getByTestId('user-details-level')).toHaveText('Ezüst')
  await expect(profile(page).getByTestId('user-details-verified')).toHaveText('hitelesített')
  await expect(profile(page).getByTestId('user-details-pass')).toHaveCount(2)
  await profile(page).getByTestId('user-details-pass').first().click()
  const details = dialogs(page).filter({ has: page.getByTestId('pass-details') })
  await expect(details).toContainText('Bérlet felhasználások')
  await details.getByRole('button', { name: 'Bezárás' }).click()
  await expect(details).toHaveCount(0)
  await expect(profile(page)).toBeVisible()

  await standin.control('POST', 'fail', { path: '/users/u-2', method: 'GET', status: 500 })
  await page.goto(`${TOOL_PAGES.userDetails}?user=u-2`)
  await expect(profile(page).getByTestId('user-details-failed')).toContainText(
    'Az ügyfél adatait nem sikerült betölteni.',
  )
})

import type { Locator, Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation, startStation } from './startup-station'
import { fakeCalls, openSettings, showTab, STARTUP_ANSWERS, VIEWPORT } from './panel-station'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })

const rows = (page: Page) => page.getByTestId('data-table-row')
const form = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('modal-form') })
const posts = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === path)

async function openScreen(page: Page, standin: Standin, path: string) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, path)
}

/** The first day of the shown month in the date field labelled `label`. */
async function pickDay(page: Page, dialog: Locator, label: string) {
  await dialog.locator('label', { hasText: label }).locator('xpath=..').getByRole('button').click()
  await page.locator('[role="gridcell"]').getByText('15', { exact: true }).first().click()
}

async function fillNewCampaign(page: Page) {
  await page.getByTestId('campaign-create').click()
  const dialog = form(page)
  await dialog.getByLabel('Név').fill('Őszi akció')
  await pickDay(page, dialog, 'Kezdete')
  await pickDay(page, dialog, 'Vége')
  await dialog.getByLabel('Igénylések száma ügyfelenként').fill('2')
  return dialog
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test.describe('campaigns', () => {
  test('a new campaign saved without the editors carries no conditions or rewards', async ({
    page,
    standin,
  }) => {
    await openScreen(page, standin, '/root/marketing/campaigns')
    await expect(rows(page).filter({ hasText: 'Nyári kedvezmény' })).toContainText('tervezet')
    const dialog = await fillNewCampaign(page)
    await dialog.getByTestId('modal-form-submit').click()
    await expect(page.getByText('Sikeres rögzítés').first()).toBeVisible()
    const [created] = await posts(standin, '/loyalty/campaigns')
    expect(created!.body).toMatchObject({ name: 'Őszi akció', maxClaimPerUser: '2' })
    expect(created!.body).not.toHaveProperty('orFilters')
    expect(created!.body).not.toHaveProperty('benefits')
    await expect(rows(page).filter({ hasText: 'Őszi akció' })).toHaveCount(1)
  })

  test('a new campaign names its missing dates only once saving is tried, and saves nothing', async ({
    page,
    standin,
  }) => {
    await openScreen(page, standin, '/root/marketing/campaigns')
    await page.getByTestId('campaign-create').click()
    const dialog = form(page)
    await dialog.getByLabel('Név').fill('Őszi akció')
    await expect(dialog.getByLabel('Név')).toHaveValue('Őszi akció')
    const required = (label: string) =>
      dialog
        .locator('label', { hasText: label })
        .locator('xpath=..')
        .getByText('Kötelező', { exact: true })
    await expect(dialog.getByText('Kötelező', { exact: true })).toHaveCount(0)
    await dialog.getByTestId('modal-form-submit').click()
    await expect(required('Kezdete')).toBeVisible()
    await expect(required('Vége')).toBeVisible()
    await pickDay(page, dialog, 'Kezdete')
    await expect(required('Kezdete')).toHaveCount(0)
    await expect(required('Vége')).toBeVisible()
    expect(await posts(standin, '/loyalty/campaigns')).toEqual([])
  })

  test('one group with one condition goes out as a list', async ({ page, standin }) => {
    await openScreen(page, standin, '/root/marketing/campaigns')
    const dialog = await fillNewCampaign(page)
    await dialog.getByTestId('campaign-or-add').click()
    await dialog.getByTestId('campaign-and-add').click()
    await dialog.getByTestId('modal-form-submit').click()
    await expect.poll(async () => (await posts(standin, '/loyalty/campaigns')).length).toBe(1)
    const [created] = await posts(standin, '/loyalty/campaigns')
    expect(created!.body).toMatchObject({ orFilters: [{ andFilters: [{}] }] })
    expect(created!.body).not.toHaveProperty('benefits')
  })

  test('a campaign whose conditions do not parse offers no save', async ({ page, standin }) => {
    await openScreen(page, standin, '/root/marketing/campaigns')
    await rows(page).filter({ hasText: 'Sérült kampány' }).click()
    await page.getByTestId('campaign-details').waitFor()
    await page.getByRole('button', { name: 'Szerkesztés' }).click()
    const dialog = form(page)
    await expect(dialog.getByTestId('modal-form-unsavable')).toHaveText(
      'A kampány feltételei nem olvashatók, ezért nem menthető.',
    )
    await expect(dialog.getByTestId('modal-form-submit')).toBeDisabled()
    await expect(dialog.getByTestId('campaign-filters')).toHaveCount(0)
    expect(await posts(standin, '/loyalty/campaigns/mk-camp-2')).toEqual([])
  })

  test('activation locks the campaign: only delete and close remain', async ({ page, standin }) => {
    await openScreen(page, standin, '/root/marketing/campaigns')
    await rows(page).filter({ hasText: 'Nyári kedvezmény' }).click()
    const details = page.getByRole('dialog').filter({ has: page.getByTestId('campaign-details') })
    // No image yet: the placeholder.
    await expect(details.getByTestId('campaign-image')).toHaveAttribute('src', '/no_image.png')
    await details.getByRole('button', { name: 'Aktiválás' }).click()
    await expect(page.getByText('Biztosan aktiválni szeretnéd a kampányt?')).toBeVisible()
    await page.getByTestId('delete-action-confirm').click()
    await expect(details.getByRole('button', { name: 'Aktiválás' })).toBeDisabled()
    await expect(details.getByRole('button', { name: 'Szerkesztés' })).toBeDisabled()
    await expect(details.getByRole('button', { name: 'Kép' })).toBeDisabled()
    await expect(details.getByRole('button', { name: 'Törlés' })).toBeEnabled()
    const [activation] = await posts(standin, '/loyalty/campaigns/mk-camp-1/activate')
    expect(activation!.body ?? null).toBeNull()
  })
})

test.describe('mail-server settings', () => {
  // Tall enough for the settings gesture that opens the request log.
  test.use({ viewport: VIEWPORT })

  test('the mail-server settings go to the main back end and never show the password', async ({
    page,
    standin,
  }) => {
    await openScreen(page, standin, '/root/marketing')
    await page
      .getByTestId('sub-menu-tile')
      .filter({ hasText: 'Levelező szerver beállítások' })
      .click()
    const dialog = form(page)
    const password = dialog.getByLabel('Jelszó')
    await expect(password).toHaveValue('levelezo-jelszo')
    await expect(password).toHaveAttribute('type', 'password')
    await dialog.getByLabel('Feladó e-mail címe').fill('nem-cim')
    await dialog.getByTestId('modal-form-submit').click()
    await expect(dialog).toContainText('Érvénytelen email')
    await dialog.getByLabel('Feladó e-mail címe').fill('info@napfeny.example')
    await password.fill('uj-titok')
    await dialog.getByTestId('modal-form-submit').click()
    await expect(dialog).toHaveCount(0)

    const sent = await posts(standin, '/company/current/smtp')
    expect(sent).toHaveLength(1)
    expect(sent[0]!.body).toEqual({
      smtpHost: 'smtp.orvanta.example',
      smtpUser: 'hirlevel',
      smtpPassword: 'uj-titok',
      smtpFromName: 'Napfény Stúdió',
      smtpFromEmail: 'info@napfeny.example',
    })
    expect(sent[0]!.headers['x-mainframe-url']).toBe(standin.api)
    // Never a create: the settings are the current company's.
    expect(
      (await standin.requests()).filter((r) => r.method === 'POST' && r.path === '/companies'),
    ).toEqual([])

    await openSettings(page)
    await showTab(page, 'xhr-log')
    const saves = page.getByTestId('xhr-entry').filter({ hasText: '/company/current/smtp' })
    await saves.first().getByTestId('xhr-row').click()
    const detail = saves.first().getByTestId('xhr-detail')
    await expect(detail).toContainText('"smtpPassword": "[REDACTED]"')
    await expect(detail).not.toContainText('uj-titok')
  })
})

test.describe('games', () => {
  const openGame = async (page: Page, standin: Standin, name: string) => {
    await openScreen(page, standin, '/root/marketing/games')
    await rows(page).filter({ hasText: name }).click()
    const details = page.getByRole('dialog').filter({ has: page.getByTestId('game-details') })
    await expect(details.getByTestId('content-manager')).toContainText(name)
    return details
  }

  test('a game without a code shows the notice and offers no download', async ({
    page,
    standin,
  }) => {
    const details = await openGame(page, standin, 'Téli kerék')
    // An active game: no prize editing, but its activations.
    await expect(details.getByRole('button', { name: 'Nyeremények', exact: true })).toBeDisabled()
    await expect(details.getByRole('button', { name: 'Nyeremény beváltások' })).toBeEnabled()
    await details.getByRole('button', { name: 'QR kód' }).click()
    const qr = page.getByTestId('game-qr')
    await expect(qr.getByTestId('game-qr-missing')).toHaveText('Nincs beállítva aktivációs kód')
    await expect(page.getByTestId('game-qr-download')).toBeDisabled()
  })

  test('a game with a code saves its QR code as a PNG through the desktop program', async ({
    page,
    standin,
    desktopBridge,
  }) => {
    const chosen = '/home/admin/Documents/jatek'
    await desktopBridge(page, {
      answers: {
        ...STARTUP_ANSWERS,
        'plugin:dialog|save': { result: chosen },
        'plugin:fs|write_file': { result: null },
      },
    })
    const details = await openGame(page, standin, 'Nyári Játék!')
    // A draft: prizes, but no activation list yet.
    await expect(details.getByRole('button', { name: 'Nyeremény beváltások' })).toBeDisabled()
    await details.getByRole('button', { name: 'QR kód' }).click()
    await expect(page.getByTestId('game-qr-image')).toBeVisible()
    await expect(page.getByTestId('game-qr-code')).toHaveText('NYAR2026')
    await page.getByTestId('game-qr-download').click()
    await expect.poll(async () => (await fakeCalls(page, 'plugin:fs|write_file')).length).toBe(1)
    const [save] = await fakeCalls(page, 'plugin:dialog|save')
    expect(save!.args).toMatchObject({ defaultPath: 'nyari-jatek-aktivacios-kod.png' })
    const [write] = await fakeCalls(page, 'plugin:fs|write_file')
    expect(write!.args.path).toBe(`${chosen}.png`)
    const bytes = Buffer.from(String(write!.args.data), 'base64')
    expect(bytes.subarray(1, 4).toString('latin1')).toBe('PNG')
    expect(bytes.readUInt32BE(16)).toBe(640)
  })

  test('a new prize is saved through its game; a negative chance lists as 0%', async ({
    page,
    standin,
  }) => {
    const details = await openGame(page, standin, 'Nyári Játék!')
    await details.getByRole('button', { name: 'Nyeremények', exact: true }).click()
    const prizes = page.getByTestId('game-chances')
    await expect(prizes.getByTestId('data-table-row').filter({ hasText: 'Semmi' })).toContainText(
      '0%',
    )
    await page.getByTestId('game-chance-create').click()
    const dialog = form(page)
    await dialog.getByLabel('Név').fill('Kávé')
    await dialog.getByRole('combobox').click()
    await page.getByRole('option', { name: 'szöveg' }).click()
    await dialog.getByLabel('Nyeremény %').fill('25')
    await dialog.getByTestId('modal-form-submit').click()
    await expect(prizes.getByTestId('data-table-row').filter({ hasText: 'Kávé' })).toContainText(
      '25%',
    )
    const [sent] = await posts(standin, '/loyalty/games/mk-game-1/chances')
    expect(sent!.body).toMatchObject({
      id: 'create',
      gameId: 'mk-game-1',
      name: 'Kávé',
      type: 'string',
      chance: 25,
    })
  })
})

test('issued coupons: an unused one shows "-" as used, an expired one the days since', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/marketing/coupons')
  // Columns: claimed, type, code, customer, valid until, used.
  const unused = rows(page).filter({ hasText: 'NYAR-1234' }).locator('td')
  await expect(unused.nth(1)).toHaveText('Tizenöt százalék')
  await expect(unused.nth(4)).toHaveText(/^\d+ napja$/)
  await expect(unused.nth(5)).toHaveText('-')
  const used = rows(page).filter({ hasText: 'ABcd12' }).locator('td')
  await expect(used.nth(4)).not.toHaveText(/napja/)
  await expect(used.nth(5)).not.toHaveText('-')
})

test('cancelling a review delete sends nothing; confirming removes it', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/marketing/studio-reviews')
  const row = rows(page).filter({ hasText: 'Hideg volt.' })
  await expect(row).toContainText('Napfény Belváros')
  await row.getByTestId('review-delete').click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Mégse' }).click()
  await expect(page.getByRole('alertdialog')).toHaveCount(0)
  await row.getByTestId('review-delete').click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Rögzítés' }).click()
  await expect(row).toHaveCount(0)
  const deletes = (await standin.requests()).filter((r) => r.method === 'DELETE')
  expect(deletes.map((r) => r.path)).toEqual(['/studios-reviews/mk-sr-2'])
})

test.describe('the news board', () => {
  // A front-desk station: its requests go to the local data service.
  test.beforeEach(async ({ page, useStandin }) => {
    await useStandin(page)
  })

  test('shows the notices as cards, and a chosen one whole', async ({ page, standin }) => {
    await startStation(page, standin, 'recepcio')
    await goToRoute(page, '/news')
    const cards = page.getByTestId('news-board-card')
    // Every notice of the company, the staff notices' own two among them, newest first.
    await expect(cards).toHaveCount(4)
    await expect(cards.first().getByTestId('notice-cover')).toHaveAttribute('src', '/no_image.png')
    await cards.first().click()
    const dialog = page.getByTestId('news-board-dialog')
    await expect(dialog.getByTestId('notice-title')).toHaveText('Nyári nyitvatartás')
    // Stored markup is shown as markup, through the sanitiser.
    await expect(dialog.getByTestId('notice-text').locator('strong')).toHaveText('8:00')
    const reads = (await standin.requests()).filter((r) => r.path === '/my/employee-news/mk-en-1')
    expect(reads).toHaveLength(1)
  })

  test('a failed load shows "Nincsenek hirdetmények"', async ({ page, standin }) => {
    await standin.control('POST', 'fail', { method: 'GET', path: '/my/employee-news', status: 500 })
    await startStation(page, standin, 'recepcio')
    await goToRoute(page, '/news')
    await expect(page.getByTestId('news-board')).toContainText('Nincsenek hirdetmények')
    await expect(page.getByTestId('news-board-card')).toHaveCount(0)
  })
})

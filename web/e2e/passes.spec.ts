import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startStation } from './startup-station'

const LIST = '/passes'
/** The list row of pass p1, the only one with this balance. */
const P1_ROW = '10 p 30 mp'
const ACTIONS = [
  'Összevonás',
  'Előzmények',
  'Típus módosítása',
  'Lejárati idő megadása',
  'Egyenleg levonása',
  'Egyenleg hozzáadása',
  'Blokkolás',
]

const rows = (page: Page) => page.getByTestId('data-table-row')
const dialogs = (page: Page) => page.getByRole('dialog')
const details = (page: Page) => dialogs(page).filter({ has: page.getByTestId('pass-details') })
const merge = (page: Page) => dialogs(page).filter({ has: page.getByTestId('pass-merge') })
const mergeButton = (page: Page) => merge(page).getByTestId('pass-merge-submit')
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text })
const sent = async (standin: Standin, path: string) =>
  (await standin.requests())
    .filter((r) => r.method !== 'GET' && r.path === path)
    .map((r) => r.body ?? null)

async function openPass(page: Page, standin: Standin, username: string, text: string) {
  await startStation(page, standin, username)
  await goToRoute(page, LIST)
  await expect(page.getByTestId('page-header')).toContainText('Bérletek')
  await rows(page).filter({ hasText: text }).first().click()
  await expect(details(page).getByTestId('pass-card')).toBeVisible()
}

async function chooseTarget(page: Page, id: string) {
  await merge(page).locator(`[data-testid="pass-merge-choice"]:has([data-pass-id="${id}"])`).click()
}

test.use({ timezoneId: 'Europe/Budapest' })

test.beforeEach(async ({ page, useStandin }) => {
  test.setTimeout(60000)
  await useStandin(page)
})

test('the list shows every pass with its status, owner, type, balance and expiry', async ({
  page,
  standin,
}) => {
  await openPass(page, standin, 'recepcio', P1_ROW)
  await expect(page.getByTestId('passes-list').locator('th')).toHaveText([
    'Státusz',
    'Felhasználva ekkor',
    'Ügyfél',
    'Bérlet típus',
    'Egyenleg',
    'Lejárat nap',
    '',
  ])
  const p1 = rows(page).filter({ hasText: P1_ROW })
  await expect(p1.locator('td').nth(0)).toHaveText('aktív')
  await expect(p1.locator('td').nth(2)).toHaveText('Anna Kovács')
  await expect(p1.locator('td').nth(3)).toHaveText('100 perces bérlet')
  await expect(rows(page).filter({ hasText: 'korlátlan alkalom' })).toHaveCount(1)
  await expect(rows(page).filter({ hasText: '3 alkalom' })).toHaveCount(1)
  const card = details(page).getByTestId('pass-card')
  await expect(card.getByTestId('pass-card-name')).toHaveText('100 perces bérlet')
  await expect(card.getByTestId('pass-card-balance')).toHaveText('10 p 30 mp felhasználható')
  await expect(card.getByTestId('pass-card-discount')).toHaveText(
    '10% akció alkalmazva"Törzsvendég"',
  )
  await expect(details(page).getByTestId('pass-details-expiry')).toContainText(
    'Lejár ekkor: 2027-03-31 (',
  )
  await expect(details(page).getByTestId('data-table-row')).toHaveCount(2)
  await expect(details(page).getByTestId('data-table-row').last()).toContainText('77 p 30 mp')
})

for (const [username, role, shown] of [
  ['recepcio', 'employee', 0],
  ['menedzser', 'manager', 1],
] as const) {
  test(`${role} sees ${shown ? 'the seven' : 'no'} actions of a pass`, async ({
    page,
    standin,
  }) => {
    await openPass(page, standin, username, P1_ROW)
    for (const name of ACTIONS) {
      await expect(details(page).getByRole('button', { name, exact: true })).toHaveCount(shown)
    }
    await expect(details(page).getByRole('button', { name: 'E-mail emlékeztető' })).toBeVisible()
  })
}

test('a merge checks the chosen pass, shows why it cannot go ahead and counts only the latest check', async ({
  page,
  standin,
}) => {
  await openPass(page, standin, 'menedzser', P1_ROW)
  await details(page).getByRole('button', { name: 'Összevonás' }).click()
  await expect(merge(page).getByTestId('pass-merge-choice')).toHaveCount(2)
  await expect(mergeButton(page)).toBeDisabled()

  await chooseTarget(page, 'p2')
  await expect(mergeButton(page)).toBeEnabled()
  expect(await sent(standin, '/passes/p1/merge')).toEqual([{ toPassId: 'p2' }])

  // A check the back end refuses: its reason shows and the merge stays off.
  await merge(page).getByTestId('pass-merge-reset').click()
  await standin.control('POST', 'answer', {
    path: '/passes/p1/merge',
    body: { errors: ['no_mergeable_balance'] },
    times: 1,
  })
  await chooseTarget(page, 'p3')
  await expect(merge(page).getByTestId('pass-merge-error')).toHaveText(['Nincs átvihető egyenleg.'])
  await expect(mergeButton(page)).toBeDisabled()

  // A slow check that a newer choice overtakes: its answer, arriving last, changes nothing.
  await merge(page).getByTestId('pass-merge-reset').click()
  await standin.control('POST', 'delay', { path: '/passes/p1/merge', ms: 1500, times: 1 })
  await standin.control('POST', 'answer', {
    path: '/passes/p1/merge',
    body: { errors: ['no_mergeable_balance'] },
    times: 1,
  })
  const slow = page.waitForResponse(
    (r) =>
      r.url().endsWith('/passes/p1/merge') &&
      r.request().method() === 'POST' &&
      (r.request().postDataJSON() as { toPassId?: string } | null)?.toPassId === 'p2',
  )
  await chooseTarget(page, 'p2')
  // While the check runs the merge waits.
  await expect(mergeButton(page)).toBeDisabled()
  await merge(page).getByTestId('pass-merge-reset').click()
  await chooseTarget(page, 'p3')
  await expect(merge(page).getByTestId('pass-merge-error')).toHaveText(['Nincs átvihető egyenleg.'])
  await slow
  // One frame for the page to take the late answer in.
  await page.evaluate(() => new Promise(requestAnimationFrame))
  await expect(merge(page).getByTestId('pass-merge-error')).toHaveText(['Nincs átvihető egyenleg.'])
  await expect(mergeButton(page)).toBeDisabled()
  await expect(merge(page).getByTestId('pass-merge-target')).toContainText('100 perces bérlet')
})

test('a merge moves the balance; a refused one says why and keeps the choice', async ({
  page,
  standin,
}) => {
  await openPass(page, standin, 'menedzser', P1_ROW)
  await details(page).getByRole('button', { name: 'Összevonás' }).click()
  await chooseTarget(page, 'p2')
  await standin.control('POST', 'fail', {
    path: '/passes/p1/merge/process',
    status: 400,
    body: { message: ['A bérlet zárolva van.'], statusCode: 400 },
    times: 1,
  })
  await mergeButton(page).click()
  await expect(toast(page, 'Hiba történt')).toContainText('A bérlet zárolva van.')
  await expect(merge(page).getByTestId('pass-merge-target')).toBeVisible()
  await mergeButton(page).click()
  await expect(merge(page)).toHaveCount(0)
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  await expect(details(page).getByTestId('pass-card-balance')).toHaveText('0 mp felhasználható')
  expect(await sent(standin, '/passes/p1/merge/process')).toEqual([
    { toPassId: 'p2' },
    { toPassId: 'p2' },
  ])
})

test('adding balance sends the amount and the reason, and the pass reloads', async ({
  page,
  standin,
}) => {
  await openPass(page, standin, 'menedzser', P1_ROW)
  await details(page).getByRole('button', { name: 'Egyenleg hozzáadása' }).click()
  const form = page.getByTestId('modal-form')
  await expect(form.getByTestId('pass-card')).toBeVisible()
  await form.getByLabel('Mennyiség').fill('600')
  await form.getByLabel('Megjegyzés').fill('ajándék')
  await page.getByTestId('modal-form-submit').click()
  await expect(form).toHaveCount(0)
  expect(await sent(standin, '/passes/p1/add')).toEqual([{ amount: 600, reason: 'ajándék' }])
  await expect(details(page).getByTestId('pass-card-balance')).toHaveText(
    '20 p 30 mp felhasználható',
  )
})

test('markup in a value shows as text', async ({ page, standin }) => {
  const name = '<img src=x onerror="window.__hit=1"><b>Félkövér</b>'
  await standin.control('POST', 'records', {
    collection: 'passes',
    records: [
      {
        id: 'p-markup',
        status: 'active',
        userId: 'u-1',
        user: { id: 'u-1', firstName: 'Anna', lastName: 'Kovács' },
        passType: { id: 'pt-x', name, type: 'minutes', mergeable: true },
        currentBalance: 60,
        barcode: '2900000000999',
        isUsable: true,
      },
    ],
  })
  await openPass(page, standin, 'menedzser', P1_ROW)
  await details(page).getByRole('button', { name: 'Összevonás' }).click()
  await expect(merge(page).locator('[data-pass-id="p-markup"]')).toContainText(name)
  await chooseTarget(page, 'p-markup')
  const target = merge(page).getByTestId('pass-merge-target')
  await expect(target.locator('[data-property="passType.name"]')).toContainText(name)
  await expect(merge(page).locator('b, img')).toHaveCount(0)
  expect(await page.evaluate(() => (window as { __hit?: number }).__hit)).toBeUndefined()
})

test('a refused block shows its message and keeps the pass; a confirmed one blocks it', async ({
  page,
  standin,
}) => {
  await openPass(page, standin, 'menedzser', P1_ROW)
  await standin.control('POST', 'fail', {
    path: '/passes/p1/block',
    method: 'DELETE',
    status: 400,
    body: { message: 'A bérlet nem blokkolható.', statusCode: 400 },
    times: 1,
  })
  await details(page).getByRole('button', { name: 'Blokkolás' }).click()
  const confirm = page.getByTestId('delete-action-confirm')
  await expect(page.getByTestId('delete-action-modal')).toContainText(
    'Biztosan blokkolni akarod ezt a bérletet?',
  )
  await confirm.click()
  await expect(toast(page, 'Hiba történt')).toContainText('A bérlet nem blokkolható.')
  await expect(page.getByTestId('delete-action-modal')).toBeVisible()
  await expect(rows(page).filter({ hasText: P1_ROW }).locator('td').first()).toHaveText('aktív')

  await confirm.click()
  await expect(page.getByTestId('delete-action-modal')).toHaveCount(0)
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  await expect(rows(page).filter({ hasText: P1_ROW }).locator('td').first()).toHaveText('blokkolt')
  const blocks = (await standin.requests()).filter((r) => r.path === '/passes/p1/block')
  expect(blocks.map((r) => (r as { status?: number }).status)).toEqual([400, 200])
})

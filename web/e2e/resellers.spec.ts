import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })

const rows = (page: Page) => page.getByTestId('data-table-row')
const details = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('reseller-request-details') })
const button = (page: Page, name: string) =>
  details(page).getByRole('button', { name, exact: true })
const posted = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === path)

const request = (id: string, status: string) => ({
  id,
  status,
  createdAt: '2026-12-01T10:00:00.000Z',
  user: { id: 'u-3', email: 'csilla@pelda.example', firstName: 'Csilla', lastName: 'Tóth' },
  companyName: `Cég ${id}`,
  taxNumber: '12345678-1-42',
  euTaxNumber: null,
})

async function openRequests(page: Page, standin: Standin, username: string) {
  await standin.control('POST', 'records', {
    collection: 'reseller-requests',
    records: [request('rq-pending', 'pending'), request('rq-done', 'rejected')],
  })
  await openScreen(page, standin, username, '/resellers/requests', 'reseller-request-list')
}

/** The screen loads lazily with the customer profile it opens: slow on a busy machine. */
async function openScreen(
  page: Page,
  standin: Standin,
  username: string,
  path: string,
  testId: string,
) {
  await startRootStation(page, standin, username)
  await goToRoute(page, path)
  await expect(page.getByTestId(testId)).toBeVisible({ timeout: 20000 })
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('a receptionist sees a pending request without accept or reject', async ({
  page,
  standin,
}) => {
  await openRequests(page, standin, 'recepcio')
  await expect(rows(page).filter({ hasText: 'Cég rq-pending' })).toContainText('folyamatban')
  await rows(page).filter({ hasText: 'Cég rq-pending' }).click()
  await expect(details(page)).toContainText('Csilla Tóth')
  await expect(button(page, 'Szerkesztés')).toBeVisible()
  await expect(button(page, 'Elfogadás')).toHaveCount(0)
  await expect(button(page, 'Elutasítás')).toHaveCount(0)
})

test('an admin decides a pending request once; a decided one offers neither', async ({
  page,
  standin,
}) => {
  await openRequests(page, standin, 'admin')
  await expect(rows(page).filter({ hasText: 'Cég rq-done' })).toContainText('elutasítva')
  await rows(page).filter({ hasText: 'Cég rq-done' }).click()
  await expect(button(page, 'Szerkesztés')).toBeVisible()
  await expect(button(page, 'Elfogadás')).toHaveCount(0)
  await expect(button(page, 'Elutasítás')).toHaveCount(0)
  await details(page).getByTestId('content-modal-close').click()

  await rows(page).filter({ hasText: 'Cég rq-pending' }).click()
  await expect(button(page, 'Elutasítás')).toBeVisible()
  await button(page, 'Elfogadás').click()
  const confirm = page.getByTestId('delete-action-modal')
  await expect(confirm).toContainText('Biztosan el akarod fogadni a viszonteladói jelentkezést?')
  await page.getByTestId('delete-action-confirm').click()
  await expect(confirm).toHaveCount(0)
  await expect.poll(() => posted(standin, '/reseller-requests/rq-pending/accept')).toHaveLength(1)
  // The details read the request again and leave only the edit button.
  await expect(button(page, 'Elfogadás')).toHaveCount(0)
  await expect(button(page, 'Elutasítás')).toHaveCount(0)
  await expect(rows(page).filter({ hasText: 'Cég rq-pending' })).toContainText('elfogadva')
})

test('a request filed by staff names the customer and asks to be accepted at once', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, 'menedzser', '/resellers/requests', 'reseller-request-list')
  await page.getByTestId('reseller-request-create').click()
  const form = page.getByTestId('modal-form')
  await form.getByTestId('lookup-userId').getByRole('combobox').click()
  await page.getByPlaceholder('Keresés', { exact: true }).fill('Dániel')
  await page.getByRole('option', { name: /daniel@pelda.example/ }).click()
  await form.getByLabel('Cégnév').fill('Nagy Kft.')
  await form.getByRole('textbox', { name: /^Adószám/ }).fill('11223344-2-05')
  await page.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(form).toHaveCount(0)
  const [sent] = await posted(standin, '/reseller-requests')
  expect(sent!.body).toMatchObject({
    userId: 'u-4',
    companyName: 'Nagy Kft.',
    taxNumber: '11223344-2-05',
    autoaccept: true,
  })
  await expect(rows(page).filter({ hasText: 'Nagy Kft.' })).toContainText('elfogadva')
})

test('a reseller row opens the customer details', async ({ page, standin }) => {
  await openScreen(page, standin, 'admin', '/resellers', 'reseller-list')
  await rows(page).filter({ hasText: 'bence@pelda.example' }).click()
  const profile = page.getByRole('dialog').filter({ has: page.getByTestId('user-details') })
  await expect(profile.getByTestId('user-details-name')).toContainText('Bence')
  await expect(profile.getByRole('button', { name: 'Viszonteladó megszüntetése' })).toBeVisible()
})

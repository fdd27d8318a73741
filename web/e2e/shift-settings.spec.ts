import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'

test.describe.configure({ timeout: 60000 })

const rows = (page: Page) => page.getByTestId('data-table-row')

async function openScreen(page: Page, standin: Standin, path: string) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, path)
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('shift types list their times, and requirements keep the stored ones first, then the typed ones', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'shift-types',
    records: [
      {
        id: 'st-x',
        studioId: 's-1',
        name: 'Éjszaka',
        fromHours: 0,
        fromMinutes: 0,
        toHours: 6,
        toMinutes: 5,
        jobTypeRequirements: [{ jobTypeId: 'jt-2', amount: 2 }],
      },
    ],
  })
  await openScreen(page, standin, '/settings/shift-types')
  await expect(rows(page).filter({ hasText: 'Egész nap' })).toContainText('9:0018:30')
  const night = rows(page).filter({ hasText: 'Éjszaka' })
  await expect(night).toContainText('0:006:05')
  await night.click()
  const details = page.getByRole('dialog').filter({ has: page.getByTestId('shift-type-details') })
  await details.getByRole('button', { name: 'Munkaköri követelmények' }).click()
  const dialog = page.getByTestId('shift-type-requirements')
  const field = (jobType: string) =>
    dialog.locator(`[data-job-type="${jobType}"]`).getByTestId('shift-type-requirement')
  await expect(field('jt-2')).toHaveValue('2')
  await expect(field('jt-1')).toHaveValue('')
  await field('jt-1').fill('1')
  await page.getByTestId('shift-type-requirements-submit').click()
  await expect(dialog).toHaveCount(0)
  const [sent] = (await standin.requests()).filter(
    (r) => r.path === '/shifts/types/st-x/requirements',
  )
  expect(sent!.body).toEqual({
    requirements: [
      { jobTypeId: 'jt-2', amount: 2 },
      { jobTypeId: 'jt-1', amount: 1 },
    ],
  })
})

test('a job type is deleted only once confirmed', async ({ page, standin }) => {
  await openScreen(page, standin, '/root/settings/shift-job-types')
  const cleaner = rows(page).filter({ hasText: 'Takarító' })
  await cleaner.getByTestId('job-type-delete').click()
  await page.getByRole('button', { name: 'Mégse' }).click()
  const deletes = async () =>
    (await standin.requests()).filter((r) => r.method === 'DELETE').map((r) => r.path)
  expect(await deletes()).toEqual([])
  await cleaner.getByTestId('job-type-delete').click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Rögzítés' }).click()
  await expect(cleaner).toHaveCount(0)
  expect(await deletes()).toEqual(['/shifts/job-types/jt-2'])
})

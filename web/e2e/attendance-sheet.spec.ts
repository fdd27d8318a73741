import type { Page } from '@playwright/test'
import { expect, test } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'
import { pickOption } from './support/select'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })
test.use({ timezoneId: 'Europe/Budapest' })

const cell = (page: Page, studio: string, day: number) =>
  page.locator(`[data-testid="attendance-cell"][data-studio="${studio}"][data-day="${day}"]`)

const choose = (page: Page, trigger: string, option: string) =>
  pickOption(page, page.getByRole('dialog').getByTestId(trigger), option)

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('shifts sketched into a day stay on the page only; X takes all of the employee’s shifts of that cell', async ({
  page,
  standin,
}) => {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, '/root/employees/presence')
  const grid = page.getByTestId('attendance-grid')
  await expect(page.getByTestId('attendance-studio').first()).toBeVisible({ timeout: 20000 })
  await expect(grid).not.toContainText('INTERNAL_')

  const day3 = cell(page, 's-1', 3)
  for (const from of ['8', '14']) {
    await day3.getByTestId('attendance-add').click()
    await choose(page, 'attendance-employee', 'Réka Balogh')
    await choose(page, 'attendance-from-hours', from)
    await choose(page, 'attendance-to-hours', '20')
    await page.getByRole('dialog').getByTestId('attendance-add-submit').click()
    await page.keyboard.press('Escape')
  }
  await expect(day3.getByTestId('attendance-shift')).toHaveCount(2)
  await expect(day3.getByTestId('attendance-shift').first()).toContainText('8:00 - 20:00')
  await expect(day3.getByTestId('attendance-avatar').first()).toHaveText('RB')

  // The sheet mode hides the planning controls and keeps the shifts.
  await page.getByTestId('attendance-mode').click()
  await expect(grid).toHaveAttribute('data-mode', 'sheet')
  await expect(day3.getByTestId('attendance-add')).toHaveCount(0)
  await expect(day3.getByTestId('attendance-remove')).toHaveCount(0)
  await page.getByTestId('attendance-mode').click()
  await expect(day3.getByTestId('attendance-shift')).toHaveCount(2)

  await day3.getByTestId('attendance-remove').first().click()
  await expect(day3.getByTestId('attendance-shift')).toHaveCount(0)
  const written = (await standin.requests()).filter(
    (r) => r.path.startsWith('/shifts') && r.method !== 'GET',
  )
  expect(written).toEqual([])
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startStation } from './startup-station'
import { pickOption } from './support/select'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })
test.use({ timezoneId: 'Europe/Budapest' })

const today = new Date()
const YEAR = today.getFullYear()
const MONTH = today.getMonth() + 1

const shift = (id: string, day: number, extra: Record<string, unknown> = {}) => ({
  id,
  studioId: 's-1',
  year: YEAR,
  month: MONTH,
  day,
  fromHours: 8,
  fromMinutes: 0,
  toHours: 14,
  toMinutes: 0,
  ...extra,
})

const asked = async (standin: Standin, method: string, path: string) =>
  (await standin.requests()).filter((r) => r.method === method && r.path === path)

/** Picks the year and the month (see `pickOption` for why from the keyboard). */
async function chooseMonth(page: Page, year: string, month: string) {
  for (const [trigger, option] of [
    ['month-select-year', year],
    ['month-select-month', month],
  ] as const) {
    await pickOption(page, page.getByTestId(trigger), option)
  }
}

test.beforeEach(async ({ page, useStandin }) => {
  await useStandin(page)
})

test('the own month shows the shifts by status, accepts the drafts, and lays out whole weeks from Monday', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'shifts',
    records: [
      shift('sh-1', 2, { employeeId: 'e-1', status: 'approved' }),
      shift('sh-2', 3, { employeeId: 'e-1', status: 'draft', fromHours: 14, toHours: 20 }),
      // Someone else's shift is not in the own month.
      shift('sh-3', 3, { employeeId: 'e-2', status: 'draft' }),
    ],
  })
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/worktime-scheduler')
  const items = page.getByTestId('own-shift')
  await expect(items).toHaveCount(2, { timeout: 20000 })
  await expect(items.first()).toContainText('8:00 - 14:00')
  await expect(items.first()).toContainText('Napfény Belváros')
  await expect(items.first()).toHaveAttribute('title', '1052 Budapest, Váci utca 10.')
  await expect(items.nth(1)).toContainText('14:00 - 20:00')
  // A draft is yellow with dark words, an accepted shift green with white ones.
  await expect(items.nth(1)).toHaveCSS('background-color', 'rgb(234, 179, 8)')
  await expect(items.nth(1).locator('.font-medium')).toHaveCSS('color', 'rgb(66, 32, 6)')
  await expect(items.first()).toHaveCSS('background-color', 'rgb(21, 128, 61)')
  await expect(items.first().locator('.font-medium')).toHaveCSS('color', 'rgb(255, 255, 255)')

  await page.getByTestId('own-schedule-accept').click()
  await expect(page.getByTestId('own-schedule-accepted')).toHaveText('Minden műszakot elfogadtál.')
  const [accept] = await asked(standin, 'POST', '/shifts/my/accept')
  expect(accept!.query).toEqual({ year: String(YEAR), month: String(MONTH) })
  await expect(items.nth(1)).toHaveCSS('background-color', 'rgb(21, 128, 61)')

  // 1 June 2025 is a Sunday: its first week holds six days of May.
  await chooseMonth(page, '2025', 'június')
  await expect(page.getByTestId('own-schedule-none')).toHaveText(
    'A kiválasztott hónapra nincs műszakod.',
  )
  await expect(page.locator('td.fc-day-other[data-date^="2025-05"]')).toHaveCount(6)
  await expect(page.locator('td[data-date="2025-06-30"]')).toBeVisible()
})

test('availability: a day turns green once each of its shifts is answered, and the save sends every answer in order', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'shifts',
    records: [
      shift('of-1', 3),
      shift('of-2', 3, { fromHours: 14, toHours: 20 }),
      shift('of-3', 5),
      // Another studio's open shift asks nothing of this employee.
      shift('of-4', 5, { studioId: 's-2' }),
    ],
  })
  await standin.control('POST', 'records', {
    collection: 'shift-availabilities',
    records: [{ id: 'av-1', shiftId: 'of-3', employeeId: 'e-1', available: true }],
  })
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/worktime-scheduler/availability')
  const day = (n: number) => page.locator(`[data-testid="availability-day"][data-day="${n}"]`)
  await expect(day(1)).toHaveAttribute('data-answered', 'true', { timeout: 20000 })
  await expect(day(5)).toHaveAttribute('data-answered', 'true')
  await expect(day(5).getByTestId('availability-yes')).toHaveAttribute('aria-pressed', 'true')
  await expect(day(5).getByTestId('availability-shift')).toHaveCount(1)
  await expect(day(3)).toHaveAttribute('data-answered', 'false')
  await expect(day(3).getByTestId('availability-shift').first()).toContainText('08:00  –  14:00')

  await day(3).getByTestId('availability-no').first().click()
  await expect(day(3)).toHaveAttribute('data-answered', 'false')
  await day(3).getByTestId('availability-yes').nth(1).click()
  await expect(day(3)).toHaveAttribute('data-answered', 'true')

  await page.getByTestId('availability-save').click()
  await expect(page.getByTestId('toast').getByText('Sikeres mentés')).toBeVisible()
  const [saved] = await asked(standin, 'POST', '/shifts/my/availability')
  expect(saved!.query).toEqual({ year: String(YEAR), month: String(MONTH) })
  expect(saved!.body).toEqual([
    { available: true, shiftId: 'of-3' },
    { available: false, shiftId: 'of-1' },
    { available: true, shiftId: 'of-2' },
  ])
})

test('availability: an answer not sent is gone after a month change', async ({ page, standin }) => {
  await standin.control('POST', 'records', { collection: 'shifts', records: [shift('of-1', 3)] })
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/worktime-scheduler/availability')
  const day3 = page.locator('[data-testid="availability-day"][data-day="3"]')
  await day3.getByTestId('availability-yes').click({ timeout: 20000 })
  await expect(day3).toHaveAttribute('data-answered', 'true')
  const other = MONTH === 12 ? 1 : MONTH + 1
  const names = ['január', 'február', 'március', 'április', 'május', 'június', 'július'].concat([
    'augusztus',
    'szeptember',
    'október',
    'november',
    'december',
  ])
  await chooseMonth(page, String(YEAR), names[other - 1]!)
  await chooseMonth(page, String(YEAR), names[MONTH - 1]!)
  await expect(day3).toHaveAttribute('data-answered', 'false')
  await expect(day3.getByTestId('availability-yes')).toHaveAttribute('aria-pressed', 'false')
  expect(await asked(standin, 'POST', '/shifts/my/availability')).toHaveLength(0)
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, STARTED, startRootStation } from './startup-station'
import { STARTUP_ANSWERS, fakeCalls } from './panel-station'

test.describe.configure({ timeout: 60000 })

const PATH = '/root/employees/worktime2'
const now = new Date()
const YEAR = now.getFullYear()
const MONTH = now.getMonth() + 1

const shift = (id: string, fromHours: number, employeeId: string | null = null) => ({
  id,
  studioId: 's-1',
  year: YEAR,
  month: MONTH,
  day: 1,
  fromHours,
  fromMinutes: 0,
  toHours: fromHours + 4,
  toMinutes: 0,
  employeeId,
  jobTypeId: null,
  status: 'draft',
})

async function seedShifts(standin: Standin, records: unknown[]) {
  await standin.control('POST', 'records', { collection: 'shifts', records })
}

async function openEditor(page: Page, standin: Standin) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, PATH)
  // Every studio's shift types and job types load one after the other before the month.
  await expect(page.getByTestId('worktime-save-state')).toContainText(
    'Automatikusan mentve.',
    STARTED,
  )
}

const cell = (page: Page, studio: string, day: number) =>
  page
    .locator(`[data-testid="worktime-studio-row"][data-studio="${studio}"]`)
    .locator(`[data-testid="worktime-day-cell"][data-day="${day}"]`)

const saves = async (standin: Standin) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === '/shifts')

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

test('removing the second of three cards keeps the other two in their order', async ({
  page,
  standin,
}) => {
  await seedShifts(standin, [shift('sh-a', 6), shift('sh-b', 10), shift('sh-c', 14)])
  await openEditor(page, standin)
  const cards = cell(page, 's-1', 1).getByTestId('shift-card')
  await expect(cards.getByTestId('shift-card-time')).toHaveText([
    '06:00 - 10:00',
    '10:00 - 14:00',
    '14:00 - 18:00',
  ])
  await cards.nth(1).getByTestId('shift-card-remove').click()
  await expect(cards.getByTestId('shift-card-time')).toHaveText(['06:00 - 10:00', '14:00 - 18:00'])
  await expect.poll(async () => (await saves(standin)).length).toBe(1)
  const [sent] = await saves(standin)
  expect(sent!.query).toEqual({ year: String(YEAR), month: String(MONTH) })
  expect((sent!.body as Array<{ id: string }>).map((s) => s.id)).toEqual(['sh-a', 'sh-c'])
  await expect(page.getByTestId('worktime-save-state')).toContainText('Automatikusan mentve.')
})

const chooseMonth = async (page: Page, name: string) => {
  await page.getByTestId('month-select-month').click()
  await page.getByRole('option', { name }).click()
}

test('while another month loads, its cells and the fill cannot be used and nothing is saved', async ({
  page,
  standin,
}) => {
  await seedShifts(standin, [shift('sh-a', 6)])
  await openEditor(page, standin)
  await expect(cell(page, 's-1', 1).getByTestId('shift-card')).toHaveCount(1)
  // The next month's load does not answer while the test looks.
  await standin.control('POST', 'hang', { method: 'GET', path: '/shifts', times: 1 })
  await chooseMonth(page, MONTH === 1 ? 'február' : 'január')
  // The old month is off the screen, so none of it can be saved as the new one.
  await expect(cell(page, 's-1', 1).getByTestId('shift-card')).toHaveCount(0)
  await expect(cell(page, 's-1', 2).getByTestId('worktime-add')).toBeDisabled()
  await expect(page.getByTestId('worktime-fill')).toBeDisabled()
  await expect(page.getByTestId('studio-fill-availability').first()).toBeDisabled()
  expect(await saves(standin)).toEqual([])
  // The load still waiting is left unanswered.
  await page.unrouteAll({ behavior: 'ignoreErrors' })
})

test('a month that failed to load says so and offers no add button', async ({ page, standin }) => {
  await openEditor(page, standin)
  await standin.control('POST', 'fail', { method: 'GET', path: '/shifts', status: 500, times: 1 })
  await chooseMonth(page, MONTH === 3 ? 'április' : 'március')
  await expect(page.getByTestId('worktime-not-loaded')).toHaveText(
    'A hónap beosztása nem töltődött be, ezért nem szerkeszthető.',
  )
  await expect(page.getByTestId('worktime-add')).toHaveCount(0)
  expect(await saves(standin)).toEqual([])
})

test('the year list offers the next year', async ({ page, standin }) => {
  await openEditor(page, standin)
  await page.getByTestId('month-select-year').click()
  await expect(page.getByRole('option', { name: String(YEAR + 1) })).toBeVisible()
  await expect(page.getByRole('option', { name: String(YEAR) })).toBeVisible()
})

test('a shift added by hand needs its times and is saved with them', async ({ page, standin }) => {
  await openEditor(page, standin)
  await cell(page, 's-1', 3).getByTestId('worktime-add').click()
  const form = page.getByTestId('worktime-add-form')
  await expect(form.getByTestId('worktime-add-submit')).toBeDisabled()
  await form.getByTestId('worktime-add-type').filter({ hasText: 'Délelőtt' }).click()
  await form.getByTestId('worktime-add-submit').click()
  await expect(cell(page, 's-1', 3).getByTestId('shift-card-time')).toHaveText(['08:00 - 14:00'])
  await expect.poll(async () => (await saves(standin)).length).toBe(1)
  const [sent] = await saves(standin)
  expect(sent!.body).toEqual([
    { studioId: 's-1', day: 3, fromHours: 8, fromMinutes: 0, toHours: 14, toMinutes: 0 },
  ])
})

test('"Nyomtatás" saves the studio\'s schedule through the desktop save dialog', async ({
  page,
  standin,
  desktopBridge,
}) => {
  const chosen = '/home/admin/Documents/beosztas'
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      'plugin:dialog|save': { result: chosen },
      'plugin:fs|write_file': { result: null },
    },
  })
  await seedShifts(standin, [shift('sh-a', 8, 'e-1')])
  await openEditor(page, standin)
  await page
    .locator('[data-testid="worktime-studio-row"][data-studio="s-1"]')
    .getByTestId('studio-print')
    .click()
  await expect.poll(async () => (await fakeCalls(page, 'plugin:fs|write_file')).length).toBe(1)
  const monthName = new Intl.DateTimeFormat('hu-HU', { month: 'long' }).format(now)
  const [save] = await fakeCalls(page, 'plugin:dialog|save')
  expect(save!.args).toMatchObject({
    defaultPath: `Napfény Belváros - ${YEAR}. ${monthName} beosztás.pdf`,
  })
  const [write] = await fakeCalls(page, 'plugin:fs|write_file')
  expect(write!.args.path).toBe(`${chosen}.pdf`)
  expect(Buffer.from(String(write!.args.data), 'base64').toString('latin1')).toMatch(/^%PDF-/)
})

test('a candidate working at another studio that day cannot be chosen; another one is saved on the shift, which can then be announced', async ({
  page,
  standin,
}) => {
  await seedShifts(standin, [shift('sh-a', 8), { ...shift('sh-x', 8, 'e-2'), studioId: 's-2' }])
  await openEditor(page, standin)
  await cell(page, 's-1', 1).getByTestId('shift-card-avatar').click()
  const popover = page.getByTestId('shift-assignment')
  await expect(popover.locator('[data-group="available"]')).toContainText('Nincs adat.')
  await popover.getByRole('button', { name: /Bejelentett/ }).click()
  const candidate = (name: string) =>
    popover.getByTestId('employee-selector').filter({ hasText: name })
  await expect(candidate('Tamás Farkas')).toBeDisabled()
  await expect(candidate('Tamás Farkas')).toContainText('Napfény Buda')
  await expect(candidate('Tamás Farkas')).toContainText('08:00 - 12:00')
  await popover.getByTestId('shift-assignment-search').fill('RÉKA')
  await expect(popover.getByTestId('employee-selector')).toHaveCount(1)
  await candidate('Réka Balogh').click()
  await expect(cell(page, 's-1', 1).getByTestId('shift-card-employee')).toHaveText('Réka Balogh')
  const [sent] = await saves(standin)
  expect(sent!.body).toContainEqual(expect.objectContaining({ id: 'sh-a', employeeId: 'e-1' }))
  await popover.getByTestId('shift-announce').click()
  await expect(popover.getByTestId('shift-announced')).toHaveText(
    'Meghirdetve a munkavállalói hirdetményekben',
  )
  const announced = (await standin.requests()).filter((r) => r.path === '/shifts/sh-a/announce')
  expect(announced).toHaveLength(1)
})

test('the fill from shift types adds what the types ask for, hidden studios too, after its confirmation', async ({
  page,
  standin,
}) => {
  // The afternoon type is off on Saturdays.
  const day = new Date(YEAR, MONTH - 1, 1).getDay() === 6 ? 2 : 1
  await openEditor(page, standin)
  await page.getByTestId('worktime-studio-chooser-open').click()
  await page.getByTestId('worktime-studio-choice').filter({ hasText: 'Napfény Buda' }).click()
  await expect
    .poll(async () =>
      (await standin.requests()).filter((r) => r.path === '/my/preferences').map((r) => r.body),
    )
    .toEqual([{ name: 'worktime_editor_studios', value: JSON.stringify(['s-1', 's-3']) }])
  await page.keyboard.press('Escape')
  await expect(page.getByTestId('worktime-studio-row')).toHaveCount(2)
  await expect(page.getByTestId('worktime-studio-chooser-open')).toHaveText('2 üzlet megjelenítése')

  await page.getByTestId('worktime-fill').click()
  await page.getByRole('button', { name: 'Betöltés' }).click()
  await expect.poll(async () => (await saves(standin)).length).toBe(1)
  const [sent] = await saves(standin)
  const ofDay = (sent!.body as Array<Record<string, unknown>>).filter((s) => s.day === day)
  expect(ofDay).toContainEqual(
    expect.objectContaining({ studioId: 's-2', fromHours: 9, toHours: 18 }),
  )
  await expect(cell(page, 's-1', day).getByTestId('shift-card-time')).toHaveText([
    '08:00 - 14:00',
    '14:00 - 20:00',
  ])
  await expect(cell(page, 's-1', day).getByTestId('shift-card-job-type')).toHaveText([
    'Recepciós',
    'dolgozó',
  ])
})

test('the employee view shows each employee’s first shift of every day, coloured by its acceptance', async ({
  page,
  standin,
}) => {
  await seedShifts(standin, [
    shift('sh-a', 8, 'e-1'),
    { ...shift('sh-b', 8, 'e-1'), studioId: 's-2', day: 2, status: 'approved' },
    // A second shift that day: the first one in the month's list is the one shown.
    { ...shift('sh-c', 14, 'e-1'), studioId: 's-3', day: 2 },
    { ...shift('sh-d', 8, 'e-2'), studioId: 's-3', status: 'approved' },
  ])
  await openEditor(page, standin)
  await page.getByTestId('worktime-employee-view-open').click()
  const view = page.getByTestId('worktime-employee-view')
  const days = (name: string) =>
    view.getByTestId('worktime-employee-row').filter({ hasText: name }).locator('td')
  await expect(days('Réka Balogh').nth(0)).toHaveText('Napfény Belváros')
  await expect(days('Réka Balogh').nth(0)).toHaveClass(/bg-blue-200/)
  await expect(days('Réka Balogh').nth(1)).toHaveText('Napfény Buda')
  await expect(days('Réka Balogh').nth(1)).toHaveClass(/bg-green-200/)
  await expect(days('Réka Balogh').nth(2)).toHaveText('')
  await expect(days('Réka Balogh').nth(2)).toHaveClass(/bg-yellow-200/)
  await expect(days('Tamás Farkas').nth(0)).toHaveText('Napfény Debrecen')
  await expect(days('Tamás Farkas').nth(0)).toHaveClass(/bg-green-200/)

  await view.getByTestId('worktime-employee-choose').click()
  const chooser = page.getByRole('dialog').filter({ hasText: 'Munkavállalók kiválasztása' })
  await chooser.getByRole('button', { name: 'Tamás Farkas' }).click()
  await page.keyboard.press('Escape')
  await expect(chooser).toHaveCount(0)
  await expect(view.getByTestId('worktime-employee-row')).toHaveCount(1)
  await expect(view.getByTestId('worktime-employee-choose')).toHaveText(
    '1 munkavállaló megjelenítése',
  )
})

test('"Kattints ide" makes the row’s studio the station’s, empties its cart and opens its shift types', async ({
  page,
  standin,
}) => {
  await openEditor(page, standin)
  // What the station last left in that studio's cart.
  await page.evaluate(() => {
    localStorage.setItem('kestrow_CheckoutState_user_s-2', JSON.stringify({ id: 'u-1' }))
    localStorage.setItem(
      'kestrow_CheckoutState_cart_s-2',
      JSON.stringify([{ product: { id: 'p-1' }, quantity: 2 }]),
    )
    localStorage.setItem('kestrow_CheckoutState_passes_s-2', JSON.stringify([{ id: 'p4' }]))
    localStorage.setItem(
      'kestrow_CheckoutState_sessions_s-2',
      JSON.stringify([{ device: { id: 'd-1' }, seconds: 600, parts: [] }]),
    )
  })
  const row = page.locator('[data-testid="worktime-studio-row"][data-studio="s-2"]')
  await row.getByTestId('studio-shift-types').click()
  await page.getByTestId('studio-shift-types-open').click()

  await expect(page).toHaveURL(/\/settings\/shift-types$/)
  await expect(page.getByTestId('data-table-row').filter({ hasText: 'Egész nap' })).toBeVisible()
  await expect(page.getByTestId('data-table-row').filter({ hasText: 'Délelőtt' })).toHaveCount(0)
  const stored = await page.evaluate(() =>
    Object.fromEntries(
      [
        'kestrow_AppState',
        'kestrow_AppState_prevStudio',
        'kestrow_CheckoutState_user_s-2',
        'kestrow_CheckoutState_cart_s-2',
        'kestrow_CheckoutState_passes_s-2',
        'kestrow_CheckoutState_sessions_s-2',
      ].map((key) => [key, JSON.parse(localStorage.getItem(key) ?? 'null') as unknown]),
    ),
  )
  expect(stored).toEqual({
    kestrow_AppState: expect.objectContaining({ id: 's-2' }),
    kestrow_AppState_prevStudio: null,
    'kestrow_CheckoutState_user_s-2': null,
    'kestrow_CheckoutState_cart_s-2': [],
    'kestrow_CheckoutState_passes_s-2': [],
    'kestrow_CheckoutState_sessions_s-2': [],
  })
  const typeLoads = (await standin.requests()).filter((r) => r.path === '/shifts/types')
  expect(typeLoads.at(-1)!.headers['x-studio-id']).toBe('s-2')
})

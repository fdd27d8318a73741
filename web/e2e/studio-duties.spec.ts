import type { JSHandle, Locator, Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation, startStation } from './startup-station'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })

const cell = (page: Page, day: number, dayType: string) =>
  page.locator(`[data-testid="duty-cell"][data-day="${day}"][data-day-type="${dayType}"]`)
const template = (page: Page, name: string) =>
  page.getByTestId('duty-template-card').filter({ hasText: name.toUpperCase() })
const posts = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === path)
const boardLoads = async (standin: Standin) =>
  (await standin.requests()).filter((r) => r.method === 'GET' && r.path === '/duties/studio')

async function drag(page: Page, from: Locator, to: Locator | null) {
  const carried: JSHandle = await page.evaluateHandle(() => new DataTransfer())
  await from.dispatchEvent('dragstart', { dataTransfer: carried })
  if (to) {
    await to.dispatchEvent('dragover', { dataTransfer: carried })
    await to.dispatchEvent('drop', { dataTransfer: carried })
  }
  // A card dropped on the delete target is gone; only a card still there ends its drag.
  if ((await from.count()) > 0) await from.dispatchEvent('dragend', { dataTransfer: carried })
}

async function openBoard(page: Page, standin: Standin, useStandin: (page: Page) => Promise<void>) {
  await useStandin(page)
  await startStation(page, standin, 'admin')
  await goToRoute(page, '/settings/studio-duties')
  await expect(page.getByTestId('duty-template-card')).toHaveCount(3, { timeout: 20000 })
}

/** The duty template list as an administrator of the whole company reaches it, loaded. */
async function openTemplateList(
  page: Page,
  standin: Standin,
  useStandin: (page: Page) => Promise<void>,
) {
  await useStandin(page)
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, '/root/employees/duty-templates')
  const list = page.getByTestId('duty-template-list')
  await expect(list.getByTestId('data-table-row')).toHaveCount(3, { timeout: 20000 })
  return list
}

/** Leaves the board and comes back, which drops what was not saved and loads it anew. */
async function reopen(page: Page) {
  await goToRoute(page, '/settings')
  await expect(page.getByTestId('settings-hub')).toBeVisible({ timeout: 20000 })
  await goToRoute(page, '/settings/studio-duties')
}

test('an empty board fills by dragging templates, a template once per cell, and saves the whole week', async ({
  page,
  standin,
  useStandin,
}) => {
  await openBoard(page, standin, useStandin)
  await expect(page.getByTestId('duty-cell-empty')).toHaveCount(28)
  await expect(page.getByTestId('duty-cell-empty').first()).toHaveText(
    'Nincs feladat hozzárendelve.',
  )
  // The description is markup in the template; the board shows its text.
  await expect(template(page, 'Gépek fertőtlenítése')).toContainText(
    'Minden gép fertőtlenítése nyitás előtt.',
  )

  const disinfect = template(page, 'Gépek fertőtlenítése')
  await drag(page, disinfect, cell(page, 1, 'at_open'))
  await drag(page, disinfect, cell(page, 1, 'at_open'))
  await drag(page, disinfect, cell(page, 1, 'at_close'))
  await drag(page, template(page, 'Kassza számolás'), cell(page, 7, 'cleaning_mode'))
  await expect(cell(page, 1, 'at_open').getByTestId('duty-card')).toHaveCount(1)
  await expect(page.getByTestId('duty-card')).toHaveCount(3)
  // A duty card dropped on another cell stays where it is.
  await drag(page, cell(page, 1, 'at_close').getByTestId('duty-card'), cell(page, 2, 'at_open'))
  await expect(cell(page, 2, 'at_open').getByTestId('duty-card')).toHaveCount(0)
  await expect(cell(page, 1, 'at_close').getByTestId('duty-card')).toHaveCount(1)

  await page.getByTestId('studio-duties-save').click()
  await expect.poll(async () => (await boardLoads(standin)).length).toBe(2)
  const [saved] = await posts(standin, '/duties/studio')
  const duties = (saved!.body as { duties: Array<Record<string, unknown>> }).duties
  expect(duties.map((d) => [d.templateId, d.day, d.dayType])).toEqual([
    ['dt-1', 1, 'at_open'],
    ['dt-1', 1, 'at_close'],
    ['dt-2', 7, 'cleaning_mode'],
  ])
  expect(saved!.headers['x-studio-id']).toBe('s-1')
  for (const d of duties) expect(d.id).toMatch(/^[0-9a-f-]{36}$/)

  // The reloaded board holds the same duties in the same cells, with the same ids.
  await reopen(page)
  await expect.poll(async () => (await boardLoads(standin)).length).toBe(3)
  await expect(page.getByTestId('duty-card')).toHaveCount(3, { timeout: 20000 })
  await expect(page.getByTestId('duty-cell-empty')).toHaveCount(25)
  await expect(cell(page, 7, 'cleaning_mode')).toContainText('Kassza számolás')
  await page.getByTestId('studio-duties-save').click()
  await expect.poll(async () => (await posts(standin, '/duties/studio')).length).toBe(2)
  const again = (await posts(standin, '/duties/studio'))[1]!.body as { duties: unknown[] }
  expect(again.duties).toEqual(duties)
})

test('a stored duty the board cannot place is not shown, and saving the board keeps it as it was', async ({
  page,
  standin,
  useStandin,
}) => {
  // A duty of a template deleted since: the board has no card for it.
  const gone = { id: 'sd-gone', studioId: 's-1', templateId: 'dt-gone', day: 2, dayType: 'at_open' }
  await standin.control('POST', 'records', { collection: 'studio-duties', records: [gone] })
  await openBoard(page, standin, useStandin)
  await expect(page.getByTestId('duty-card')).toHaveCount(0)
  await expect(page.getByTestId('duty-cell-empty')).toHaveCount(28)
  await drag(page, template(page, 'Kassza számolás'), cell(page, 2, 'at_open'))
  await page.getByTestId('studio-duties-save').click()
  await expect.poll(async () => (await boardLoads(standin)).length).toBe(2)
  const [saved] = await posts(standin, '/duties/studio')
  expect(saved!.status).toBe(201)
  const duties = (saved!.body as { duties: Array<Record<string, unknown>> }).duties
  expect(duties.map((d) => [d.templateId, d.day, d.dayType])).toEqual([
    ['dt-2', 2, 'at_open'],
    ['dt-gone', 2, 'at_open'],
  ])
  expect(duties[1]!.id).toBe('sd-gone')
  // Saved again after a reload, it is still there and still sent back.
  await reopen(page)
  await expect(page.getByTestId('duty-card')).toHaveCount(1, { timeout: 20000 })
  await page.getByTestId('studio-duties-save').click()
  await expect.poll(async () => (await posts(standin, '/duties/studio')).length).toBe(2)
  const again = (await posts(standin, '/duties/studio'))[1]!
  expect((again.body as { duties: unknown[] }).duties).toEqual(duties)
})

test('the delete target comes with a dragged duty, goes with any drag end, and removes only that duty', async ({
  page,
  standin,
  useStandin,
}) => {
  await openBoard(page, standin, useStandin)
  await drag(page, template(page, 'Kassza számolás'), cell(page, 3, 'during_day'))
  await drag(page, template(page, 'Törölközők mosása'), cell(page, 3, 'during_day'))
  const cards = cell(page, 3, 'during_day').getByTestId('duty-card')
  await expect(cards).toHaveCount(2)
  await expect(page.getByTestId('duty-trash')).toHaveCount(0)

  // A cancelled drag: started, then ended without a drop.
  const carried = await page.evaluateHandle(() => new DataTransfer())
  await cards.first().dispatchEvent('dragstart', { dataTransfer: carried })
  await expect(page.getByTestId('duty-trash')).toBeVisible()
  await cards.first().dispatchEvent('dragend', { dataTransfer: carried })
  await expect(page.getByTestId('duty-trash')).toHaveCount(0)

  await cards.first().dispatchEvent('dragstart', { dataTransfer: carried })
  await page.getByTestId('duty-trash').dispatchEvent('drop', { dataTransfer: carried })
  await expect(cards).toHaveCount(1)
  await expect(cards).toContainText('Törölközők mosása')
  await expect(page.getByTestId('duty-trash')).toHaveCount(0)
})

test('a refused save says so and keeps the board as edited; a failed load says so', async ({
  page,
  standin,
  useStandin,
}) => {
  await openBoard(page, standin, useStandin)
  await drag(page, template(page, 'Kassza számolás'), cell(page, 5, 'at_close'))
  await standin.control('POST', 'fail', {
    method: 'POST',
    path: '/duties/studio',
    status: 500,
    body: { statusCode: 500, message: 'A tároló nem érhető el.' },
    times: 1,
  })
  await page.getByTestId('studio-duties-save').click()
  await expect(page.getByTestId('toast').getByText('A tároló nem érhető el.')).toBeVisible()
  await expect(cell(page, 5, 'at_close').getByTestId('duty-card')).toHaveCount(1)
  expect(await boardLoads(standin)).toHaveLength(1)

  await standin.control('POST', 'fail', { method: 'GET', path: '/duties/studio', status: 500 })
  await reopen(page)
  await expect(page.getByTestId('studio-duties-load-failed')).toHaveText(
    'A lista betöltése sikertelen.',
    { timeout: 20000 },
  )
  await expect(page.getByTestId('studio-duties-save')).toHaveCount(0)
})

test('a duty template is made with its switches and job types, and its row opens it again', async ({
  page,
  standin,
  useStandinHosts,
}) => {
  const list = await openTemplateList(page, standin, useStandinHosts)
  await expect(list.getByTestId('page-header')).toContainText('Feladat sablonok')
  // The stored markup is rendered in the list; an empty description shows a dash.
  await expect(
    list.getByTestId('data-table-row').filter({ hasText: 'Gépek' }).locator('strong'),
  ).toHaveText('fertőtlenítése')

  await list.getByTestId('duty-template-create').click()
  const form = page.getByRole('dialog')
  await expect(form).toContainText('Feladat sablon kezelése')
  await form.getByLabel('Sablon neve').fill('Hűtő leolvasztása')
  await form.getByLabel('Kérdés', { exact: true }).fill('Le van olvasztva?')
  await form.getByRole('switch', { name: 'Kép feltöltés kötelező' }).click()
  await form.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(form).toHaveCount(0)
  const [made] = await posts(standin, '/duties/templates')
  expect(made!.body).toMatchObject({
    name: 'Hűtő leolvasztása',
    question: 'Le van olvasztva?',
    pictureNeeded: true,
  })
  await expect(list.getByTestId('data-table-row')).toHaveCount(4)

  // An unchanged template keeps its job types: the ids go back as they came.
  await list
    .getByTestId('data-table-row')
    .filter({ hasText: 'Gépek' })
    .getByTestId('duty-template-edit')
    .click()
  await expect(page.getByRole('dialog').getByLabel('Sablon neve')).toHaveValue(
    'Gépek fertőtlenítése',
  )
  await page.getByRole('dialog').getByRole('button', { name: 'Rögzítés' }).click()
  await expect(page.getByRole('dialog')).toHaveCount(0)
  const [updated] = await posts(standin, '/duties/templates/dt-1')
  expect(updated!.body).toMatchObject({ jobTypeIds: ['jt-2'], jobTypeId: 'jt-3', reworkable: true })
})

test('a template’s job types are chosen in the look-up: a pick is added and marked, a badge removes its own', async ({
  page,
  standin,
  useStandinHosts,
}) => {
  const list = await openTemplateList(page, standin, useStandinHosts)
  await list
    .getByTestId('data-table-row')
    .filter({ hasText: 'Gépek' })
    .getByTestId('duty-template-edit')
    .click()
  const lookup = page.getByRole('dialog').getByTestId('lookup-jobTypeIds')
  await expect(lookup.getByRole('button', { name: 'Takarító' })).toBeVisible()

  await lookup.getByRole('combobox').click()
  await page.getByPlaceholder('Keresés', { exact: true }).fill('Recep')
  const option = page.getByRole('option', { name: 'Recepciós' })
  await option.click()
  await expect(lookup.getByRole('button', { name: 'Recepciós' })).toBeVisible()
  await expect(option.locator('svg')).toHaveClass(/opacity-100/)
  // A second pick of the same type adds nothing.
  await option.click()
  await expect(lookup.getByRole('button', { name: 'Recepciós' })).toHaveCount(1)
  await page.keyboard.press('Escape')
  await expect(page.getByRole('option')).toHaveCount(0)

  await lookup.getByRole('button', { name: 'Takarító' }).click()
  await expect(lookup.getByRole('button', { name: 'Takarító' })).toHaveCount(0)
  await page.getByRole('dialog').getByRole('button', { name: 'Rögzítés' }).click()
  await expect(page.getByRole('dialog')).toHaveCount(0)
  const [updated] = await posts(standin, '/duties/templates/dt-1')
  expect(updated!.body).toMatchObject({ jobTypeIds: ['jt-1'] })
})

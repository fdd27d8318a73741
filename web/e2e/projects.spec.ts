import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })
test.use({ timezoneId: 'Europe/Budapest' })

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

const rows = (page: Page) => page.getByTestId('data-table-row')
const bars = (page: Page) => page.getByTestId('project-timeline').locator('.bar-wrapper')

async function openProjects(page: Page, standin: Standin) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, '/root/projects')
  await expect(rows(page)).toHaveCount(2)
}

async function timelineIds(page: Page) {
  await page.getByTestId('project-gantt').click()
  await expect(bars(page).first()).toBeVisible()
  const ids = await bars(page).evaluateAll((els) => els.map((e) => e.getAttribute('data-id')))
  await page.getByTestId('project-timeline').getByRole('button', { name: 'Bezárás' }).click()
  await expect(page.getByTestId('project-timeline')).toHaveCount(0)
  return ids
}

test('lists projects by their days; a new one is listed at once and on the timeline only after reopening', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'projects',
    records: [{ id: 'pj-m', name: '<b>Kiemelt</b>', startsAt: '2026-11-10', dueDate: null }],
  })
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, '/root/projects')
  await expect(rows(page)).toHaveCount(3)
  const cells = (name: string) => rows(page).filter({ hasText: name }).getByRole('cell')
  await expect(cells('Belvárosi felújítás').nth(2)).toHaveText('2026-11-02')
  await expect(cells('Belvárosi felújítás').nth(3)).toHaveText('2026-12-18')
  await expect(cells('Új kioszk bevezetése').nth(3)).toHaveText('')
  // The description is rich text, shown through the sanitiser.
  await expect(cells('Belvárosi felújítás').nth(1)).toHaveText(
    'A recepció és a kabinok felújítása.',
  )
  expect((await timelineIds(page)).sort()).toEqual(['pj-1', 'pj-2', 'pj-m'])
  // A name is shown as its text on the chart.
  await page.getByTestId('project-gantt').click()
  await expect(
    page.getByTestId('project-timeline').locator('.bar-label', { hasText: '<b>Kiemelt</b>' }),
  ).toHaveCount(1)
  await expect(page.getByTestId('project-timeline').locator('.bar-label b')).toHaveCount(0)
  await page.getByTestId('project-timeline').getByRole('button', { name: 'Bezárás' }).click()

  await page.getByTestId('project-create').click()
  const form = page.getByRole('dialog').filter({ has: page.getByTestId('modal-form') })
  await form.getByLabel('Név').fill('Nyári kampány')
  await form.getByRole('button', { name: 'Válassz dátumot...' }).first().click()
  await page.getByRole('gridcell', { name: '15' }).first().click()
  await form.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(form).toHaveCount(0)
  await expect(rows(page)).toHaveCount(4)
  const [created] = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/projects',
  )
  expect(created!.body).toMatchObject({ name: 'Nyári kampány' })
  expect((created!.body as { startsAt: string }).startsAt).toMatch(/^\d{4}-\d{2}-15$/)
  expect((await timelineIds(page)).length).toBe(3)

  // Opened again, the screen reads the timeline afresh.
  await goToRoute(page, '/root/dashboard')
  // The list fades out first; only once it is gone is the next one a new screen.
  await expect(page.getByTestId('project-list')).toHaveCount(0)
  await goToRoute(page, '/root/projects')
  await expect(rows(page)).toHaveCount(4)
  expect((await timelineIds(page)).length).toBe(4)
  const raw = (await standin.requests()).filter((r) => r.path === '/projects/raw')
  expect(raw).toHaveLength(2)
})

test('editing a project shows its stored days and sends them as days', async ({
  page,
  standin,
}) => {
  await openProjects(page, standin)
  await rows(page).filter({ hasText: 'Belvárosi' }).getByTestId('project-edit').click()
  const form = page.getByRole('dialog').filter({ has: page.getByTestId('modal-form') })
  await expect(form.getByRole('button', { name: '2026. november 2.' })).toBeVisible()
  await expect(form.getByRole('button', { name: '2026. december 18.' })).toBeVisible()
  await form.getByLabel('Név').fill('Belvárosi felújítás II.')
  await form.getByRole('button', { name: 'Rögzítés' }).click()
  await expect(form).toHaveCount(0)
  const [saved] = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/projects/pj-1',
  )
  expect(saved!.body).toMatchObject({
    name: 'Belvárosi felújítás II.',
    startsAt: '2026-11-02',
    dueDate: '2026-12-18',
  })
})

test('offline, the screen shows the guard page instead of the list and its buttons', async ({
  page,
  standin,
}) => {
  await openProjects(page, standin)
  await page.context().setOffline(true)
  await expect(page.getByTestId('offline-view')).toBeVisible()
  await expect(page.getByTestId('project-gantt')).toHaveCount(0)
  await expect(page.getByTestId('project-create')).toHaveCount(0)
  await expect(rows(page)).toHaveCount(0)
  await page.context().setOffline(false)
})

test('the timeline speaks Hungarian and opens where the first project’s name can be read', async ({
  page,
  standin,
}) => {
  await openProjects(page, standin)
  await page.getByTestId('project-gantt').click()
  const timeline = page.getByTestId('project-timeline')
  await expect(timeline.locator('.today-button')).toHaveText('Ma')
  const first = timeline.locator('.bar-wrapper[data-id="pj-1"] .bar-label')
  await expect(first).toHaveText('Belvárosi felújítás')
  // The chart scrolls on its own: wait until its box holds the label whole.
  const container = timeline.locator('.gantt-container')
  await expect
    .poll(async () => {
      const [label, box] = await Promise.all([first.boundingBox(), container.boundingBox()])
      return (
        label !== null &&
        box !== null &&
        label.x >= box.x &&
        label.x + label.width <= box.x + box.width
      )
    })
    .toBe(true)
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation, startStation } from './startup-station'
import { pickOption } from './support/select'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })
test.use({ timezoneId: 'Europe/Budapest' })

const rows = (page: Page) => page.getByTestId('data-table-row')

async function openScreen(page: Page, standin: Standin, path: string) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, path)
}

async function lastListQuery(standin: Standin, path: string) {
  const lists = (await standin.requests()).filter((r) => r.method === 'GET' && r.path === path)
  return lists.at(-1)?.query
}

// The back office runs against the cloud API, the studio station against the local service.
test.beforeEach(async ({ page, useStandin, useStandinHosts }, info) => {
  if (info.titlePath.includes('own performance')) await useStandin(page)
  else await useStandinHosts(page)
})

for (const [screen, path, list, allStudios] of [
  ['cleaner', '/root/employees/employee-presences', '/employee-presences', 'Összes stúdió'],
  ['physical', '/root/employees/physical-presences', '/physical-presences', 'Összes stúdió'],
] as const) {
  test(`${screen} presences: a studio sends its id, "Összes stúdió" sends none`, async ({
    page,
    standin,
  }) => {
    await openScreen(page, standin, path)
    await expect(rows(page).first()).toBeVisible()
    expect(await lastListQuery(standin, list)).not.toHaveProperty('studioId')
    await page.getByTestId('studio-selector').click()
    await page.getByRole('option', { name: 'Napfény Buda' }).click()
    await expect.poll(async () => (await lastListQuery(standin, list))?.studioId).toBe('s-2')
    await expect(rows(page)).toHaveCount(1)
    await page.getByTestId('studio-selector').click()
    await page.getByRole('option', { name: allStudios }).click()
    await expect(rows(page)).not.toHaveCount(1)
    const query = await lastListQuery(standin, list)
    expect(query).toMatchObject({ page: '1', limit: '20' })
    expect(query).not.toHaveProperty('studioId')
  })
}

test('cleaner presences read their length and closing, and a row shows its cleaned beds', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/employees/employee-presences')
  const done = rows(page).filter({ hasText: '1 óra 02 perc' })
  await expect(done).toContainText('Réka Balogh')
  await expect(done).toContainText('Kézi')
  await expect(rows(page).filter({ hasText: 'Tamás Farkas' })).toContainText('Automatikus')
  await done.click()
  const details = page.getByTestId('employee-presence-details')
  const beds = details.getByTestId('cleaned-device')
  await expect(beds).toHaveCount(2)
  // The second record carries the bed's own fields instead of a device.
  await expect(beds.nth(0)).toContainText('1')
  await expect(beds.nth(0)).toContainText('igen')
  await expect(beds.nth(1)).toContainText('2')
  await expect(beds.nth(1)).toContainText('nem')
  const reads = (await standin.requests()).filter((r) => r.path.startsWith('/employee-presences/'))
  expect(reads.map((r) => r.path).sort()).toEqual([
    '/employee-presences/ep-1',
    '/employee-presences/ep-1/cleaned-devices',
  ])
})

test('notices show their read counts and the placeholder cover, and the text as a list', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/employees/news')
  const notice = rows(page).filter({ hasText: 'Új nyitvatartás' })
  await expect(notice).toContainText('5 megtekintés')
  await expect(notice).toContainText('3 / 12 munkavállaló látta')
  await expect(notice.locator('img')).toHaveAttribute('src', '/no_image.png')
  const covered = rows(page).filter({ hasText: 'Csapatépítő' }).locator('img')
  await expect(covered).toHaveAttribute('src', /\/media\/m-news-1\/download\?X-Company-Id=/)
  await notice.click()
  const details = page.getByTestId('employee-news-details')
  await expect(
    page
      .getByRole('dialog')
      .filter({ has: details })
      .getByRole('heading', { name: 'Hirdetmény alapadatok' }),
  ).toBeVisible()
  await expect(details.locator('li')).toHaveText(['hétköznap 7-21', 'hétvégén 9-18'])
})

test('a goal two years ahead is picked through the year choice and sent as that day at 00:00 UTC', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/employees/goals')
  await expect(rows(page).filter({ hasText: 'Pontos kezdés' })).toContainText('-5 pont')
  await page.getByTestId('employee-goal-create').click()
  const form = page.getByTestId('modal-form')
  await form.getByLabel('Cél neve').fill('Szolizások')
  const year = new Date().getFullYear() + 2
  for (const day of [15, 20]) {
    await form.getByRole('button', { name: 'Válassz dátumot...' }).first().click()
    await pickOption(page, page.getByTestId('calendar-year'), String(year))
    await pickOption(page, page.getByTestId('calendar-month'), 'március')
    await page.locator(`[data-value="${year}-03-${day}"]:not([data-outside-view])`).click()
    await expect(form).toContainText(`${year}. március ${day}.`)
    await page.keyboard.press('Escape')
  }
  await expect(form).toBeVisible()
  // The type's choice, then the period's.
  const choose = async (nth: number, option: string) => {
    await form.getByRole('combobox').nth(nth).click()
    await page.getByRole('option', { name: option, exact: true }).click()
  }
  await choose(0, 'Napi szolizások (indítások)')
  await choose(1, 'napi')
  await form.getByLabel('Ismétlés').fill('3')
  await form.getByLabel('Célszám').fill('10')
  await form.getByLabel('Pontszám').fill('-5')
  await page.getByTestId('modal-form-submit').click()
  await expect(form).toHaveCount(0)
  const [sent] = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/employee-goals',
  )
  expect(sent!.body).toMatchObject({
    name: 'Szolizások',
    start: `${year}-03-15T00:00:00.000Z`,
    end: `${year}-03-20T00:00:00.000Z`,
    type: 'min_daily_sessions',
    period: 'daily',
    repeat: 3,
    target: 10,
    score: -5,
  })
})

test('activation asks first: cancelling sends nothing, confirming posts once', async ({
  page,
  standin,
}) => {
  await openScreen(page, standin, '/root/employees/goals')
  await rows(page).filter({ hasText: 'Pontos kezdés' }).click()
  const details = page
    .getByRole('dialog')
    .filter({ has: page.getByTestId('employee-goal-details') })
  await expect(
    details.getByRole('heading', { name: 'Dolgozói teljesítmény cél kezelése' }),
  ).toBeVisible()
  await details.getByRole('button', { name: 'Aktiválás' }).click()
  const confirm = page.getByTestId('delete-action-modal')
  await expect(confirm).toContainText('Biztosan aktiválni szeretnéd a célt?')
  await page.getByRole('button', { name: 'Mégse' }).click()
  await expect(confirm).toHaveCount(0)
  const activations = async () =>
    (await standin.requests()).filter((r) => r.path === '/employee-goals/eg-2/activate')
  expect(await activations()).toHaveLength(0)
  await details.getByRole('button', { name: 'Aktiválás' }).click()
  await page.getByTestId('delete-action-confirm').click()
  await expect(page.getByTestId('toast')).toContainText('Sikeres rögzítés')
  await expect(page.getByTestId('delete-action-modal')).toHaveCount(0)
  const posted = await activations()
  expect(posted.map((r) => r.method)).toEqual(['POST'])
  await expect(rows(page).filter({ hasText: 'Pontos kezdés' })).toContainText('active')
})

test.describe('own performance', () => {
  test('each goal is a donut of the times met: "1 / 4"', async ({ page, standin }) => {
    await startStation(page, standin, 'recepcio')
    await goToRoute(page, '/employee-performance')
    const cards = page.getByTestId('employee-goal-progress')
    await expect(cards).toHaveCount(2)
    await expect(cards.nth(0)).toContainText('Napi eladás')
    // The stored description is markup; the card shows its text, not its tags.
    await expect(cards.nth(0).getByTestId('rich-text-view')).toHaveText(
      'Legalább 50 000 Ft eladás naponta.',
    )
    await expect(cards.nth(0)).not.toContainText('<p>')
    await expect(cards.nth(0).getByTestId('employee-goal-progress-text')).toHaveText('1 / 4')
    await expect(cards.nth(1).getByTestId('employee-goal-progress-text')).toHaveText('5 / 4')
    await expect(page.getByTestId('download-mobile-app-banner')).toBeAttached()
  })

  for (const [name, body, text] of [
    [
      'the back end’s message',
      { statusCode: 500, message: 'A célok most nem érhetők el.' },
      'A célok most nem érhetők el.',
    ],
    ['the screen’s own text without one', {}, 'Nem sikerült betölteni a teljesítménycélokat.'],
  ] as const) {
    test(`a failed load says so with ${name}, not as "no goals"`, async ({ page, standin }) => {
      await standin.control('POST', 'fail', { path: '/my/employee-goals', status: 500, body })
      await startStation(page, standin, 'recepcio')
      await goToRoute(page, '/employee-performance')
      await expect(page.getByTestId('employee-performance-failed')).toHaveText(text)
      await expect(page.getByTestId('empty-view')).toHaveCount(0)
    })
  }
})

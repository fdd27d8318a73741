import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { STARTED, goToRoute, startStation } from './startup-station'

const PATH = '/studio/current/electrical'

/** From the front desk, opens the settings page inside the running app, as the back-office link does. */
async function showSettings(page: Page) {
  await expect(page.getByTestId('menu-bar')).toBeVisible(STARTED)
  await goToRoute(page, '/settings/studio-electrical')
  await expect(page.getByTestId('studio-electrical-row')).toHaveCount(9)
}

async function openPage(page: Page, standin: Standin) {
  await startStation(page, standin, 'menedzser')
  await showSettings(page)
}

const amperes = (page: Page) => page.getByTestId('studio-electrical-max-ampere')
const percents = (page: Page) => page.getByTestId('studio-electrical-usable-percent')
const toast = (page: Page, text: string) =>
  page.getByRole('region', { name: /Notifications/ }).getByText(text)

async function values(page: Page) {
  return {
    amperes: await amperes(page).evaluateAll((l) => l.map((i) => (i as HTMLInputElement).value)),
    percents: await percents(page).evaluateAll((l) => l.map((i) => (i as HTMLInputElement).value)),
  }
}

async function saved(standin: Standin) {
  return (await standin.requests()).filter((r) => r.method === 'POST' && r.path === PATH)
}

// Most of each test is the station's start-up, which a busy machine slows down.
test.describe.configure({ timeout: 40000 })

test.beforeEach(async ({ page, useStandin }) => {
  await useStandin(page)
})

test('the stored rows load, typed values are clamped, and all nine rows are saved and kept', async ({
  page,
  standin,
}) => {
  await openPage(page, standin)
  await expect(page.getByTestId('page-header')).toContainText('Elektromos beállítások')
  await expect(page.getByTestId('page-header')).toContainText('Üzlet nézet')
  // Meter 1, phase 1 is stored without a percentage; meter 4 lies off the grid.
  expect(await values(page)).toEqual({
    amperes: ['32', '0', '0', '0', '0', '25', '0', '0', '0'],
    percents: ['0', '100', '100', '100', '100', '80', '100', '100', '100'],
  })

  await percents(page).nth(0).fill('150')
  await amperes(page).nth(1).fill('-5')
  await amperes(page).nth(8).fill('12.5')
  await percents(page).nth(8).fill('60')
  await percents(page).nth(8).blur()
  await expect(percents(page).nth(0)).toHaveValue('100')
  await expect(amperes(page).nth(1)).toHaveValue('0')

  await page.getByTestId('studio-electrical-save').click()
  await expect(toast(page, 'Az adatok sikeresen rögzítésre kerültek.')).toBeVisible()
  const posts = await saved(standin)
  expect(posts).toHaveLength(1)
  const rows = [
    [1, 1, 32, 100],
    [1, 2, 0, 100],
    [1, 3, 0, 100],
    [2, 1, 0, 100],
    [2, 2, 0, 100],
    [2, 3, 25, 80],
    [3, 1, 0, 100],
    [3, 2, 0, 100],
    [3, 3, 12.5, 60],
  ].map(([meterNumber, phaseNumber, maxAmpere, usablePercent]) => ({
    meterNumber,
    phaseNumber,
    maxAmpere,
    usablePercent,
  }))
  expect(posts[0]!.body).toEqual({ electricalPhaseConfigurations: rows })
  // The answered studio becomes the station's active studio.
  const stored = await page.evaluate(() => localStorage.getItem('kestrow_AppState'))
  expect(JSON.parse(stored ?? '{}')).toMatchObject({
    id: 's-1',
    electricalPhaseConfigurations: rows,
  })

  // Opened again, the page shows what the back end kept.
  await goToRoute(page, '/machines')
  await expect(page.getByTestId('studio-electrical')).toBeHidden()
  await showSettings(page)
  expect(await values(page)).toEqual({
    amperes: ['32', '0', '0', '0', '0', '25', '0', '0', '12.5'],
    percents: ['100', '100', '100', '100', '100', '80', '100', '100', '60'],
  })
})

test('a failed load offers no save; a refused save shows the back end message', async ({
  page,
  standin,
}) => {
  await startStation(page, standin, 'menedzser')
  await standin.control('POST', 'fail', {
    path: '/studio/current',
    method: 'GET',
    status: 503,
    body: { statusCode: 503, message: 'A stúdió nem érhető el' },
    times: 1,
  })
  await goToRoute(page, '/settings/studio-electrical')
  await expect(toast(page, 'A stúdió nem érhető el')).toBeVisible()
  await expect(page.getByTestId('studio-electrical-load-failed')).toBeVisible()
  await expect(page.getByTestId('studio-electrical-row')).toHaveCount(0)
  await expect(page.getByTestId('studio-electrical-save')).toHaveCount(0)

  await goToRoute(page, '/machines')
  await expect(page.getByTestId('studio-electrical')).toBeHidden()
  await showSettings(page)
  await standin.control('POST', 'fail', {
    path: PATH,
    method: 'POST',
    status: 400,
    body: { statusCode: 400, message: ['A mérő nem létezik', 'Próbáld újra'] },
    times: 1,
  })
  await amperes(page).nth(4).fill('40')
  await page.getByTestId('studio-electrical-save').click()
  await expect(toast(page, 'Hiba történt')).toBeVisible()
  await expect(toast(page, 'A mérő nem létezik, Próbáld újra')).toBeVisible()
  await expect(amperes(page).nth(4)).toHaveValue('40')
  await expect(page.getByTestId('studio-electrical-save')).toBeEnabled()
  expect(await saved(standin)).toHaveLength(1)
})

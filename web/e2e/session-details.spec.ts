import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { STARTED, STUDIO, goToRoute, startRootStation, startStation } from './startup-station'

// The open session's duties, the session list and a session's details against
// the stand-in platform; the cashier is account a-1.
test.describe.configure({ timeout: 40_000 })

const SESSION = {
  id: 'cs-duties',
  studioId: STUDIO.id,
  startedBy: { userId: 'a-1', user: { firstName: 'Réka', lastName: 'Balogh' } },
  startedAt: '2026-03-02T07:00:00Z',
  endedAt: null,
  startBalances: JSON.stringify([{ cashRegisterName: 'K2', balance: 12000 }]),
  endBalances: [],
}
const MARKUP = '<img src=x onerror="window.__dutyXss=1"><b>Törölgetés</b>'

async function seed(standin: Standin, session: Record<string, unknown> = SESSION) {
  const add = (collection: string, records: unknown[]) =>
    standin.control('POST', 'records', { collection, records })
  await add('cashier-sessions', [session])
  await add('cashier-session-duties', [
    {
      id: 'du-open',
      cashierSessionId: session.id,
      status: 'todo',
      dayType: 'at_open',
      createdAt: '2026-03-02T07:01:00Z',
      duty: { name: 'Pult letörlése', description: MARKUP },
    },
    {
      id: 'du-clean',
      cashierSessionId: session.id,
      status: 'todo',
      dayType: 'cleaning_mode',
      createdAt: '2026-03-02T07:02:00Z',
      duty: { name: 'Takarítási kör' },
    },
    {
      id: 'du-photo',
      cashierSessionId: session.id,
      status: 'todo',
      dayType: 'during_day',
      createdAt: '2026-03-02T07:03:00Z',
      duty: { name: 'Polcfotó', pictureNeeded: true },
    },
  ])
  await add('cashier-session-reviewables', [
    {
      id: 'rv-floor',
      cashierSessionId: session.id,
      status: 'done',
      duty: { name: 'Padló', question: 'Tiszta a padló?', reworkable: false },
    },
  ])
}

const reviews = async (standin: Standin) =>
  (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/cashier-sessions/duties/rv-floor/review',
  )

async function openDuties(page: Page, standin: Standin) {
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/duties')
  await expect(page.getByTestId('duties-view')).toBeVisible(STARTED)
}

test('today’s duties leave out other day types; a review answers once on a double click', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await seed(standin)
  await openDuties(page, standin)
  const today = page.getByTestId('duties-today')
  await expect(today).toContainText('Pult letörlése')
  await expect(today).toContainText('Törölgetés')
  await expect(page.getByTestId('duty-du-clean')).toHaveCount(0)
  await expect(today).not.toContainText('Takarítási kör')
  await expect(page.getByTestId('duty-du-photo')).toContainText(
    'csak mobilalkalmazásból elvégezhető',
  )
  await expect(page.getByTestId('duty-du-photo').getByTestId('duty-complete')).toHaveCount(0)
  // Nothing of the back end's markup runs.
  expect(await page.evaluate(() => (window as unknown as { __dutyXss?: number }).__dutyXss)).toBe(
    undefined,
  )
  await expect(today.locator('[onerror]')).toHaveCount(0)
  const card = page.getByTestId('reviewable-rv-floor')
  await expect(card).toContainText('Tiszta a padló?')
  await expect(card.getByRole('button')).toHaveText([/Igen/, /Nem/])
  await card.getByTestId('review-ok').dblclick()
  await expect(card.getByRole('button')).toHaveCount(0)
  const sent = await reviews(standin)
  expect(sent.map((r) => r.body)).toEqual([{ status: 'ok' }])
  // A refused completion says why and leaves the duty to do.
  await standin.control('POST', 'fail', {
    method: 'POST',
    path: '/cashier-sessions/duties/du-open/complete',
    status: 500,
    body: { statusCode: 500, message: 'A feladat most nem menthető.' },
    times: 1,
  })
  const complete = page.getByTestId('duty-du-open').getByTestId('duty-complete')
  await complete.click()
  await expect(page.getByTestId('toast')).toContainText('A feladat most nem menthető.')
  await expect(complete).toBeEnabled()
  await complete.click()
  await expect(complete).toHaveCount(0)
})

test('another user’s session shows every button disabled with the ownership tooltip', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await seed(standin, { ...SESSION, startedBy: { userId: 'a-2' } })
  await openDuties(page, standin)
  const complete = page.getByTestId('duty-du-open').getByTestId('duty-complete')
  await expect(complete).toBeDisabled()
  await expect(page.getByTestId('review-ok')).toBeDisabled()
  await expect(page.getByTestId('review-not-ok')).toBeDisabled()
  await complete.locator('..').hover()
  await expect(page.getByRole('tooltip')).toContainText(
    'Ez a funkció nem érhető el, mert a nyitott kassza nem hozzád tartozik.',
  )
  expect(await reviews(standin)).toHaveLength(0)
})

test('a duty list that failed to load says so; below 1024 px there is no app banner', async ({
  page,
  standin,
  useStandin,
}) => {
  await page.setViewportSize({ width: 1000, height: 800 })
  await useStandin(page)
  await seed(standin)
  await standin.control('POST', 'fail', {
    method: 'GET',
    path: '/cashier-sessions/duties',
    status: 500,
  })
  await openDuties(page, standin)
  await expect(page.getByTestId('duties-error')).toHaveText('Nem sikerült betölteni a feladatokat.')
  await expect(page.getByTestId('duties-today')).not.toContainText('Nincs több teendő.')
  await expect(page.getByTestId('download-mobile-app-banner')).toBeHidden()
  await page.setViewportSize({ width: 1280, height: 800 })
  await expect(page.getByTestId('download-mobile-app-banner')).toBeVisible()
  await expect(page.getByTestId('download-mobile-app-banner')).toContainText(
    'Töltsd le a Orvanta mobilalkalmazást!',
  )
})

test('a session’s details: balances, a green +300 Ft difference and every duty in its tab', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await seed(standin)
  await standin.control('POST', 'records', {
    collection: 'cashier-session-deficits',
    records: [
      { id: 'df-1', cashierSessionId: SESSION.id, amount: 500 },
      { id: 'df-2', cashierSessionId: SESSION.id, amount: -200 },
    ],
  })
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/cashier-sessions')
  const row = page.getByTestId('data-table-row').filter({ hasText: 'Réka' }).first()
  await expect(row).toContainText(/K2: 12\s000\sFt → \?/)
  const asked = (await standin.requests()).filter((r) => r.path === '/root/cashier-sessions')
  expect(asked.at(-1)!.query['X-Studio-Id']).toBe(STUDIO.id)
  await row.click()
  const details = page.getByTestId('cashier-session-details')
  const tile = details.getByTestId('details-tile-deficit')
  await expect(tile).toHaveAttribute('data-tone', 'positive')
  await expect(tile.getByTestId('details-tile-value')).toHaveText(/^\+300\sFt$/)
  await expect(details.getByTestId('details-balances-start')).toContainText('K2')
  await expect(details.getByTestId('details-balances-end')).toHaveCount(0)
  await details.getByTestId('details-tab-duties').click()
  const duties = details.getByTestId('cashier-session-duties')
  await expect(duties).toContainText('Takarítási kör')
  await expect(duties).toContainText('elvégzésre vár')
})

test('the studio’s closed shifts of its history show every till counted at opening and closing, and what they sold', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, '/cashier-sessions')
  const rows = page.getByTestId('data-table-row')
  await expect(rows).toHaveCount(2)
  for (const row of await rows.all()) {
    await expect(row).toContainText(/Második kassza: 2000\sFt → 2000\sFt/)
    await expect(row).toContainText(/Recepció kassza: 1000\sFt → 1000\sFt/)
    await expect(row).not.toContainText('?')
  }
  // The earlier shift sold for 4500 Ft in cash and 4990 Ft by card: the list and its
  // details say the same.
  const first = rows.filter({ hasText: /Kártya: 4990\sFt/ })
  await expect(first).toContainText(/Készpénz: 4500\sFt/)
  await expect(first).toContainText(/9490\sFt/)
  await first.click()
  const details = page.getByTestId('cashier-session-details')
  await expect(
    details.getByTestId('details-tile-sales').getByTestId('details-tile-value'),
  ).toHaveText(/^9490\sFt$/)
  await expect(
    details.getByTestId('details-tile-card').getByTestId('details-tile-value'),
  ).toHaveText(/^4990\sFt$/)
  await expect(details.getByTestId('details-balances-end')).toContainText('Második kassza')
  await expect(
    details.getByTestId('cashier-session-checkouts').getByTestId('data-table-row'),
  ).toHaveCount(2)
})

test('company-wide with no studio picked the list asks without X-Studio-Id', async ({
  page,
  standin,
  useStandinHosts,
}) => {
  await useStandinHosts(page)
  await seed(standin)
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, '/cashier-sessions')
  await expect(page.getByTestId('studio-selector')).toContainText('Összes stúdió')
  await expect(page.getByTestId('data-table-row').first()).toBeVisible()
  const asked = (await standin.requests()).filter((r) => r.path === '/root/cashier-sessions')
  expect(asked.length).toBeGreaterThan(0)
  expect(asked.every((r) => !('X-Studio-Id' in r.query))).toBe(true)
})

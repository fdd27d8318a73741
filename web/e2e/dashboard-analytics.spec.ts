import { createHmac } from 'node:crypto'
import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { chooseDashboardView, seededHistoryToday } from './support/dashboard'
import { ANALYTICS_BASE_URL, ANALYTICS_EMBED_KEY, TOOL_PAGES } from './support/test-build'
import { prepareStation, startRootStation } from './startup-station'

// Most of each test is the station's start-up, which a busy machine slows down.
test.describe.configure({ timeout: 40000 })

const dialog = (page: Page) => page.getByTestId('modal')

async function requestsTo(standin: Standin, path: string) {
  return (await standin.requests()).filter((r) => r.path === path)
}

async function openFilter(page: Page) {
  await page.getByTestId('dashboard-fab-button').click()
  await expect(dialog(page)).toContainText('Szűrés')
}

async function closeFilter(page: Page) {
  await dialog(page).getByTestId('modal-close').click()
  await expect(dialog(page)).toHaveCount(0)
}

async function quickPeriod(page: Page, quick: string) {
  await openFilter(page)
  await dialog(page).getByTestId(`dashboard-quick-${quick}`).click()
  await closeFilter(page)
}

/** The claims of a frame's address, once its signature has been checked with the test key. */
function verifiedClaims(address: string) {
  expect(address.startsWith(`${ANALYTICS_BASE_URL}/#`)).toBe(true)
  const [header, payload, signature] = address.split('#')[1]!.split('.')
  const expected = createHmac('sha256', Buffer.from(ANALYTICS_EMBED_KEY, 'utf8'))
    .update(`${header}.${payload}`)
    .digest('base64url')
  expect(signature).toBe(expected)
  expect(Buffer.from(header!, 'base64url').toString()).toBe('{"alg":"HS256"}')
  return JSON.parse(Buffer.from(payload!, 'base64url').toString()) as {
    params: { studio: string[] }
    exp: number
    iat: number
  }
}

test.describe('analytics, revenue history and cashier sessions', () => {
  test.beforeEach(async ({ page, standin, useStandinHosts }) => {
    await useStandinHosts(page)
    await seededHistoryToday(standin)
  })

  test('the detailed statistics frame shows the analytics server with a token that verifies', async ({
    page,
    standin,
  }) => {
    const framed: string[] = []
    await page.route(`${ANALYTICS_BASE_URL}/**`, async (route) => {
      framed.push(route.request().url())
      await route.fulfill({ contentType: 'text/html', body: '<p>analitika</p>' })
    })
    await startRootStation(page, standin, 'admin')
    await chooseDashboardView(page, 'Részletes statisztika')

    const main = page.getByTestId('analytics-frame-main')
    const claims = verifiedClaims((await main.getAttribute('src'))!)
    expect(claims.params.studio).toEqual([])
    expect(claims.exp - claims.iat).toBe(3600)
    await expect(
      page.frameLocator('[data-testid="analytics-frame-main"]').getByText('analitika'),
    ).toBeVisible()
    expect(framed.length).toBeGreaterThan(0)

    await page.getByTestId('analytics-main-studio').getByTestId('studio-selector').click()
    await page.getByRole('option', { name: 'Napfény Buda' }).click()
    await expect
      .poll(async () => verifiedClaims((await main.getAttribute('src'))!).params.studio)
      .toEqual(['s-2'])
    await expect(page.getByTestId('analytics-frame-compare')).toHaveCount(0)
  })

  test('the revenue history asks once, whatever the period does', async ({ page, standin }) => {
    await startRootStation(page, standin, 'admin')
    await chooseDashboardView(page, 'Forgalmi grafikon')
    await expect(page.getByTestId('bar-chart')).toBeVisible()
    await quickPeriod(page, 'previousMonth')
    await quickPeriod(page, 'today')
    await expect(page.getByTestId('bar-chart')).toBeVisible()
    const asked = await requestsTo(standin, '/dashboard/chart')
    expect(asked.map((r) => r.query)).toEqual([{}])
  })

  test('the sessions table has thirteen columns for one day and ten for a month', async ({
    page,
    standin,
  }) => {
    await page.setViewportSize({ width: 999, height: 800 })
    await startRootStation(page, standin, 'admin')
    await chooseDashboardView(page, 'Kasszás statisztika')
    const headers = page.getByTestId('dashboard-table').locator('thead th')
    await expect(headers).toHaveCount(13)
    await expect(headers.nth(2)).toHaveText('Nyitás')
    await quickPeriod(page, 'currentMonth')
    await expect(headers).toHaveCount(10)
    await expect(headers.nth(2)).toHaveText('Forgalom')
  })

  test('a failed sessions load after a good one says so instead of showing the old cards', async ({
    page,
    standin,
  }) => {
    await page.setViewportSize({ width: 1280, height: 800 })
    await startRootStation(page, standin, 'admin')
    await chooseDashboardView(page, 'Kasszás statisztika')
    const cards = page.getByTestId('cashier-session-card')
    await expect(cards).toHaveCount(2)
    await expect(cards.first()).toHaveAttribute('data-open', 'true')
    await expect(cards.first().getByTestId('cashier-session-cashier')).toHaveAttribute(
      'href',
      'tel:+36301234567',
    )
    await expect(cards.nth(1).getByTestId('cashier-session-cashier')).not.toHaveAttribute(
      'href',
      /.*/,
    )
    // An opened card stays open through a reload of the same studios.
    await cards.first().getByTestId('cashier-session-toggle').click()
    await expect(cards.first().getByTestId('cashier-session-registers')).toContainText('-')
    await quickPeriod(page, 'currentMonth')
    await expect(cards.first().getByTestId('cashier-session-more')).toBeVisible()
    await expect(cards.nth(1).getByTestId('cashier-session-more')).toHaveCount(0)

    await standin.control('POST', 'fail', {
      method: 'GET',
      path: '/dashboard/cashier-sessions',
      status: 500,
      body: { statusCode: 500, message: 'A kasszaadatok most nem érhetők el' },
    })
    await quickPeriod(page, 'yesterday')
    await expect(page.getByTestId('cashier-sessions-error')).toHaveText(
      'A kasszaadatok most nem érhetők el',
    )
    await expect(cards).toHaveCount(0)
  })
})

test.describe('a build without the analytics key', () => {
  test('shows the notice and no frame', async ({ page, standin, useStandin }) => {
    await useStandin(page)
    await prepareStation(page, standin, { username: 'admin' })
    await page.goto(`${TOOL_PAGES.dashboard}?analytics=unset`)
    await expect(page.getByTestId('dashboard-view')).toBeVisible({ timeout: 15000 })
    await chooseDashboardView(page, 'Részletes statisztika')
    await expect(page.getByTestId('analytics-not-configured')).toHaveText(
      'Az analitika nincs beállítva.',
    )
    await expect(page.locator('iframe')).toHaveCount(0)
  })
})

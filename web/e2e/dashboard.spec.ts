import type { Page } from '@playwright/test'
import { seededHistoryToday } from './support/dashboard'
import { expect, test, type Standin } from './support/fixtures'
import { TOOL_PAGES } from './support/test-build'
import { enterRootStation, prepareStation, startRootStation } from './startup-station'

// Most of each test is the station's start-up, which a busy machine slows down.
test.describe.configure({ timeout: 40000 })

const fab = (page: Page) => page.getByTestId('dashboard-fab')
const fabLabel = (page: Page) => page.getByTestId('dashboard-fab-label')
const dialog = (page: Page) => page.getByTestId('modal')
const fabButton = (page: Page) => page.getByTestId('dashboard-fab-button')

/** The button's place as an earlier visit left it, on the test's first load only. */
function storeFabY(page: Page, y: number) {
  return page.addInitScript((y) => {
    if (sessionStorage.getItem('e2e-fab-stored')) return
    sessionStorage.setItem('e2e-fab-stored', '1')
    localStorage.setItem('dashboard-fab-y', String(y))
  }, y)
}

/** The button's box, once its centre is its own: nothing fixed lies over it. */
async function uncoveredFab(page: Page) {
  const box = (await fabButton(page).boundingBox())!
  const hit = await page.evaluate(
    ({ x, y }) =>
      document.elementFromPoint(x, y)?.closest('[data-testid]')?.getAttribute('data-testid'),
    { x: box.x + box.width / 2, y: box.y + box.height / 2 },
  )
  expect(hit).toBe('dashboard-fab-button')
  return box
}

async function dashboardRequests(standin: Standin) {
  return (await standin.requests()).filter((r) => r.path.startsWith('/dashboard/'))
}

/** The page's own formatting, so texts compare with what Intl gives there (U+00A0 included). */
function inPage(page: Page) {
  return page.evaluate(() => {
    const day = (d: Date) =>
      `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`
    const short = (d: Date) =>
      new Intl.DateTimeFormat('hu-HU', { month: 'short', day: 'numeric' }).format(d)
    const now = new Date()
    const first = new Date(now.getFullYear(), now.getMonth() - 1, 1)
    const last = new Date(now.getFullYear(), now.getMonth(), 0)
    const money = (n: number) =>
      new Intl.NumberFormat('hu-HU', {
        style: 'currency',
        currency: 'HUF',
        minimumFractionDigits: 0,
        maximumFractionDigits: 0,
      }).format(n)
    return {
      today: day(now),
      todayLabel: short(now),
      previousMonth: { from: day(first), to: day(last) },
      previousMonthLabel: `${short(first)} – ${short(last)}`,
      money: [money(412500), money(286900)],
    }
  })
}

test.describe('the dashboard in the back office', () => {
  test.beforeEach(async ({ page, useStandinHosts }) => {
    await useStandinHosts(page)
  })

  test('a manager without admin rights sees a blank page and nothing is asked for', async ({
    page,
    standin,
  }) => {
    await startRootStation(page, standin, 'menedzser')
    await expect(page.getByTestId('dashboard-view')).toHaveCount(0)
    await expect(fab(page)).toHaveCount(0)
    await expect(page.getByTestId('pending-screen')).toHaveCount(0)
    expect(await dashboardRequests(standin)).toEqual([])
  })

  test('an admin filters by period and studio from the floating button', async ({
    page,
    standin,
  }) => {
    await startRootStation(page, standin, 'admin')
    const expected = await inPage(page)
    // The dashboard opens on the store overview.
    await expect(page.getByTestId('dashboard-page')).toContainText('Üzlet összesítő')
    await expect(fabLabel(page)).toHaveText(expected.todayLabel)

    await page.getByTestId('dashboard-fab-button').click()
    await expect(dialog(page)).toContainText('Szűrés')
    // A second click on the chosen day keeps it: the period is never left without a day.
    const picker = dialog(page).getByTestId('dashboard-date-picker').first()
    const chosenDay = page.locator('[role="gridcell"] [data-selected]')
    await picker.click()
    await chosenDay.click()
    // Picked again, the same day is set again and the pop-up closes; it opens on that day.
    await expect(chosenDay).toHaveCount(0)
    await expect(fabLabel(page)).toHaveText(expected.todayLabel)
    await picker.click()
    await expect(chosenDay).toHaveCount(1)
    await page.keyboard.press('Escape')
    await expect(chosenDay).toHaveCount(0)
    await expect(dialog(page)).toBeVisible()
    await dialog(page).getByTestId('dashboard-quick-previousMonth').click()
    await expect(fabLabel(page)).toHaveText(expected.previousMonthLabel)

    await dialog(page).getByTestId('studio-selector').click()
    await page.getByRole('option', { name: 'Napfény Buda' }).click()
    await expect(fabLabel(page)).toHaveText(`Napfény Buda · ${expected.previousMonthLabel}`)
    await dialog(page).getByTestId('dashboard-filter-clear-studio').click()
    await expect(dialog(page).getByTestId('studio-selector')).toHaveText('Összes stúdió')
    await expect(fabLabel(page)).toHaveText(expected.previousMonthLabel)

    await dialog(page).getByTestId('dashboard-filter-view').click()
    await page.getByRole('option', { name: 'Részletes statisztika' }).click()
    await expect(page.getByTestId('dashboard-page')).toContainText('Részletes statisztika')
    await dialog(page).getByTestId('modal-close').click()
    await expect(dialog(page)).toHaveCount(0)
  })

  test('a drag released on the left half moves the button there for good; a click after it opens nothing', async ({
    page,
    standin,
  }) => {
    await startRootStation(page, standin, 'admin')
    await expect(fab(page)).toHaveAttribute('data-side', 'right')
    const box = (await page.getByTestId('dashboard-fab-button').boundingBox())!
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
    await page.mouse.down()
    await page.mouse.move(200, 300, { steps: 8 })
    await page.mouse.up()
    await expect(fab(page)).toHaveAttribute('data-side', 'left')
    await expect(dialog(page)).toHaveCount(0)
    expect(await page.evaluate(() => localStorage.getItem('dashboard-fab-side'))).toBe('left')
    const y = Number(await page.evaluate(() => localStorage.getItem('dashboard-fab-y')))
    expect(y).toBeGreaterThan(250)
    expect(y).toBeLessThan(350)

    await page.reload()
    await enterRootStation(page)
    await expect(fab(page)).toHaveAttribute('data-side', 'left')
    // A press without travel is a click.
    await page.getByTestId('dashboard-fab-button').click()
    await expect(dialog(page)).toContainText('Szűrés')
  })

  test('in a low window a stored place at the foot comes back above the bottom menu bar', async ({
    page,
    standin,
  }) => {
    await storeFabY(page, 5000)
    await page.setViewportSize({ width: 1280, height: 520 })
    await startRootStation(page, standin, 'admin')
    const bar = page.getByTestId('menu-bar')
    await expect(bar).toBeVisible()
    await expect
      .poll(async () => {
        const box = (await fabButton(page).boundingBox())!
        return box.y + box.height <= (await bar.boundingBox())!.y
      })
      .toBe(true)
    await uncoveredFab(page)
  })

  for (const width of [1366, 1024]) {
    test(`at ${width} px the reports take the window's width; the page's end keeps clear of the button`, async ({
      page,
      standin,
    }) => {
      await page.setViewportSize({ width, height: 768 })
      await startRootStation(page, standin, 'admin')
      // A studio and a month: the longest the button's pill gets.
      await fabButton(page).click()
      await dialog(page).getByTestId('studio-selector').click()
      await page.getByRole('option', { name: 'Napfény Buda' }).click()
      await dialog(page).getByTestId('dashboard-quick-currentMonth').click()
      await dialog(page).getByTestId('modal-close').click()
      await expect(fabLabel(page)).toContainText('Napfény Buda')
      const view = page.getByTestId('dashboard-view')
      // The area's own margins only, on both sides.
      await expect
        .poll(async () => Math.round((await view.boundingBox())!.width))
        .toBeGreaterThanOrEqual(width - 2 * 32 - 2 * 16)
      // Scrolled to its end (the panels below load as they come into view, and the page grows).
      await expect
        .poll(async () => {
          await page.evaluate(() => scrollTo(0, document.documentElement.scrollHeight))
          const [end, group] = [(await view.boundingBox())!, (await fab(page).boundingBox())!]
          return end.y + end.height <= group.y
        })
        .toBe(true)
    })
  }

  test('a drag to the top stops under the main header, and a stored place under it comes back out', async ({
    page,
    standin,
  }) => {
    await storeFabY(page, 30)
    await startRootStation(page, standin, 'admin')
    const button = fabButton(page)
    const header = (await page.getByTestId('main-header').boundingBox())!
    const belowHeader = async () => {
      const box = await uncoveredFab(page)
      expect(box.y).toBeGreaterThanOrEqual(header.y + header.height)
      return box
    }
    await expect
      .poll(async () => (await button.boundingBox())?.y ?? 0)
      .toBeGreaterThanOrEqual(header.y + header.height)
    expect(
      Number(await page.evaluate(() => localStorage.getItem('dashboard-fab-y'))),
    ).toBeGreaterThan(header.y + header.height)

    const box = await belowHeader()
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
    await page.mouse.down()
    await page.mouse.move(box.x + box.width / 2, 0, { steps: 8 })
    await page.mouse.up()
    await belowHeader()
    await page.reload()
    await enterRootStation(page)
    await belowHeader()
    await button.click()
    await expect(dialog(page)).toContainText('Szűrés')
  })

  test('the display mode follows the window across 1000 px', async ({ page, standin }) => {
    await page.setViewportSize({ width: 999, height: 800 })
    await startRootStation(page, standin, 'admin')
    await expect(page.getByTestId('dashboard-view')).toHaveAttribute('data-mode', 'list')
    await page.setViewportSize({ width: 1000, height: 800 })
    await expect(page.getByTestId('dashboard-view')).toHaveAttribute('data-mode', 'default')
  })
})

test.describe('report panels over the kit', () => {
  test.beforeEach(async ({ page, standin, useStandin }) => {
    await useStandin(page)
    await seededHistoryToday(standin)
  })

  async function openKit(page: Page, standin: Standin, width = 1280) {
    await page.setViewportSize({ width, height: 800 })
    await prepareStation(page, standin, { username: 'admin' })
    await page.goto(TOOL_PAGES.dashboard)
    await expect(page.getByTestId('dashboard-view')).toBeVisible({ timeout: 15000 })
  }
  const panel = (page: Page, report: string) => page.locator(`[data-report="${report}"]`)

  test('the first panel asks for today without a studio; lists show tables, wide windows charts', async ({
    page,
    standin,
  }) => {
    await openKit(page, standin, 999)
    const expected = await inPage(page)
    const table = panel(page, 'revenue').getByTestId('dashboard-table')
    await expect(table).toBeVisible()
    const asked = (await dashboardRequests(standin)).filter(
      (r) => r.path === '/dashboard/business-summary/revenue',
    )
    expect(asked.map((r) => r.query)).toEqual([{ from: expected.today, to: expected.today }])
    const cells = await table.getByTestId('dashboard-table-cell').allTextContents()
    expect(cells.slice(0, 4).map((c) => c.trim())).toEqual([
      'Napfény Belváros',
      expected.money[0],
      'Napfény Buda',
      expected.money[1],
    ])

    await page.setViewportSize({ width: 1000, height: 800 })
    await expect(panel(page, 'revenue').getByTestId('bar-chart')).toBeVisible()
    await expect(panel(page, 'revenue').getByTestId('dashboard-table')).toHaveCount(0)
  })

  test('a panel below the window waits through three period changes and then asks once', async ({
    page,
    standin,
  }) => {
    await openKit(page, standin)
    const expected = await inPage(page)
    await expect(panel(page, 'revenue').getByTestId('bar-chart')).toBeVisible()
    await page.getByTestId('dashboard-fab-button').click()
    for (const quick of ['yesterday', 'currentMonth', 'previousMonth']) {
      await dialog(page).getByTestId(`dashboard-quick-${quick}`).click()
    }
    await dialog(page).getByTestId('modal-close').click()
    await expect(dialog(page)).toHaveCount(0)
    const last = '/dashboard/business-summary/inventory-discrepancies'
    await expect
      .poll(async () =>
        (await dashboardRequests(standin)).filter((r) => r.path.endsWith('/revenue')),
      )
      .toHaveLength(4)
    expect((await dashboardRequests(standin)).filter((r) => r.path === last)).toEqual([])

    await panel(page, 'inventory-discrepancies').scrollIntoViewIfNeeded()
    await expect
      .poll(async () =>
        (await dashboardRequests(standin)).filter((r) => r.path === last).map((r) => r.query),
      )
      .toEqual([expected.previousMonth])
  })

  test('names in chart tooltips stay text', async ({ page, standin }) => {
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/dashboard/business-summary/revenue',
      body: {
        items: [{ studioId: 's-1', studioName: '<b id="injected">Buda</b>', value: 5 }],
        total: 5,
      },
    })
    await openKit(page, standin)
    const chart = panel(page, 'revenue').getByTestId('bar-chart')
    await expect(chart).toBeVisible()
    const plot = (await chart.getByTestId('bar-chart-plot').boundingBox())!
    await page.mouse.move(plot.x + plot.width / 3, plot.y + plot.height / 2)
    await page.mouse.move(plot.x + plot.width / 2, plot.y + plot.height / 2, { steps: 5 })
    const tooltip = page.getByTestId('chart-tooltip')
    await expect(tooltip).toBeVisible()
    await expect(tooltip.getByText('<b id="injected">Buda</b>')).toBeVisible()
    await expect(page.locator('#injected')).toHaveCount(0)
  })
})

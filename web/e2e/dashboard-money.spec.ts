import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import {
  answerReport,
  chooseDashboardView,
  pageMoney,
  reportPanel,
  revealPanel,
  seededHistoryToday,
} from './support/dashboard'
import { startRootStation } from './startup-station'
import { expectAccessible } from './support/accessibility'

// Most of each test is the station's start-up, which a busy machine slows down; the e-mail
// report's test then opens the filter twice and waits for two reports on top of it.
test.describe.configure({ timeout: 60000 })

const dialog = (page: Page) => page.getByTestId('modal')

async function requestsTo(standin: Standin, path: string) {
  return (await standin.requests()).filter((r) => r.path === path)
}

/** Opens the filter dialog, runs the steps in it, and closes it again. */
async function inFilter(page: Page, steps: () => Promise<void>) {
  await page.getByTestId('dashboard-fab-button').click()
  await expect(dialog(page)).toContainText('Szűrés')
  await steps()
  await dialog(page).getByTestId('modal-close').click()
  await expect(dialog(page)).toHaveCount(0)
}

test.describe('commission, cash movement and e-mail reports', () => {
  test.beforeEach(async ({ page, standin, useStandinHosts }) => {
    await useStandinHosts(page)
    await seededHistoryToday(standin)
  })

  test('no commissioned employees show zero figures and the empty chart text', async ({
    page,
    standin,
  }) => {
    await answerReport(standin, 'commission-summary', { items: [], byEmployee: [], total: 0 })
    await page.setViewportSize({ width: 1280, height: 900 })
    await startRootStation(page, standin, 'admin')
    await chooseDashboardView(page, 'Jutalékok összesítése', 'Jutalék összesítő')
    const values = reportPanel(page, 'commission-summary').getByTestId('report-card-value')
    await expect(values).toHaveText([await pageMoney(page, 0), '0', '0', await pageMoney(page, 0)])
    await expect(reportPanel(page, 'commission-by-employee')).toContainText(
      'Nincs dolgozói jutalék adat az adott időszakban.',
    )
    await expect(reportPanel(page, 'commission-items')).toContainText(
      'Nincs jutalékos termékeladás az adott időszakban.',
    )
  })

  test('list mode shows the headline figures as a two-column table', async ({ page, standin }) => {
    await page.setViewportSize({ width: 999, height: 900 })
    await startRootStation(page, standin, 'admin')
    await chooseDashboardView(page, 'Készpénz mozgások', 'Készpénzmozgások')
    const table = reportPanel(page, 'cash-movements-summary').getByTestId('dashboard-table')
    await expect(table.locator('thead th')).toHaveText(['Mutató', 'Érték'])
    await expect(table.locator('tbody tr')).toHaveCount(4)
    await expect(table.locator('tbody tr').first()).toContainText('Összes készpénzmozgás')
    await expect(table.locator('tbody tr').first()).toContainText(await pageMoney(page, 244500))
    await expect(
      reportPanel(page, 'cash-movements-summary').getByTestId('report-card'),
    ).toHaveCount(0)
  })

  test('a movement without employee, comment or time shows "-" there, as a withdrawal', async ({
    page,
    standin,
  }) => {
    await answerReport(standin, 'cash-movements', {
      items: [{ studioId: 's-1', studioName: 'Napfény Belváros', type: 'in', amount: 3000 }],
      byStudio: [{ studioName: 'Napfény Belváros', total: 3000 }],
      total: 3000,
    })
    await page.setViewportSize({ width: 1280, height: 900 })
    await startRootStation(page, standin, 'admin')
    await chooseDashboardView(page, 'Készpénz mozgások', 'Készpénzmozgások')
    const cells = reportPanel(page, 'cash-movements-items').getByTestId('dashboard-table-cell')
    await expect(cells).toHaveText([
      '-',
      'Napfény Belváros',
      '-',
      'Készpénzkivét',
      await pageMoney(page, 3000),
      '-',
    ])
    await expect(
      reportPanel(page, 'cash-movements-items').getByTestId('report-pill'),
    ).toHaveAttribute('data-tone', 'amber')
  })

  test('the e-mail report asks with the dates only: a studio change sends nothing', async ({
    page,
    standin,
  }) => {
    await startRootStation(page, standin, 'admin')
    await chooseDashboardView(page, 'Email összesítő')
    // The table lies below the charts: it loads once it has been seen, as a user scrolls to it.
    const items = await revealPanel(page, 'email-items')
    await expect(items.getByTestId('report-pill').first()).toHaveText('Jelszó visszaállítás')
    // A bar's tooltip reads in both modes: the chart library's own tooltip frame must
    // not hand its black text to the app's dark ground.
    const byType = await revealPanel(page, 'email-by-type')
    const plot = (await byType.getByTestId('bar-chart-plot').boundingBox())!
    await page.mouse.move(plot.x + plot.width / 3, plot.y + plot.height / 2)
    await page.mouse.move(plot.x + plot.width / 2, plot.y + plot.height / 2, { steps: 5 })
    const tooltip = page.getByTestId('chart-tooltip')
    await expectAccessible(page, 'e-mail report with a bar’s tooltip', () =>
      expect(tooltip).toBeVisible(),
    )
    await expect
      .poll(async () => (await requestsTo(standin, '/dashboard/email-stats')).length)
      .toBe(1)

    await inFilter(page, async () => {
      await dialog(page).getByTestId('studio-selector').click()
      await page.getByRole('option', { name: 'Napfény Buda' }).click()
    })
    await expect(page.getByTestId('dashboard-fab-label')).toContainText('Napfény Buda')
    const [today] = await requestsTo(standin, '/dashboard/email-stats')
    await inFilter(page, async () => {
      await dialog(page).getByTestId('dashboard-quick-previousMonth').click()
    })
    // Once the period's request is in, one the studio change had sent would be in before it.
    await expect
      .poll(async () => (await requestsTo(standin, '/dashboard/email-stats')).at(-1)?.query.from)
      .not.toBe(today!.query.from)
    const asked = await requestsTo(standin, '/dashboard/email-stats')
    expect(asked.map((r) => Object.keys(r.query).sort())).toEqual([
      ['from', 'to'],
      ['from', 'to'],
    ])
    await expect(
      reportPanel(page, 'email-summary').getByTestId('report-card-value').last(),
    ).toHaveText('95%')
  })
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import {
  answerReport,
  pageMoney,
  reportPanel,
  revealPanel,
  seededHistoryToday,
} from './support/dashboard'
import { startRootStation } from './startup-station'

// Most of each test is the station's start-up, which a busy machine slows down.
test.describe.configure({ timeout: 40000 })

const REVENUE = '/dashboard/business-summary/revenue'
const PANELS = [
  'revenue',
  'cash-register-balances',
  'cash-discrepancies',
  'cash-movements',
  'device-usage-by-studio',
  'device-usage-by-employee',
  'inventory-discrepancies',
]

const answer = (standin: Standin, report: string, body: unknown, status?: number) =>
  answerReport(standin, `business-summary/${report}`, body, status)

async function openStoreOverview(page: Page, standin: Standin, width: number) {
  await page.setViewportSize({ width, height: 800 })
  await startRootStation(page, standin, 'admin')
  await expect(page.getByTestId('dashboard-page')).toContainText('Üzlet összesítő')
}

test.describe('the store overview', () => {
  test.beforeEach(async ({ page, standin, useStandinHosts }) => {
    await useStandinHosts(page)
    await seededHistoryToday(standin)
  })

  test('one studio’s revenue shows its total and count, and the list ends with the total', async ({
    page,
    standin,
  }) => {
    await answer(standin, 'revenue', {
      items: [{ studioId: 'a', studioName: 'Buda', value: 12500 }],
      total: 12500,
    })
    await openStoreOverview(page, standin, 1280)
    const revenue = await revealPanel(page, 'revenue')
    const amount = await pageMoney(page, 12500)
    await expect(revenue.getByTestId('report-card-value')).toHaveText(amount)
    await expect(revenue.getByTestId('revenue-studio-count')).toHaveText('1 üzlet')
    await expect(revenue.getByTestId('bar-chart')).toBeVisible()

    await page.setViewportSize({ width: 999, height: 800 })
    const table = reportPanel(page, 'revenue').getByTestId('dashboard-table')
    await expect(table).toBeVisible()
    await expect(table.locator('tbody tr').last()).toHaveText(`Összesen${amount}`)
    await expect(table.locator('tbody tr')).toHaveCount(2)
  })

  test('with Napfény Belváros chosen every panel speaks of that studio alone', async ({
    page,
    standin,
  }) => {
    await openStoreOverview(page, standin, 1280)
    const revenue = await revealPanel(page, 'revenue')
    await expect(revenue.getByTestId('revenue-studio-count')).toHaveText('3 üzlet')

    await page.getByTestId('dashboard-fab-button').click()
    const filter = page.getByTestId('modal')
    await filter.getByTestId('studio-selector').click()
    await page.getByRole('option', { name: 'Napfény Belváros' }).click()
    await filter.getByTestId('modal-close').click()
    await expect(page.getByTestId('dashboard-fab-label')).toContainText('Napfény Belváros')

    await expect(revenue.getByTestId('revenue-studio-count')).toHaveText('1 üzlet')
    await expect(revenue.getByTestId('report-card-value')).toHaveText(await pageMoney(page, 412500))
    const balances = await revealPanel(page, 'cash-register-balances')
    await expect(balances.getByTestId('balance-studio')).toHaveCount(1)
    for (const report of PANELS) {
      const panel = await revealPanel(page, report)
      await expect(panel).not.toContainText('Napfény Buda')
      await expect(panel).not.toContainText('Napfény Debrecen')
    }
  })

  test('no revenue shows zero studios and the empty texts, and no total row', async ({
    page,
    standin,
  }) => {
    await answer(standin, 'revenue', { items: [], total: 0 })
    await openStoreOverview(page, standin, 1280)
    const revenue = await revealPanel(page, 'revenue')
    await expect(revenue.getByTestId('report-card-value')).toHaveText(await pageMoney(page, 0))
    await expect(revenue.getByTestId('revenue-studio-count')).toHaveText('0 üzlet')
    await expect(revenue.getByTestId('report-empty')).toHaveText([
      'Nincs forgalmi adat az adott időszakban.',
      'Nincs forgalmi adat az adott időszakban.',
    ])

    await page.setViewportSize({ width: 999, height: 800 })
    await expect(reportPanel(page, 'revenue').getByTestId('dashboard-table-empty')).toBeVisible()
    await expect(reportPanel(page, 'revenue')).not.toContainText('Összesen')
  })

  test('in list mode each register is a row and a studio without registers lists all registers', async ({
    page,
    standin,
  }) => {
    await openStoreOverview(page, standin, 999)
    const balances = await revealPanel(page, 'cash-register-balances')
    const rows = balances.getByTestId('dashboard-table').locator('tbody tr')
    await expect(rows).toHaveText([
      // The registers as the last close counted them, the figure every screen shows.
      `Napfény BelvárosRecepció kassza${await pageMoney(page, 1000)}`,
      `Napfény BelvárosMásodik kassza${await pageMoney(page, 2000)}`,
      `Napfény BudaRecepció kassza${await pageMoney(page, 0)}`,
      `Napfény DebrecenÖsszes kassza${await pageMoney(page, 0)}`,
    ])
    // The discrepancies and movements show only their detail tables in list mode.
    for (const report of ['cash-discrepancies', 'cash-movements']) {
      const box = await revealPanel(page, report)
      await expect(box.getByTestId('dashboard-table')).toBeVisible()
      await expect(box.getByTestId('report-card')).toHaveCount(0)
      await expect(box.getByTestId('bar-chart')).toHaveCount(0)
    }
    const movements = reportPanel(page, 'cash-movements').getByTestId('movement-type')
    await expect(movements).toHaveText(['Készpénz befizetés', 'Készpénzkivét', 'Széfbe helyezés'])
    await expect(movements.first()).toHaveAttribute('data-tone', 'green')
  })

  test('the employee table has no product sales column; averages keep two decimals', async ({
    page,
    standin,
  }) => {
    await openStoreOverview(page, standin, 1280)
    const employees = await revealPanel(page, 'device-usage-by-employee')
    await expect(employees.locator('thead th')).toHaveText([
      'Dolgozó',
      'Percek',
      'Alkalmak',
      'Perc / alkalom',
      'Szolizás + bérlet',
      'Teljes forgalom',
    ])
    await expect(employees.locator('tbody tr').last()).toContainText('9,21')
    await expect(employees.getByTestId('report-card-label')).toHaveText([
      'Szolizás percek',
      'Szolizás alkalmak',
      'Termékeladás',
      'Szolizás + bérlet',
      'Teljes forgalom',
    ])
    // The chart has the product sales among its series.
    await expect(employees.getByTestId('bar-chart')).toContainText('Termékeladás')
  })

  test('no inventory shortage shows zero cards and both empty texts', async ({ page, standin }) => {
    await answer(standin, 'inventory-discrepancies', {
      items: [],
      total: { missingProductCount: 0, missingValue: 0 },
    })
    await openStoreOverview(page, standin, 1280)
    const inventory = await revealPanel(page, 'inventory-discrepancies')
    await expect(inventory.getByTestId('report-card-value')).toHaveText([
      '0',
      await pageMoney(page, 0),
    ])
    await expect(inventory.getByTestId('report-empty')).toHaveText([
      'Nincs leltárhiány adat az adott időszakban.',
      'Nincs üzletenkénti leltárhiány adat.',
    ])
  })

  test('a failed revenue report shows its message in its own panel only', async ({
    page,
    standin,
  }) => {
    await answer(standin, 'revenue', { message: 'X' }, 500)
    await openStoreOverview(page, standin, 1280)
    await expect(await revealPanel(page, 'revenue')).toContainText('X')
    await expect(reportPanel(page, 'revenue').getByTestId('report-panel-error')).toHaveText('X')
    for (const report of PANELS.slice(1)) {
      const box = await revealPanel(page, report)
      await expect(box.getByTestId('report-panel-error'), report).toHaveCount(0)
      await expect(box.getByTestId('report-card').first(), report).toBeVisible()
    }
    const asked = (await standin.requests()).filter((r) => r.path === REVENUE)
    expect(asked).toHaveLength(1)
  })
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { startRootStation } from './startup-station'

// Most of each test is the station's start-up, which a busy machine slows down.
test.describe.configure({ timeout: 40000 })

const dialog = (page: Page) => page.getByTestId('modal')
const panel = (page: Page, report: string) => page.locator(`[data-report="${report}"]`)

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

async function chooseView(page: Page, label: string) {
  await inFilter(page, async () => {
    await dialog(page).getByTestId('dashboard-filter-view').click()
    await page.getByRole('option', { name: label }).click()
  })
}

/** What the page's own Intl makes of an amount of forints (U+00A0 included). */
const money = (page: Page, n: number) =>
  page.evaluate(
    (n) =>
      new Intl.NumberFormat('hu-HU', {
        style: 'currency',
        currency: 'HUF',
        maximumFractionDigits: 0,
      }).format(n),
    n,
  )

test.describe('commission, cash movement and e-mail reports', () => {
  test.beforeEach(async ({ page, useStandinHosts }) => {
    await useStandinHosts(page)
  })

  test('no commissioned employees show zero figures and the empty chart text', async ({
    page,
    standin,
  }) => {
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/dashboard/commission-summary',
      body: { items: [], byEmployee: [], total: 0 },
    })
    await page.setViewportSize({ width: 1280, height: 900 })
    await startRootStation(page, standin, 'admin')
    await chooseView(page, 'Jutalékok összesítése')
    const values = panel(page, 'commission-summary').getByTestId('report-card-value')
    await expect(values).toHaveText([await money(page, 0), '0', '0', await money(page, 0)])
    await expect(panel(page, 'commission-by-employee')).toContainText(
      'Nincs dolgozói jutalék adat az adott időszakban.',
    )
    await expect(panel(page, 'commission-items')).toContainText(
      'Nincs jutalékos termékeladás az adott időszakban.',
    )
  })

  test('list mode shows the headline figures as a two-column table', async ({ page, standin }) => {
    await page.setViewportSize({ width: 999, height: 900 })
    await startRootStation(page, standin, 'admin')
    await chooseView(page, 'Készpénz mozgások')
    const table = panel(page, 'cash-movements-summary').getByTestId('dashboard-table')
    await expect(table.locator('thead th')).toHaveText(['Mutató', 'Érték'])
    await expect(table.locator('tbody tr')).toHaveCount(4)
    await expect(table.locator('tbody tr').first()).toContainText('Összes készpénzmozgás')
    await expect(table.locator('tbody tr').first()).toContainText(await money(page, 244500))
    await expect(panel(page, 'cash-movements-summary').getByTestId('report-card')).toHaveCount(0)
  })

  test('a movement without employee, comment or time shows "-" there, as a withdrawal', async ({
    page,
    standin,
  }) => {
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/dashboard/cash-movements',
      body: {
        items: [{ studioId: 's-1', studioName: 'Napfény Belváros', type: 'in', amount: 3000 }],
        byStudio: [{ studioName: 'Napfény Belváros', total: 3000 }],
        total: 3000,
      },
    })
    await page.setViewportSize({ width: 1280, height: 900 })
    await startRootStation(page, standin, 'admin')
    await chooseView(page, 'Készpénz mozgások')
    const cells = panel(page, 'cash-movements-items').getByTestId('dashboard-table-cell')
    await expect(cells).toHaveText([
      '-',
      'Napfény Belváros',
      '-',
      'Készpénzkivét',
      await money(page, 3000),
      '-',
    ])
    await expect(panel(page, 'cash-movements-items').getByTestId('report-pill')).toHaveAttribute(
      'data-tone',
      'amber',
    )
  })

  test('the e-mail report asks with the dates only: a studio change sends nothing', async ({
    page,
    standin,
  }) => {
    await startRootStation(page, standin, 'admin')
    await chooseView(page, 'Email összesítő')
    await expect(panel(page, 'email-items').getByTestId('report-pill').first()).toHaveText(
      'Jelszó visszaállítás',
    )
    await expect
      .poll(async () => (await requestsTo(standin, '/dashboard/email-stats')).length)
      .toBe(1)

    await inFilter(page, async () => {
      await dialog(page).getByTestId('studio-selector').click()
      await page.getByRole('option', { name: 'Napfény Buda' }).click()
    })
    await expect(page.getByTestId('dashboard-fab-label')).toContainText('Napfény Buda')
    await inFilter(page, async () => {
      await dialog(page).getByTestId('dashboard-quick-previousMonth').click()
    })
    await expect
      .poll(async () => (await requestsTo(standin, '/dashboard/email-stats')).length)
      .toBe(2)
    const asked = await requestsTo(standin, '/dashboard/email-stats')
    expect(asked.map((r) => Object.keys(r.query).sort())).toEqual([
      ['from', 'to'],
      ['from', 'to'],
    ])
    await expect(panel(page, 'email-summary').getByTestId('report-card-value').last()).toHaveText(
      '95%',
    )
  })
})

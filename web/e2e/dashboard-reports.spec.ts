import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import {
  answerReport,
  chooseDashboardView,
  pageMoney,
  revealPanel,
  seededHistoryToday,
} from './support/dashboard'
import { startRootStation } from './startup-station'

// Most of each test is the station's start-up, which a busy machine slows down.
test.describe.configure({ timeout: 40000 })

const answer = (standin: Standin, path: string, body: unknown) => answerReport(standin, path, body)

async function askedFor(standin: Standin, path: string) {
  return (await standin.requests()).filter((r) => r.path === `/dashboard/${path}`)
}

/** The dashboard at `width`, switched to the view labelled `label`. */
async function openView(page: Page, standin: Standin, label: string, width = 1280) {
  await page.setViewportSize({ width, height: 800 })
  await startRootStation(page, standin, 'admin')
  await chooseDashboardView(page, label)
}

test.describe('the dashboard report pages', () => {
  test.beforeEach(async ({ page, standin, useStandinHosts }) => {
    await useStandinHosts(page)
    await seededHistoryToday(standin)
  })

  test('the daily overview loads a panel once it is in view; a cash-only day has a zero card column', async ({
    page,
    standin,
  }) => {
    await answer(standin, 'daily-overview/sales-chart', [
      { date: '2026-03-02', type: 'cash', value: 22300 },
      { date: '2026-03-02', type: 'total', value: 22300 },
    ])
    await openView(page, standin, 'Napi összesítő', 999)
    await expect.poll(() => askedFor(standin, 'daily-overview/sales-summary')).toHaveLength(1)
    expect(await askedFor(standin, 'daily-overview/daily-session-chart')).toEqual([])

    const chart = await revealPanel(page, 'sales-chart')
    const table = chart.getByTestId('dashboard-table')
    await expect(table.locator('thead th')).toHaveText(['Dátum', 'Készpénz', 'Kártya', 'Összesen'])
    await expect(table.locator('tbody td').nth(2)).toHaveText(await pageMoney(page, 0))

    await revealPanel(page, 'daily-session-chart')
    await expect.poll(() => askedFor(standin, 'daily-overview/daily-session-chart')).toHaveLength(1)
    // The demo's beds and pass-type durations read as the floor staff say them.
    await expect((await revealPanel(page, 'device-session-chart')).locator('tbody')).toContainText(
      '5-ös gép',
    )
    await expect(
      (await revealPanel(page, 'tanning-sales')).getByTestId('pass-type-table'),
    ).toContainText('61 p 00 mp')
  })

  test('card-terminal payments: both reports at once, a payment without a time last', async ({
    page,
    standin,
  }) => {
    await openView(page, standin, 'Kártyás tranzakciók')
    await expect
      .poll(async () => [
        (await askedFor(standin, 'business-summary/terminal-transactions')).length,
        (await askedFor(standin, 'business-summary/terminal-transactions-by-subcompany')).length,
      ])
      .toEqual([1, 1])
    await expect(
      (await revealPanel(page, 'terminal-groups')).getByTestId('terminal-group'),
    ).toHaveText([/^Recepció terminál/, /^Ismeretlen terminál/])
    const rows = (await revealPanel(page, 'terminal-payments')).locator('tbody tr')
    await expect(rows).toHaveCount(3)
    await expect(rows.last().locator('td').first()).toHaveText('-')
    await expect(rows.last()).toContainText('Awaiting confirmation')
    await expect(rows.first().getByTestId('report-pill')).toHaveAttribute('data-tone', 'green')
  })

  test('procurement in list mode shows its table and both charts, no cards', async ({
    page,
    standin,
  }) => {
    await openView(page, standin, 'Beszerzés összesítő', 999)
    const byStudio = await revealPanel(page, 'by-studio')
    await expect(byStudio.getByTestId('dashboard-table')).toBeVisible()
    await expect(byStudio.getByTestId('bar-chart')).toHaveCount(2)
    await expect(byStudio.getByTestId('report-card')).toHaveCount(0)
  })

  test('an empty procurement by day says so in both charts', async ({ page, standin }) => {
    await answer(standin, 'procurement-summary/by-day', {
      items: [],
      total: { quantity: 0, value: 0 },
    })
    await openView(page, standin, 'Beszerzés összesítő')
    const byDay = await revealPanel(page, 'by-day')
    await expect(byDay.getByTestId('report-empty')).toHaveText([
      'Nincs napi beszerzés adat.',
      'Nincs napi beszerzés adat.',
    ])
    await expect(byDay.getByTestId('report-card-value')).toHaveText(['0', await pageMoney(page, 0)])
  })

  test('a discounted item without a comment shows "-" as its comment', async ({
    page,
    standin,
  }) => {
    await openView(page, standin, 'Kedvezményes eladások')
    await expect.poll(() => askedFor(standin, 'discounted-sales')).toHaveLength(1)
    const items = await revealPanel(page, 'discount-items')
    const pass = items.locator('tbody tr', { hasText: '10 alkalmas bérlet' })
    await expect(pass.locator('td').last()).toHaveText('-')
    await expect(pass).toContainText('1 esemény')
    const summary = await revealPanel(page, 'discount-summary')
    await expect(summary.getByTestId('report-card-caption').last()).toHaveText(
      'Termék, Bérlet, Szolizás',
    )
  })
})

// What the dashboard's report specs share: switching the view, finding a panel,
// waiting until it has loaded, scripting a report's answer, and amounts as the
// page writes them.
import type { Page } from '@playwright/test'
import { expect, type Standin } from './fixtures'

/** Switches the dashboard to the view labelled `label` in its filter dialog; its page is `title`. */
export async function chooseDashboardView(page: Page, label: string, title = label) {
  const dialog = page.getByTestId('modal')
  await page.getByTestId('dashboard-fab-button').click()
  await dialog.getByTestId('dashboard-filter-view').click()
  await page.getByRole('option', { name: label }).click()
  await dialog.getByTestId('modal-close').click()
  await expect(dialog).toHaveCount(0)
  await expect(page.getByTestId('page-header').locator('h3')).toHaveText(title)
}

/** A report panel by the report it shows. */
export const reportPanel = (page: Page, report: string) => page.locator(`[data-report="${report}"]`)

/** Brings a panel into view and waits until it shows its content or its error. */
export async function revealPanel(page: Page, report: string) {
  const box = reportPanel(page, report)
  await box.scrollIntoViewIfNeeded()
  await expect(box.getByTestId('report-panel-placeholder')).toHaveCount(0)
  await expect(box.getByTestId('report-panel-loading')).toHaveCount(0)
  return box
}

/**
 * Has the stand-in's seeded report history reach through today, for a test of
 * how the report screens show it (today's reports hold only today's records).
 */
export async function seededHistoryToday(standin: Standin) {
  await standin.control('POST', 'dashboard', { historyIncludesToday: true })
}

/** Scripts the answer of the report at `/dashboard/{path}`. */
export async function answerReport(standin: Standin, path: string, body: unknown, status?: number) {
  await standin.control('POST', 'answer', {
    method: 'GET',
    path: `/dashboard/${path}`,
    body,
    status,
  })
}

/** An amount in forints as the page's Intl writes it (U+00A0 included). */
export const pageMoney = (page: Page, amount: number) =>
  page.evaluate(
    (n) =>
      new Intl.NumberFormat('hu-HU', {
        style: 'currency',
        currency: 'HUF',
        maximumFractionDigits: 0,
      }).format(n),
    amount,
  )

/** The dashboard's views, as its view filter names them. */
export const DASHBOARD_VIEWS = [
  'Kasszás statisztika',
  'Napi összesítő',
  'Üzlet összesítő',
  'Forgalmi grafikon',
  'Kártyás tranzakciók',
  'Beszerzés összesítő',
  'Kedvezményes eladások',
  'Jutalékok összesítése',
  'Készpénz mozgások',
  'Email összesítő',
  'Részletes statisztika',
]

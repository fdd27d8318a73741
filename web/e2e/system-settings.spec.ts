import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { DEMO_COMPANY, STARTED, goToRoute, startRootStation, startStation } from './startup-station'

// Each test runs the station's whole start-up before it reaches its screen.
test.describe.configure({ timeout: 60000 })

const stored = (page: Page, key: string) =>
  page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), key)
const chosenStudio = (page: Page) => stored(page, 'kestrow_AppState')
const previousStudio = (page: Page) => stored(page, 'kestrow_AppState_prevStudio')
const card = (page: Page, type: string) =>
  page.locator(`[data-testid="setup-item"][data-type="${type}"]`)
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text })
const reads = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'GET' && r.path === path)

async function openScreen(page: Page, path: string, testId: string) {
  await goToRoute(page, path)
  // The screen's code loads when it is first shown, slowly on a busy machine.
  await expect(page.getByTestId(testId)).toBeVisible(STARTED)
}

test.describe('setup checklist', () => {
  test.beforeEach(async ({ page, useStandin }) => {
    await useStandin(page)
  })

  test('"Munkavállaló" goes to the company-wide employee list keeping studio A, also from root', async ({
    page,
    standin,
  }) => {
    await startStation(page, standin, 'admin')
    await openScreen(page, '/setup', 'setup-checklist')
    await expect(card(page, 'employee')).toContainText('Munkavállaló')
    await expect(card(page, 'passType')).toContainText('kész')
    await expect(card(page, 'passType')).not.toContainText('Regisztráld')
    await card(page, 'employee').click()
    await expect(page).toHaveURL(/\/root\/employees\/list$/)
    expect(await chosenStudio(page)).toEqual({ id: 'root' })
    expect(await previousStudio(page)).toMatchObject({ id: 's-1' })

    // From root again: the studio remembered stays.
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/studio/current/is-completed',
      body: [{ type: 'employee', configured: false }],
    })
    await openScreen(page, '/setup', 'setup-checklist')
    await card(page, 'employee').click()
    await expect(page).toHaveURL(/\/root\/employees\/list$/)
    expect(await chosenStudio(page)).toEqual({ id: 'root' })
    expect(await previousStudio(page)).toMatchObject({ id: 's-1' })
  })

  test('a type the screen has no texts for reads as the back end names it and leads nowhere', async ({
    page,
    standin,
  }) => {
    await standin.control('POST', 'answer', {
      method: 'GET',
      path: '/studio/current/is-completed',
      body: [
        { type: 'giftCard', configured: false },
        { type: 'passType', configured: false },
      ],
    })
    await startStation(page, standin, 'admin')
    await openScreen(page, '/setup', 'setup-checklist')
    await expect(card(page, 'giftCard')).toHaveText('giftCard')
    await expect(card(page, 'passType')).toContainText('Bérlet típusok')
    await card(page, 'giftCard').click()
    await expect(page).toHaveURL(/\/setup$/)
  })

  test('"Bérlet típusok" stays at the studio', async ({ page, standin }) => {
    await startStation(page, standin, 'admin')
    await openScreen(page, '/setup', 'setup-checklist')
    await card(page, 'passType').click()
    await expect(page).toHaveURL(/\/settings\/pass-types$/)
    expect(await chosenStudio(page)).toMatchObject({ id: 's-1' })
  })
})

test.describe('system logs', () => {
  test.beforeEach(async ({ page, useStandin }) => {
    await useStandin(page)
  })

  test('the studio’s board lines, and a pushed event first in the debugger, masked', async ({
    page,
    standin,
  }) => {
    await startStation(page, standin, 'admin')
    await openScreen(page, '/settings/logs', 'system-logs')
    const rows = page.getByTestId('data-table-row')
    await expect(rows).toHaveCount(2)
    await expect(rows.first()).toContainText('hálózat')
    await expect(rows.first()).toContainText('Szolárium 2')
    await expect(rows.first()).toContainText('[wifi] reconnected')
    await expect(page.getByTestId('data-table-search')).toHaveCount(0)

    await page.getByTestId('logs-tab-debugger').click()
    const lines = page.getByTestId('logs-debugger').getByTestId('debugger-entry')
    await expect(lines.first()).toContainText(
      `system: Connected to ${standin.lds}/sync/sse?companyId=`,
    )
    const token = 'eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJlLTEifQ.c2lnbmF0dXJl'
    const match = { companyId: DEMO_COMPANY.id }
    await expect
      .poll(async () => {
        const answer = await standin.control('POST', 'events', {
          event: 'employee_auth',
          data: { employeeId: 'e-1', token },
          match,
        })
        return (answer as { sent: number }).sent
      })
      .toBeGreaterThan(0)
    await standin.control('POST', 'events', {
      event: 'socket_message',
      data: 'socket_message:incoming:hello',
      match,
    })
    await expect(lines.first()).toHaveText(/\] incoming: hello$/)
    await expect(lines.nth(1)).toHaveText(
      /\] employee_auth: \{"employeeId":"e-1","token":"\[REDACTED\]"\}$/,
    )
    await expect(page.getByTestId('logs-debugger')).not.toContainText(token)

    // Leaving the page ends its stream.
    const streams = async () =>
      ((await standin.control('GET', 'events')) as { clients: number }).clients
    const open = await streams()
    await goToRoute(page, '/settings')
    await expect.poll(streams).toBe(open - 1)
  })
})

test.describe('company-wide screens', () => {
  test.beforeEach(async ({ page, useStandinHosts }) => {
    await useStandinHosts(page)
  })

  test('a currency sync toasts and reloads the table', async ({ page, standin }) => {
    await startRootStation(page, standin, 'admin')
    await openScreen(page, '/settings/currency-rates', 'currency-rate-list')
    const rows = page.getByTestId('data-table-row')
    await expect(rows).toHaveCount(2)
    await expect(rows.first()).toContainText('EUR')
    await expect(rows.first()).toContainText('395.2')
    const before = (await reads(standin, '/currencies/rates')).length
    await page.getByTestId('currency-rates-sync').click()
    await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
    await expect
      .poll(async () => (await reads(standin, '/currencies/rates')).length)
      .toBe(before + 1)
    const syncs = (await standin.requests()).filter((r) => r.path === '/currencies/rates/sync')
    expect(syncs.map((r) => [r.method, r.status])).toEqual([['POST', 201]])
  })

  test('cron jobs show their health, keep open cards across a refresh, and a failed load says so', async ({
    page,
    standin,
  }) => {
    await startRootStation(page, standin, 'admin')
    await openScreen(page, '/settings/cron-monitoring', 'cron-monitoring')
    const job = (name: string) => page.locator(`[data-testid="cron-job"][data-job="${name}"]`)
    await expect(page.getByTestId('cron-job')).toHaveCount(5)
    await expect(job('cashier-auto-close').getByTestId('cron-job-name')).toHaveText(
      'Automatikus kasszazárás',
    )
    await expect(job('cashier-auto-close').getByTestId('cron-job-duration')).toHaveText('1.2 s')
    await expect(job('cashier-opening-incidents').getByTestId('cron-job-studios')).toHaveText('3')
    await expect(job('auto-close-shifts')).toContainText('exception')
    await expect(job('auto-close-shifts').getByTestId('cron-job-duration')).toHaveText('0 ms')
    await expect(job('report-mailer').getByTestId('cron-job-name')).toHaveText('report-mailer')
    await expect(job('report-mailer').getByTestId('cron-job-health')).toHaveText('nincs adat')
    await expect(job('report-mailer').getByTestId('cron-job-studios')).toHaveText('-')

    await job('auto-close-shifts').getByTestId('cron-job-head').click()
    await expect(job('auto-close-shifts').getByTestId('cron-last-error')).toContainText(
      'Adatbázis időtúllépés',
    )
    await page.getByTestId('cron-refresh').click()
    await expect(page.getByTestId('cron-job')).toHaveCount(5)
    await expect(job('auto-close-shifts').getByTestId('cron-job-body')).toBeVisible()
    await expect(job('cashier-auto-close').getByTestId('cron-job-body')).toHaveCount(0)

    await standin.control('POST', 'fail', {
      path: '/cron-jobs',
      status: 500,
      body: { statusCode: 500, message: 'Ütemező nem elérhető' },
    })
    await page.getByTestId('cron-refresh').click()
    await expect(page.getByTestId('cron-error')).toContainText('Ütemező nem elérhető')
    await expect(page.getByTestId('cron-empty')).toHaveText('Nincs megjeleníthető cron job.')
  })
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startStation } from './startup-station'

const SEEDED_ROWS = 8
const LIST = '/browning-sessions'

const rows = (page: Page) => page.getByTestId('data-table-row')
/** The text of each row's cells. */
const cells = (page: Page) =>
  rows(page).evaluateAll((trs) =>
    trs.map((tr) =>
      Array.from(tr.querySelectorAll('td'))
        .slice(0, 7)
        .map((td) => td.textContent?.trim() ?? ''),
    ),
  )
const dialogs = (page: Page) => page.getByRole('dialog')
const details = (page: Page) =>
  dialogs(page).filter({ has: page.getByTestId('browning-session-details') })
const field = (page: Page, name: string) =>
  details(page).locator(`[data-field="${name}"] [data-testid="browning-session-field"]`)
const action = (page: Page, name: string) => details(page).getByRole('button', { name })
const refundDialog = (page: Page) =>
  dialogs(page).filter({ has: page.getByTestId('browning-session-refund') })
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text })
const listReads = async (standin: Standin) =>
  (await standin.requests()).filter((r) => r.method === 'GET' && r.path === LIST)
const changes = async (standin: Standin) =>
  (await standin.requests())
    .filter((r) => r.method !== 'GET' && r.path.startsWith(`${LIST}/`))
    .map((r) => [r.method, r.path, r.body ?? null])

async function openList(page: Page, standin: Standin) {
  await startStation(page, standin, 'recepcio')
  await goToRoute(page, LIST)
  await expect(rows(page)).toHaveCount(SEEDED_ROWS)
}

/** Opens the session of the row that shows `text` (its ticket, or its day) and waits for it. */
async function openSession(page: Page, text: string) {
  await rows(page).filter({ hasText: text }).click()
  await expect(details(page).getByTestId('browning-session-details')).toBeVisible()
  await expect(field(page, 'user')).toBeVisible()
}

async function closeDetails(page: Page) {
  await details(page).getByRole('button', { name: 'Bezárás' }).click()
  await expect(dialogs(page)).toHaveCount(0)
}

test.use({ timezoneId: 'Europe/Budapest' })

test.beforeEach(async ({ page, useStandin }) => {
  // Each test runs the station's whole start-up before it reaches the page.
  test.setTimeout(60000)
  await useStandin(page)
})

test('lists the sessions with their status, customer, bed, passes, time and ticket', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await expect(page.getByTestId('page-header')).toContainText('Szolárium használatok')
  await expect(page.getByTestId('page-header')).toContainText('Globális nézet')
  await expect(page.locator('th')).toHaveText([
    'Státusz',
    'Létrehozva',
    'Ügyfél',
    'Gép neve',
    'Bérlet',
    'Időtartam',
    'Sorszám',
    '',
  ])
  const shown = await cells(page)
  expect(shown[0]).toEqual([
    'létrehozva',
    '2026-06-02 10:15:00',
    'Anna Kovács',
    'Szolárium 1',
    '',
    '10 p',
    '#05',
  ])
  // Usages as JSON text.
  expect(shown[1]).toEqual([
    'kész',
    '2026-06-01 11:00:00',
    'Bence Szabó',
    'Szolárium 2',
    '-5 pARANY',
    '5 p',
    '#123',
  ])
  // The list reads the kind of a usage from the usage alone: an occasion is a duration there.
  expect(shown[2]![4]).toBe('-0 mp10 ALKALMAS BÉRLET-3 p100 PERCES BÉRLET')
  // An older session with only its pass, a guest, text that does not parse.
  expect(shown[3]!.slice(4)).toEqual(['', '9 p', ''])
  expect(shown[4]!.slice(0, 3)).toEqual(['létrehozva', '2026-06-02 11:05:00', 'Vendég'])
  expect(shown[7]!.slice(0, 5)).toEqual([
    'megszakítva',
    '2026-05-30 19:45:00',
    'Anna Kovács',
    'Szolárium 2',
    '',
  ])
  // Status badges coloured by their value.
  await expect(rows(page).first().locator('td').first().locator('[data-color]')).toHaveAttribute(
    'data-color',
    'blue',
  )
  const asked = await listReads(standin)
  expect(asked.at(-1)?.query).toEqual({ page: '1', limit: '20', query: '' })
})

test('the detail dialog shows the ticket, the six fields and the passes of the dialog', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await openSession(page, '#07')
  await expect(details(page)).toContainText('Szolizás részletei')
  await expect(details(page).getByTestId('browning-session-ticket-row')).toHaveText(
    /#07\s*Sorszám\s*#07/,
  )
  await expect(field(page, 'status')).toHaveText('elindítva')
  await expect(field(page, 'status').locator('[data-color]')).toHaveAttribute(
    'data-color',
    'primary',
  )
  await expect(field(page, 'createdAt')).toHaveText('2026-06-02 10:40:00')
  await expect(field(page, 'user')).toHaveText('Csilla Tóth')
  await expect(field(page, 'device.name')).toHaveText('Szolárium 3')
  await expect(field(page, 'seconds')).toHaveText('8 p')
  await expect(field(page, 'cleaningDurationSeconds')).toHaveText('0 mp')
  // The occasion usage reads its kind from its pass type here; the usage without a pass is left out.
  await expect(details(page).getByTestId('browning-session-pass')).toHaveText([
    '-1 alkalom',
    '-3 p100 PERCES BÉRLET',
  ])
  await closeDetails(page)

  // An older session: one line from its own pass.
  await openSession(page, '2025-11-20')
  await expect(details(page).getByTestId('browning-session-ticket-row')).toHaveCount(0)
  await expect(details(page).getByTestId('browning-session-pass')).toHaveText([
    '-8 p200 PERCES BÉRLET',
  ])
  await closeDetails(page)

  await openSession(page, '#11')
  await expect(details(page).getByTestId('browning-session-pass')).toHaveCount(0)
  await expect(details(page).getByTestId('browning-session-no-pass')).toHaveText('-')
})

test('"Visszatérítés" is offered only for a customer’s cash-paid session not yet started; "Gép módosítása" until it ends', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  for (const [row, refund, change] of [
    ['#05', true, true], // created, a customer's, paid in cash
    ['#08', false, true], // a guest's
    ['2025-11-20', false, true], // paid with a pass
    ['#09', false, true], // 0 s
    ['#10', false, true], // queued
    ['#07', false, true], // started
    ['#123', false, false], // ended
    ['#11', false, false], // cancelled
  ] as const) {
    await openSession(page, row)
    await expect(action(page, 'Visszatérítés'), row).toBeEnabled({ enabled: refund })
    await expect(action(page, 'Gép módosítása'), row).toBeEnabled({ enabled: change })
    await closeDetails(page)
  }
})

test('a confirmed refund is sent once on a double click, and the list and the dialog reload', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await openSession(page, '#05')
  await standin.control('POST', 'delay', { path: `${LIST}/bs-1/refund`, ms: 500, times: 1 })
  await action(page, 'Visszatérítés').click()
  const dialog = refundDialog(page)
  await expect(dialog).toContainText(
    'Visszatérítés után a bérlet egyenlege ennyivel lesz növelve az ügyfélnek:',
  )
  await expect(dialog.getByTestId('browning-session-refund-seconds')).toHaveText('10 p')
  await expect(dialog.getByTestId('browning-session-refund-cleaning')).toHaveText(
    'A szolizás utáni takarítás ennyi ideig tartott: 2 p 5 mp',
  )
  const before = (await listReads(standin)).length
  await dialog.getByTestId('browning-session-refund-submit').dblclick()
  await expect(refundDialog(page)).toHaveCount(0)
  await expect(field(page, 'status')).toHaveText('visszatérített')
  await expect(action(page, 'Visszatérítés')).toBeDisabled()
  await expect(rows(page).first().locator('td').first()).toHaveText('visszatérített')
  expect((await listReads(standin)).length).toBeGreaterThan(before)
  expect(await changes(standin)).toEqual([['POST', `${LIST}/bs-1/refund`, null]])
})

test('a session the back end will not refund says so; a failed check and a failed refund say why', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await openSession(page, '#05')
  await standin.control('POST', 'fail', {
    path: `${LIST}/bs-1/refundable`,
    status: 500,
    body: { message: 'A pénztár szerver nem elérhető', statusCode: 500 },
    times: 1,
  })
  await action(page, 'Visszatérítés').click()
  await expect(refundDialog(page).getByTestId('browning-session-refund-error')).toHaveText(
    'A pénztár szerver nem elérhető',
  )
  await expect(refundDialog(page).getByTestId('browning-session-refund-submit')).toHaveCount(0)
  await refundDialog(page).getByRole('button', { name: 'Bezárás' }).click()
  await expect(refundDialog(page)).toHaveCount(0)

  await standin.control('POST', 'fail', {
    path: `${LIST}/bs-1/refund`,
    status: 400,
    body: { message: ['A bérlet lejárt'], statusCode: 400 },
    times: 1,
  })
  await action(page, 'Visszatérítés').click()
  await refundDialog(page).getByTestId('browning-session-refund-submit').click()
  await expect(toast(page, 'Hiba történt')).toContainText('A bérlet lejárt')
  await expect(refundDialog(page).getByTestId('browning-session-refund-submit')).toBeEnabled()
  await refundDialog(page).getByRole('button', { name: 'Bezárás' }).click()
  await closeDetails(page)

  // A session the back end does not take back, though the dialog would offer it.
  await standin.control('POST', 'fail', {
    path: `${LIST}/bs-1/refundable`,
    status: 200,
    body: { refundable: false },
    times: 1,
  })
  await openSession(page, '#05')
  await action(page, 'Visszatérítés').click()
  await expect(refundDialog(page)).toContainText('Visszatérítés nem elérhető')
  await expect(refundDialog(page)).toContainText('A visszatérítés nem lehetséges')
  expect((await changes(standin)).length).toBe(1)
})

test('"Gép módosítása" moves the session to the chosen bed; a refused change shows every message', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await openSession(page, '#10')
  await action(page, 'Gép módosítása').click()
  const form = page.getByTestId('modal-form')
  await expect(dialogs(page).filter({ has: form })).toContainText(
    'Ezen az oldalon tudod módosítani a gépet, ahol a barnítás történjen.',
  )
  await expect(form).toContainText('A gép, amin a barnítás történik.')
  await standin.control('POST', 'fail', {
    path: `${LIST}/bs-7/change-device`,
    status: 400,
    body: { message: ['a', 'b'], statusCode: 400 },
    times: 1,
  })
  await page.getByTestId('lookup-deviceId').getByRole('combobox').click()
  // Every studio names its beds alike; the first is this studio's.
  await page.getByRole('option', { name: 'Szolárium 2' }).first().click()
  await page.getByTestId('modal-form-submit').click()
  await expect(toast(page, 'Hiba történt')).toContainText('a and b')
  await expect(form).toBeVisible()

  await page.getByTestId('modal-form-submit').click()
  await expect(form).toHaveCount(0)
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  await expect(field(page, 'device.name')).toHaveText('Szolárium 2')
  await expect(rows(page).filter({ hasText: '#10' }).locator('td').nth(3)).toHaveText('Szolárium 2')
  expect(await changes(standin)).toEqual([
    ['POST', `${LIST}/bs-7/change-device`, { deviceId: 'd-2' }],
    ['POST', `${LIST}/bs-7/change-device`, { deviceId: 'd-2' }],
  ])
})

import type { Page } from '@playwright/test'
import { expect, test, type RecordedRequest, type Standin } from './support/fixtures'
import { TOOL_PAGES } from './support/test-build'
import { prepareDemoStation } from './startup-station'

// The fiscal device panel on a page of its own, against the stand-in platform,
// which relays the session's fiscal endpoints to a real gateway with simulated
// registers. The seeded session's register is the gateway's one-way (blind)
// simulator, on which every receipt waits for the cashier's confirmation.
const BINARY = process.env.ORV_GATEWAY_BINARY ?? ''
test.skip(
  BINARY === '' && !process.env.CI,
  'ORV_GATEWAY_BINARY does not name the built registrona-gateway (scripts/test sets it)',
)
test.beforeEach(() => {
  expect(BINARY, 'ORV_GATEWAY_BINARY must name the built registrona-gateway').not.toBe('')
})
// The gateway starts with the first fiscal request, which takes a while on a busy machine.
test.setTimeout(60000)

const SESSION = 'cs-fiscal-1'
const BLIND = 'MOCKBLIND4B1D'
const DEVICE_NAME = 'Pénztárgép 2 (szimulált, vak csatorna)'
const LOADED = { timeout: 30000 }

interface Gateway {
  url: string
  token: string
}

interface GatewayJob {
  job_id: string
  state: string
  error: { message_hu?: string } | null
}

async function gatewayOf(standin: Standin): Promise<Gateway> {
  return (await standin.control('POST', 'gateway')) as Gateway
}

/** What the platform's back end would send the gateway: an operation on the blind register. */
async function submit(gw: Gateway, path: string, body: unknown): Promise<GatewayJob> {
  const res = await fetch(`${gw.url}/v1/devices/${BLIND}/${path}?wait=20`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${gw.token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  })
  expect(res.status).toBe(200)
  return (await res.json()) as GatewayJob
}

async function jobOf(gw: Gateway, id: string): Promise<GatewayJob> {
  const res = await fetch(`${gw.url}/v1/jobs/${id}`, {
    headers: { Authorization: `Bearer ${gw.token}` },
  })
  return (await res.json()) as GatewayJob
}

/** An open day and one card receipt, both waiting for the cashier on the one-way register. */
async function unconfirmedReceipt(gw: Gateway): Promise<GatewayJob> {
  await submit(gw, 'day/open', { ref: 'day-open-1', float_amount: 0 })
  const receipt = await submit(gw, 'receipts', {
    ref: 'receipt-1',
    items: [{ name: 'Szolárium 10 perc', gross_unit_price: 1500, vat_code: '27' }],
    payments: [{ method: 'CARD' }],
  })
  expect(receipt.state).toBe('SENT_UNCONFIRMED')
  return receipt
}

async function openPanel(page: Page, standin: Standin, session: string) {
  await prepareDemoStation(page, standin, 'recepcio')
  await page.goto(`${TOOL_PAGES.fiscalDeviceStatus}?session=${session}`)
}

/** A receipt waiting for the cashier, and the panel of its session loaded on the page. */
async function panelWithReceipt(
  page: Page,
  standin: Standin,
  useStandin: (p: Page) => Promise<void>,
): Promise<{ gw: Gateway; receipt: GatewayJob }> {
  const gw = await gatewayOf(standin)
  const receipt = await unconfirmedReceipt(gw)
  await useStandin(page)
  await openPanel(page, standin, SESSION)
  await expect(page.getByTestId('fiscal-device-connection')).toHaveText('Kapcsolódva', LOADED)
  return { gw, receipt }
}

const fiscalCalls = async (standin: Standin): Promise<RecordedRequest[]> =>
  (await standin.requests()).filter((r) => r.path.includes('/fiscal-'))

/** The journal card of the job's state line, the one that asks the cashier to act. */
const stateCard = (page: Page, jobId: string) =>
  page.locator(
    `[data-testid="fiscal-journal-entry"][data-job-id="${jobId}"][data-kind="job.state"]`,
  )

test('without a session the panel asks nothing and reads "not assigned"', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await openPanel(page, standin, '')
  const tile = page.getByTestId('fiscal-device-tile')
  await expect(tile).toHaveAttribute('data-tone', 'amber')
  await expect(page.getByTestId('fiscal-device-connection')).toHaveText('Nincs hozzárendelve')
  await expect(page.getByTestId('fiscal-device-name')).toHaveText('Nincs pénztárgép hozzárendelve')
  await tile.click()
  await expect(page.getByTestId('fiscal-journal-empty')).toBeVisible()
  expect(await fiscalCalls(standin)).toEqual([])
})

test('a receipt the register may have printed is marked failed with the trimmed note', async ({
  page,
  standin,
  useStandin,
}) => {
  const { gw, receipt } = await panelWithReceipt(page, standin, useStandin)
  await expect(page.getByTestId('fiscal-device-name')).toHaveText(DEVICE_NAME)
  await page.getByTestId('fiscal-device-tile').click()
  // The blind register's day open waits for the cashier too, so the gateway cannot know the day yet.
  await expect(page.getByTestId('fiscal-fact-dayState')).toContainText('unknown')

  const card = stateCard(page, receipt.job_id)
  await card.getByTestId('fiscal-job-note').fill('  papír  ')
  await card.getByTestId('fiscal-job-failed').click()
  await expect(page.getByTestId('toast')).toContainText('Fiscal job frissítve', LOADED)

  const confirms = (await fiscalCalls(standin)).filter((r) => r.method === 'POST')
  expect(confirms.map((r) => [r.path, r.body])).toEqual([
    [
      `/cashier-sessions/${SESSION}/fiscal-jobs/${receipt.job_id}/confirm`,
      { outcome: 'failed', note: 'papír' },
    ],
  ])
  const settled = await jobOf(gw, receipt.job_id)
  expect(settled.state).toBe('FAILED')
  expect(settled.error?.message_hu).toBe(
    'A kezelő sikertelennek jelölte a műveletet. Megjegyzés: papír',
  )
  // Both were reloaded: the journal now carries the confirmation, newest first.
  await expect(page.getByTestId('fiscal-journal-entry').first()).toHaveAttribute(
    'data-kind',
    'confirm',
  )
})

test('a register that refused a receipt for a closed day reads closed, whatever day the gateway opened', async ({
  page,
  standin,
  useStandin,
}) => {
  const gw = await gatewayOf(standin)
  const opened = await submit(gw, 'day/open', { ref: 'day-open-1', float_amount: 0 })
  const confirmed = await fetch(`${gw.url}/v1/jobs/${opened.job_id}/confirm`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${gw.token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ outcome: 'done' }),
  })
  expect(confirmed.status).toBe(200)
  // The register's day was closed on its keypad: it refuses the next receipt.
  const fault = await fetch(`${gw.url}/v1/devices/${BLIND}/faults`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${gw.token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ error: 'DAY_NOT_OPEN' }),
  })
  expect(fault.status).toBe(204)
  const refused = await submit(gw, 'receipts', {
    ref: 'receipt-1',
    items: [{ name: 'Szolárium 10 perc', gross_unit_price: 1500, vat_code: '27' }],
    payments: [{ method: 'CARD' }],
  })
  expect(refused.state).toBe('FAILED')

  await useStandin(page)
  await openPanel(page, standin, SESSION)
  await expect(page.getByTestId('fiscal-device-connection')).toHaveText('Kapcsolódva', LOADED)
  await page.getByTestId('fiscal-device-tile').click()
  await expect(page.getByTestId('fiscal-fact-dayState')).toContainText('closed')
  await expect(
    stateCard(page, refused.job_id).getByTestId('fiscal-entry-data').first(),
  ).toContainText('A pénztárgépen nincs megnyitva a nap.')
})

test('a quick double "Elfogadás" sends one confirmation', async ({ page, standin, useStandin }) => {
  const { gw, receipt } = await panelWithReceipt(page, standin, useStandin)
  await page.getByTestId('fiscal-device-tile').click()
  await stateCard(page, receipt.job_id).getByTestId('fiscal-job-done').dblclick()
  await expect(page.getByTestId('toast')).toContainText('Fiscal job frissítve', LOADED)
  const confirms = (await fiscalCalls(standin)).filter((r) => r.method === 'POST')
  expect(confirms.map((r) => r.body)).toEqual([{ outcome: 'done' }])
  expect((await jobOf(gw, receipt.job_id)).state).toBe('DONE')
})

test('"Elutasítás" of a job already sent shows the gateway’s refusal', async ({
  page,
  standin,
  useStandin,
}) => {
  const { gw, receipt } = await panelWithReceipt(page, standin, useStandin)
  await page.getByTestId('fiscal-device-tile').click()
  const card = stateCard(page, receipt.job_id)
  await card.getByTestId('fiscal-job-cancel').click()
  const toast = page.getByTestId('toast')
  await expect(toast).toContainText('Fiscal job művelet sikertelen', LOADED)
  await expect(toast).toContainText('A job már nem törölhető (állapot: SENT_UNCONFIRMED)')
  await expect(card.getByTestId('fiscal-job-cancel')).toBeEnabled()
  expect((await jobOf(gw, receipt.job_id)).state).toBe('SENT_UNCONFIRMED')
})

test('a stopped gateway reads "Nincs kapcsolat" in red and keeps the last record', async ({
  page,
  standin,
  useStandin,
}) => {
  const { receipt } = await panelWithReceipt(page, standin, useStandin)
  await page.getByTestId('fiscal-device-tile').click()
  await expect(page.getByTestId('fiscal-fact-brand')).toContainText('sim')

  // The status reload after the confirmation is held back until the gateway has gone away.
  await standin.control('POST', 'delay', {
    method: 'GET',
    path: `/cashier-sessions/${SESSION}/fiscal-device-status`,
    ms: 4000,
    times: 1,
  })
  await stateCard(page, receipt.job_id).getByTestId('fiscal-job-done').click()
  await expect(page.getByTestId('toast')).toContainText('Fiscal job frissítve', LOADED)
  await standin.control('DELETE', 'gateway')

  const tile = page.getByTestId('fiscal-device-tile')
  await expect(page.getByTestId('fiscal-device-connection')).toHaveText('Nincs kapcsolat', LOADED)
  await expect(tile).toHaveAttribute('data-tone', 'rose')
  await expect(page.getByTestId('fiscal-device-name')).toHaveText(DEVICE_NAME)
  await expect(page.getByTestId('fiscal-fact-connection')).toContainText('Nincs kapcsolat')
  await expect(page.getByTestId('fiscal-fact-brand')).toContainText('sim')
  await expect(page.getByText('Nincs hozzárendelve')).toHaveCount(0)
  const statusCalls = (await fiscalCalls(standin)).filter((r) =>
    r.path.endsWith('/fiscal-device-status'),
  )
  expect(statusCalls).toHaveLength(2)
})

// The kiosk's item screen against the stand-in: minutes and prices, beds that
// another station holds or takes, a front desk and a kiosk racing for one bed,
// the pass history's pages, and a bed being cleaned.
import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { STARTED, STUDIO } from './startup-station'
import {
  KIOSK_DEVICE,
  prepareKioskStation,
  streamOpen,
  type KioskStationOptions,
} from './kiosk-station'

test.use({ viewport: { width: 1080, height: 1920 }, reducedMotion: 'reduce' })
test.describe.configure({ timeout: 45000 })

const ANNA = { id: 'u-1', fullName: 'Kovács Anna', email: 'anna@pelda.example' }

async function openItems(page: Page, standin: Standin, options: KioskStationOptions = {}) {
  await prepareKioskStation(page, standin, options)
  await page.goto('/kiosk/items')
  await expect(page.getByTestId('kiosk-items')).toBeVisible(STARTED)
  await expect(page.getByTestId('kiosk-bed')).toHaveCount(3, STARTED)
}

const bed = (page: Page, id: string) =>
  page.locator(`[data-testid="kiosk-bed"][data-device-id="${id}"]`)
const selector = (page: Page) => page.getByTestId('kiosk-time-selector')

async function staffToken(standin: Standin): Promise<string> {
  const { access_token: token } = (await standin.control('POST', 'token', {
    username: 'menedzser',
  })) as { access_token: string }
  return token
}

/** A front desk's reservation of the bed, as the dashboard sends it. */
async function frontDeskReserve(standin: Standin, bedId: string): Promise<number> {
  const res = await fetch(`${standin.api}/devices/${bedId}/reserve`, {
    method: 'POST',
    headers: {
      Authorization: `Bearer ${await staffToken(standin)}`,
      'X-Device-Id': 'front-desk-1',
      'X-Studio-Id': STUDIO.id,
    },
  })
  return res.status
}

async function requestsTo(standin: Standin, method: string, pattern: RegExp) {
  return (await standin.requests()).filter((r) => r.method === method && pattern.test(r.path))
}

test('the 6-minute option costs the studio minimum of 10 minutes, and a tap adds a 360 s session', async ({
  page,
  standin,
}) => {
  const beds = [
    { id: 'd-1', placeNumber: 1, status: 'ready', minutePrice: 100, type: 'lay_down_tanning_bed' },
  ]
  await standin.control('POST', 'answer', { path: '/kiosk/beds', method: 'GET', body: beds })
  await prepareKioskStation(page, standin, { studio: { minimumMinutes: 10 } })
  await page.goto('/kiosk/items')
  await bed(page, 'd-1').click()
  const six = selector(page).locator('[data-minutes="6"]')
  await expect(six.getByTestId('kiosk-time-selector-price')).toHaveText(/^1\s?000\sFt$/)
  await expect(selector(page).getByTestId('kiosk-time-selector-available')).toHaveText(
    'A gép elérhető, azonnal kezdhetsz!',
  )
  await six.click()
  await expect(selector(page)).toHaveCount(0)
  const session = page.getByTestId('kiosk-cart-session')
  await expect(session).toHaveAttribute('data-seconds', '360')
  await expect(session).toHaveAttribute('data-highlighted', 'true')
  await expect(bed(page, 'd-1')).toHaveAttribute('data-in-cart', 'true')
  expect(await requestsTo(standin, 'POST', /^\/kiosk\/devices\/d-1\/reserve$/)).toHaveLength(1)
  await expect(page.getByTestId('kiosk-items-done')).toBeEnabled()

  // Removing it frees the bed again.
  await session.getByTestId('kiosk-cart-remove').click()
  await expect(page.getByTestId('kiosk-cart-empty')).toBeVisible()
  await expect(page.getByTestId('kiosk-items-done')).toBeDisabled()
  await expect
    .poll(async () => (await requestsTo(standin, 'POST', /d-1\/unreserve$/)).length)
    .toBe(1)
})

test("another station's reservation closes the open selector; this station's own changes nothing", async ({
  page,
  standin,
}) => {
  await openItems(page, standin)
  await streamOpen(standin)
  await bed(page, 'd-2').click()
  await expect(selector(page)).toBeVisible()

  const event = (deviceId: string) => ({
    event: 'device_reservation',
    data: { deviceId, tanningBedDeviceId: 'd-2', reserved: true },
  })
  await standin.control('POST', 'events', event(KIOSK_DEVICE))
  // A later event that does land shows the first one was read and passed over.
  await standin.control('POST', 'events', {
    event: 'device_status',
    data: { deviceId: 'd-3', status: 'cooling' },
  })
  await expect(bed(page, 'd-3')).toHaveAttribute('data-status', 'cooling')
  await expect(selector(page)).toBeVisible()
  await expect(bed(page, 'd-2')).toHaveAttribute('data-reserved-elsewhere', 'false')

  await standin.control('POST', 'events', event('front-desk-1'))
  await expect(selector(page)).toHaveCount(0)
  await expect(bed(page, 'd-2').getByTestId('kiosk-bed-reserved')).toHaveText(
    'Ezt a gépet éppen más választja',
  )
  await bed(page, 'd-2').click({ force: true })
  await expect(selector(page)).toHaveCount(0)
})

test('a front desk and a kiosk racing for one bed: the first holds it, the other is refused', async ({
  page,
  standin,
}) => {
  await openItems(page, standin)
  await streamOpen(standin)

  // The kiosk comes first for bed 1: the front desk is refused.
  await bed(page, 'd-1').click()
  await selector(page).locator('[data-minutes="10"]').click()
  await expect(page.getByTestId('kiosk-cart-session')).toHaveCount(1)
  expect(await frontDeskReserve(standin, 'd-1')).toBe(409)

  // For bed 2 the kiosk's request is still on its way when the front desk takes the bed.
  await standin.control('POST', 'delay', {
    path: '/kiosk/devices/d-2/reserve',
    method: 'POST',
    ms: 4000,
    times: 1,
  })
  await bed(page, 'd-2').click()
  await selector(page).locator('[data-minutes="8"]').click()
  await expect
    .poll(
      async () => (await requestsTo(standin, 'POST', /^\/kiosk\/devices\/d-2\/reserve$/)).length,
    )
    .toBe(1)
  expect(await frontDeskReserve(standin, 'd-2')).toBe(201)
  const toast = page.getByTestId('toast')
  await expect(toast).toContainText('A gép jelenleg nem foglalható')
  await expect(toast).toContainText(
    'Ezt a gépet időközben egy másik kioszk vagy kassza kiválasztotta. Válassz másik gépet.',
  )
  await expect(page.getByTestId('kiosk-cart-session')).toHaveCount(1)
  await expect(bed(page, 'd-2')).toHaveAttribute('data-reserved-elsewhere', 'true')
  const [refused] = await requestsTo(standin, 'POST', /^\/kiosk\/devices\/d-2\/reserve$/)
  expect(refused!.status).toBe(409)
})

test.describe('pass history', () => {
  const sessionsOf = (passId: string, count: number) =>
    Array.from({ length: count }, (_, i) => ({
      id: `${passId}-use-${i}`,
      passId,
      seconds: 600,
      device: { placeNumber: (i % 3) + 1 },
      studio: { name: 'Napfény Belváros' },
      createdAt: '2026-12-01T10:00:00.000Z',
    }))

  test('45 sessions load as 20, 20 and 5, and the button goes', async ({ page, standin }) => {
    await standin.control('POST', 'records', {
      collection: 'pass-sessions',
      records: sessionsOf('p2', 45),
    })
    await openItems(page, standin, { user: ANNA })
    await page.locator('[data-testid="kiosk-pass"][data-pass-id="p2"]').click()
    const history = page.getByTestId('kiosk-pass-history')
    const lines = history.getByTestId('kiosk-pass-history-session')
    await expect(lines).toHaveCount(20)
    await expect(lines.first().getByTestId('kiosk-pass-history-used')).toHaveText(
      '10 p felhasználva',
    )
    await history.getByTestId('kiosk-pass-history-more').click()
    await expect(lines).toHaveCount(40)
    await history.getByTestId('kiosk-pass-history-more').click()
    await expect(lines).toHaveCount(45)
    await expect(history.getByTestId('kiosk-pass-history-more')).toHaveCount(0)
    const pages = (
      await requestsTo(standin, 'GET', /^\/kiosk\/users\/u-1\/passes\/p2\/sessions$/)
    ).map((r) => [r.query.page, r.query.limit])
    expect(pages).toEqual([
      ['1', '20'],
      ['2', '20'],
      ['3', '20'],
    ])
  })

  test("a slow first page of pass A never lands in pass B's list", async ({ page, standin }) => {
    await standin.control('POST', 'records', {
      collection: 'pass-sessions',
      records: [...sessionsOf('p2', 3)],
    })
    const slowPath = '/kiosk/users/u-1/passes/p1/sessions'
    await standin.control('POST', 'delay', { path: slowPath, method: 'GET', ms: 3000, times: 1 })
    await openItems(page, standin, { user: ANNA })
    const history = page.getByTestId('kiosk-pass-history')
    await page.locator('[data-testid="kiosk-pass"][data-pass-id="p1"]').click()
    await expect(history.getByTestId('kiosk-pass-history-loading')).toBeVisible()
    await history.getByTestId('kiosk-pass-history-close').click()
    await page.locator('[data-testid="kiosk-pass"][data-pass-id="p2"]').click()
    const lines = history.getByTestId('kiosk-pass-history-session')
    await expect(lines).toHaveCount(3)
    // Pass A's answer arrives after B's list is shown, and is dropped.
    await expect
      .poll(async () => (await requestsTo(standin, 'GET', new RegExp(`^${slowPath}$`)))[0]?.status)
      .toBe(200)
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))))
    await expect(lines).toHaveCount(3)
  })
})

test('a tap on a bed being cleaned reports it cleaned and turns it ready; the next tap opens the selector', async ({
  page,
  standin,
}) => {
  await openItems(page, standin)
  await streamOpen(standin)
  await standin.control('POST', 'events', {
    event: 'device_status',
    data: { placeNumber: 3, status: 'cleaning' },
  })
  await expect(bed(page, 'd-3')).toHaveAttribute('data-status', 'cleaning')
  await expect(bed(page, 'd-3').getByTestId('kiosk-bed-status')).toContainText('Takarítás alatt')
  await standin.control('DELETE', 'requests')
  await bed(page, 'd-3').click()
  await expect(bed(page, 'd-3')).toHaveAttribute('data-status', 'ready')
  await expect(selector(page)).toHaveCount(0)
  const posts = (await standin.requests()).filter((r) => r.method === 'POST')
  expect(posts.map((r) => `${r.path} ${r.status}`)).toEqual(['/devices/d-3/cleaning-reset 201'])
  await bed(page, 'd-3').click()
  await expect(selector(page)).toBeVisible()
})

test('a failed bed list says so and is asked again, never showing a studio without beds', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'fail', {
    path: '/kiosk/beds',
    method: 'GET',
    status: 503,
    times: 1,
  })
  await page.clock.install()
  await prepareKioskStation(page, standin)
  await page.goto('/kiosk/items')
  await expect(page.getByTestId('kiosk-beds-failed')).toBeVisible(STARTED)
  await expect(page.getByTestId('kiosk-bed')).toHaveCount(0)
  await page.clock.runFor(5000)
  await expect(page.getByTestId('kiosk-bed')).toHaveCount(3)
  await expect(page.getByTestId('kiosk-beds-failed')).toHaveCount(0)
})

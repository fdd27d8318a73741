import { expect, test, type Standin } from './support/fixtures'

const COMPANY = 'c0a80001-0000-4000-8000-000000000001'

test.beforeEach(async ({ page, desktopBridge, useStandin }) => {
  await desktopBridge(page, { label: 'tv-screen' })
  await useStandin(page)
  await page.addInitScript((company) => {
    localStorage.setItem('kestrow_AppState_company', JSON.stringify({ id: company }))
    localStorage.setItem('kestrow_AppState', JSON.stringify({ id: 's-1' }))
  }, COMPANY)
  // A Monday evening, shortly before the demo studio closes at 20:00.
  await page.clock.install({ time: new Date(2026, 5, 1, 19, 58, 0) })
})

test('the TV window shows the studio’s beds and follows the countdown and pushed events', async ({
  page,
  standin,
}) => {
  await page.goto('/')
  const cards = page.getByTestId('tv-machine')
  await expect(cards).toHaveCount(3)
  await expect(cards.nth(0)).toHaveAttribute('data-place', '1')
  await expect(cards.nth(0).getByTestId('tv-ready')).toHaveText('Készen áll')
  await expect(page.getByTestId('tv-studio-name')).toHaveText('#Napfény Belváros')
  await expect(page.getByTestId('tv-lamp-date')).toContainText('2026. 03. 14.')
  await expect(page.getByTestId('tv-open-badge')).toHaveText('NYITVA')
  await expect(page.getByTestId('tv-day-Saturday')).toContainText('09:00 - 18:00')
  // Pausing jumps the clock a minute on, past the time limit of any request still open, so
  // it waits until the window's first reads have shown.
  await page.clock.pauseAt(new Date(2026, 5, 1, 19, 59, 0))

  const asked = await standin.requests()
  const devices = asked.find((r) => r.path === '/public/studios/devices')
  expect(devices?.port).toBe('lds')
  expect(devices?.headers['x-studio-id']).toBe('s-1')

  await expect
    .poll(async () => (await standin.control('GET', 'events')) as object)
    .toEqual({
      clients: 1,
    })
  await standin.control('POST', 'events', {
    event: 'device_status',
    data: { placeNumber: 2, status: 'browning', remaining: 120, queueNumber: 4 },
  })
  const second = cards.nth(1)
  await expect(second).toHaveAttribute('data-status', 'occupied')
  await expect(second.getByTestId('tv-sequence')).toHaveText('Sorszám #04')
  await expect(second.getByTestId('tv-waiting')).toHaveText('10:00')

  await page.clock.runFor(30_000)
  await expect(second.getByTestId('tv-waiting')).toHaveText('9:30')

  await standin.control('POST', 'events', {
    event: '',
    data: { type: 'device_status', payload: { deviceId: 'd-2', status: 'ready' } },
  })
  await expect(second).toHaveAttribute('data-status', 'free')
  await expect(second.getByTestId('tv-sequence')).toHaveCount(0)
})

test('the TV window runs an hour unattended and still follows the stream', async ({
  page,
  standin,
}) => {
  await page.goto('/')
  const cards = page.getByTestId('tv-machine')
  await expect(cards).toHaveCount(3)
  // Pausing jumps the clock a minute on, past the time limit of a first read still open (it
  // would be asked again elsewhere), so the studio, its hours and the lamp date show first.
  await expect(page.getByTestId('tv-studio-name')).toHaveText('#Napfény Belváros')
  await expect(page.getByTestId('tv-open-badge')).toHaveText('NYITVA')
  await expect(page.getByTestId('tv-day-Saturday')).toContainText('09:00 - 18:00')
  await expect(page.getByTestId('tv-lamp-date')).toContainText('2026. 03. 14.')
  await page.clock.pauseAt(new Date(2026, 5, 1, 19, 59, 0))
  await expect
    .poll(async () => (await standin.control('GET', 'events')) as object)
    .toEqual({
      clients: 1,
    })
  await standin.control('POST', 'events', {
    event: 'device_status',
    data: { placeNumber: 1, status: 'browning', remaining: 600 },
  })
  await expect(cards.nth(0)).toHaveAttribute('data-status', 'occupied')
  await standin.control('DELETE', 'requests')

  await page.clock.runFor(3_600_000)

  // The countdown ended at zero, the studio closed at 20:00, and nothing was asked again.
  await expect(cards.nth(0).getByTestId('tv-waiting')).toHaveText('8:00')
  await expect(page.getByTestId('tv-open-badge')).toHaveText('ZÁRVA')
  await expect(page.getByTestId('tv-clock-time')).toHaveText('20:59')
  expect((await standin.requests()).filter((r) => r.path !== '/sync/sse')).toEqual([])
  expect(await standin.control('GET', 'events')).toEqual({ clients: 1 })

  await standin.control('POST', 'events', {
    event: 'device_status',
    data: { placeNumber: 1, status: 'ready' },
  })
  await expect(cards.nth(0)).toHaveAttribute('data-status', 'free')
})

test('the place number is a circle whether the bed is ready, occupied or out of service', async ({
  page,
  standin,
}) => {
  await page.setViewportSize({ width: 1600, height: 900 })
  await page.goto('/')
  const cards = page.getByTestId('tv-machine')
  await expect(cards).toHaveCount(3)
  await expect
    .poll(async () => (await standin.control('GET', 'events')) as object)
    .toEqual({ clients: 1 })
  for (const data of [
    { placeNumber: 2, status: 'browning', remaining: 120 },
    { placeNumber: 3, status: 'out_of_service' },
  ]) {
    await standin.control('POST', 'events', { event: 'device_status', data })
  }
  await expect(cards.nth(1)).toHaveAttribute('data-status', 'occupied')
  await expect(cards.nth(2)).toHaveAttribute('data-status', 'maintenance')
  await expect(cards.nth(0)).toHaveAttribute('data-status', 'free')
  const size = async (n: number) => {
    const box = (await cards.nth(n).getByTestId('tv-place').boundingBox())!
    return { width: Math.round(box.width), height: Math.round(box.height) }
  }
  const [ready, occupied, broken] = [await size(0), await size(1), await size(2)]
  expect(occupied).toEqual({ width: 72, height: 72 })
  expect(broken).toEqual({ width: 72, height: 72 })
  // Ready is the same circle, slightly enlarged.
  expect(ready.width).toBe(ready.height)
  expect(ready.width).toBeGreaterThan(72)
  expect(ready.width).toBeLessThan(84)
})

test('while its screen loads the TV window shows a spinner on its dark ground, never a white page', async ({
  page,
}) => {
  let release: () => void = () => undefined
  const held = new Promise<void>((r) => (release = r))
  await page.route('**/assets/TvScreenApp-*.js', async (route) => {
    await held
    await route.continue()
  })
  await page.goto('/')
  const loading = page.getByTestId('tv-loading')
  await expect(loading).toBeVisible()
  expect(await loading.evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(
    'rgb(20, 6, 15)',
  )
  release()
  await expect(page.getByTestId('tv-machine')).toHaveCount(3)
  await expect(loading).toHaveCount(0)
})

test('without a studio the TV window names what is missing and asks for nothing', async ({
  page,
  standin,
}) => {
  await page.addInitScript(() => localStorage.removeItem('kestrow_AppState'))
  await page.goto('/')
  await expect(page.getByTestId('tv-config-error')).toHaveText(
    'Hiba: hiányzó TV konfiguráció: studio',
  )
  expect((await standin.requests()).filter((r) => r.path.startsWith('/public/'))).toEqual([])
})

/** Sells the demo customer a bed session of the given minutes, paid at the kiosk's terminal. */
async function sellBed(standin: Standin, bedId: string, minutes: number) {
  const { access_token: token } = (await standin.control('POST', 'token', {
    username: 'recepcio',
  })) as { access_token: string }
  const call = async (path: string, body: unknown, headers: Record<string, string> = {}) => {
    const res = await fetch(standin.api + path, {
      method: 'POST',
      headers: {
        'Content-Type': 'application/json',
        Authorization: `Bearer ${token}`,
        'X-Studio-Id': 's-1',
        ...headers,
      },
      body: JSON.stringify(body),
    })
    expect(res.status, `${path}: ${await res.clone().text()}`).toBe(201)
    return (await res.json()) as { checkout: { id: string } }
  }
  await call('/cashier-sessions', {
    balances: [
      { cashRegisterId: 'd-cr-1', startBalance: 1000 },
      { cashRegisterId: 'd-cr-2', startBalance: 2000 },
    ],
    force: true,
  })
  const sale = await call(
    '/kiosk/checkouts',
    {
      userId: 'u-1',
      source: 'kiosk',
      paymentMode: 'card',
      items: [],
      sessions: [{ deviceId: bedId, seconds: minutes * 60, parts: [] }],
      passes: [],
    },
    { 'X-Device-Id': 'd-kiosk-1', 'X-Device-Type': 'kiosk' },
  )
  await standin.control('POST', 'terminal', { checkoutId: sale.checkout.id, status: 'PAID' })
}

test('the TV plans the minutes that were sold through every phase of the session', async ({
  page,
  standin,
}) => {
  await page.goto('/')
  const card = page.locator('[data-testid="tv-machine"][data-place="1"]')
  await expect(card.getByTestId('tv-ready')).toHaveText('Készen áll')
  await expect(page.getByTestId('tv-lamp-date')).toContainText('2026. 03. 14.')
  await page.clock.pauseAt(new Date(2026, 5, 1, 19, 59, 0))
  await expect
    .poll(async () => (await standin.control('GET', 'events')) as object)
    .toEqual({ clients: 1 })

  await sellBed(standin, 'd-1', 6)
  const phases = card.getByTestId('tv-phase')
  const times = () => phases.locator('.tv-phase-time').allInnerTexts()
  // Undressing: 2 minutes, then the 6 minutes sold, 3 of cooling and 5 of cleaning. (The
  // platform's clock runs on between its moves, so a phase under way may be a second short.)
  await expect(phases.nth(0)).toHaveAttribute('data-state', 'active')
  await expect
    .poll(times)
    .toEqual([expect.stringMatching(/^(2:00|1:5\d)$/), '6:00', '3:00', '5:00'])
  await expect(card.getByTestId('tv-waiting')).toHaveText(/^\s*(16:00|15:5\d)$/)

  await standin.control('POST', 'clock', { advanceSeconds: 120 })
  await expect(phases.nth(1)).toHaveAttribute('data-state', 'active')
  await expect(card.getByTestId('tv-waiting')).toHaveText(/^\s*(14:00|13:5\d)$/)

  await standin.control('POST', 'clock', { advanceSeconds: 360 })
  await expect(phases.nth(2)).toHaveAttribute('data-state', 'active')
  // The tanning done shows the minutes it ran, struck through.
  await expect(phases.nth(1)).toHaveAttribute('data-state', 'done')
  await expect(phases.nth(1).locator('.tv-phase-time')).toHaveText('6:00')
  await expect(card.getByTestId('tv-waiting')).toHaveText(/^\s*(8:00|7:5\d)$/)
})

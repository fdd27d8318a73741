// The kiosk's cart, payment and success screen against the stand-in: a cart
// the passes pay whole, a card payment followed to its end or its cancel, the
// idle exit held back while a card payment runs (for a while, not for ever,
// the payment itself followed on until it settles),
// a declined card, and a guest's locked passes.
import type { Page, Request } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { STARTED, STUDIO } from './startup-station'
import { KIOSK_DEVICE, prepareKioskStation, type KioskStationOptions } from './kiosk-station'

test.use({ viewport: { width: 1080, height: 1920 }, reducedMotion: 'reduce' })
test.describe.configure({ timeout: 60000 })

const ANNA = { id: 'u-1', fullName: 'Kovács Anna', email: 'anna@pelda.example' }
const BED = { id: 'd-1', placeNumber: 1, minutePrice: 250, reserved: true, name: 'Szolárium 1' }
const PAYMENT = '/kiosk/checkouts/*'

/** The kiosk holds the bed, as its item screen left it. */
async function holdBed(standin: Standin, bedId = 'd-1') {
  const res = await fetch(`${standin.api}/kiosk/devices/${bedId}/reserve`, {
    method: 'POST',
    headers: { 'X-Device-Id': KIOSK_DEVICE, 'X-Device-Type': 'kiosk', 'X-Studio-Id': STUDIO.id },
  })
  expect(res.status).toBe(201)
}

async function openCart(page: Page, standin: Standin, options: KioskStationOptions) {
  await prepareKioskStation(page, standin, options)
  await page.goto('/kiosk/cart')
  await expect(page.getByTestId('kiosk-cart')).toBeVisible(STARTED)
}

/** The page's requests still on their way, its event stream aside (that one stays open). */
const openRequests = new WeakMap<Page, Set<Request>>()
test.beforeEach(({ page }) => {
  const open = new Set<Request>()
  page.on('request', (r) => {
    if (!r.url().includes('/sync/sse')) open.add(r)
  })
  page.on('requestfinished', (r) => open.delete(r))
  page.on('requestfailed', (r) => open.delete(r))
  openRequests.set(page, open)
})

/** Shorter than the local service's 3 s health check limit. */
const CLOCK_STEP_MS = 2000

/**
 * Moves the page clock on in short steps, each once the page's requests are answered. A timer
 * that fires while an answer is still on its way finds its work busy and skips it (a payment
 * poll), and one long jump would time out a health check on its way, after which the kiosk,
 * taking its local service for gone, sends what comes next (a bed's release) elsewhere.
 */
async function passTime(page: Page, ms: number) {
  const open = openRequests.get(page)!
  for (let left = ms; left > 0; left -= CLOCK_STEP_MS) {
    await expect.poll(() => open.size).toBe(0)
    await page.clock.runFor(Math.min(CLOCK_STEP_MS, left))
  }
  await expect.poll(() => open.size).toBe(0)
}

async function requests(standin: Standin, method: string, pattern: RegExp) {
  return (await standin.requests()).filter((r) => r.method === method && pattern.test(r.path))
}
const paymentPolls = (standin: Standin) =>
  requests(standin, 'GET', /^\/kiosk\/checkouts\/.+\/payment$/)
const storedSessions = (page: Page) =>
  page.evaluate((id) => localStorage.getItem(`kestrow_CheckoutState_sessions_${id}`), STUDIO.id)

test('a cart the pass pays whole offers only "Véglegesítés", reaches the tickets without polling, and returns after 30 s with no customer kept', async ({
  page,
  standin,
}) => {
  await holdBed(standin)
  await page.clock.install()
  await openCart(page, standin, {
    user: ANNA,
    sessions: [{ device: BED, seconds: 360, parts: [{ passId: 'p2', seconds: 480 }] }],
  })
  const bar = page.getByTestId('kiosk-payment-bar')
  await expect(bar.getByTestId('kiosk-finalize')).toBeEnabled()
  await expect(bar.getByTestId('kiosk-pay-card')).toHaveCount(0)
  await expect(bar.getByTestId('kiosk-pass-usage-line')).toHaveText(
    '200 perces bérlet: 50 p → 42 p',
  )
  await bar.getByTestId('kiosk-finalize').click()

  await expect(page).toHaveURL(/\/kiosk\/success$/)
  const ticket = page.getByTestId('kiosk-ticket')
  await expect(ticket.getByTestId('kiosk-ticket-number')).toHaveText('#01')
  await expect(ticket.getByTestId('kiosk-ticket-device')).toHaveText('Szolárium 1')
  await expect(ticket.getByTestId('kiosk-ticket-duration')).toHaveText('6 perc')
  const [created] = await requests(standin, 'POST', /^\/kiosk\/checkouts$/)
  expect(created!.body).toMatchObject({ source: 'kiosk', paymentMode: 'nothing', userId: 'u-1' })
  expect(await paymentPolls(standin)).toEqual([])
  expect(await requests(standin, 'POST', /^\/kiosk\/devices\/d-1\/unreserve$/)).toHaveLength(1)
  expect(await storedSessions(page)).toBe('[]')

  await passTime(page, 30_000)
  await expect(page).toHaveURL(/\/kiosk\/welcome$/)
  const stored = await page.evaluate(
    (id) => [
      localStorage.getItem(`kestrow_KioskState_user_${id}`),
      localStorage.getItem(`kestrow_CheckoutState_user_${id}`),
    ],
    STUDIO.id,
  )
  expect(stored).toEqual([null, 'null'])
})

test.describe('a card payment', () => {
  const cart = { user: ANNA, sessions: [{ device: BED, seconds: 360, parts: [] }] }

  /** Scripts the payment states in turn (each `[status, times]`, the last for good) and pays by card. */
  async function payByCard(
    page: Page,
    standin: Standin,
    states: Array<[string, number?]>,
    clock: boolean,
    pausedFromPress = false,
  ) {
    await holdBed(standin)
    for (const [status, times] of states)
      await standin.control('POST', 'answer', {
        path: PAYMENT,
        method: 'GET',
        body: { status },
        ...(times ? { times } : {}),
      })
    if (clock) await page.clock.install()
    await openCart(page, standin, cart)
    const card = page.getByTestId('kiosk-pay-card')
    await expect(card).toBeEnabled()
    // Time can stand from the press on: the first poll goes at once, each next one only as the
    // test moves the clock, however slow the machine.
    if (pausedFromPress) await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000))
    await card.click()
    await expect(page.getByTestId('kiosk-payment-drawer')).toBeVisible()
  }

  test('"created", "created", "PAID" go to the tickets once, with the cart empty and the bed free', async ({
    page,
    standin,
  }) => {
    await payByCard(page, standin, [['created', 2], ['PAID']], true, true)
    await expect(page.getByTestId('kiosk-payment-polling')).toBeVisible()
    await expect.poll(async () => (await paymentPolls(standin)).length).toBe(1)
    await passTime(page, 1500)
    await expect.poll(async () => (await paymentPolls(standin)).length).toBe(2)
    await expect(page).toHaveURL(/\/kiosk\/cart$/)
    await passTime(page, 1500)
    await expect(page).toHaveURL(/\/kiosk\/success$/)
    await passTime(page, 4500)
    expect(await paymentPolls(standin)).toHaveLength(3)
    expect(await requests(standin, 'POST', /^\/kiosk\/checkouts$/)).toHaveLength(1)
    expect(await storedSessions(page)).toBe('[]')
    await expect
      .poll(
        async () => (await requests(standin, 'POST', /^\/kiosk\/devices\/d-1\/unreserve$/)).length,
      )
      .toBe(1)
  })

  test('"cancelled" says so and keeps the cart', async ({ page, standin }) => {
    // The terminal's first answer waits until the drawer has been seen: given at once, it
    // closes the drawer before a busy machine gets to look.
    let answer: () => void = () => undefined
    const held = new Promise<void>((r) => (answer = r))
    await page.route('**/kiosk/checkouts/*/payment', async (route) => {
      await held
      await route.continue()
    })
    await payByCard(page, standin, [['cancelled']], false)
    answer()
    await expect(page.getByTestId('kiosk-cart-error')).toHaveText(
      'A bankkártyás fizetés megszakadt vagy sikertelen.',
    )
    await expect(page.getByTestId('kiosk-payment-drawer')).toHaveCount(0)
    await expect(page.getByTestId('kiosk-cart-session')).toHaveCount(1)
    await expect(page).toHaveURL(/\/kiosk\/cart$/)
  })

  test('a declined card ("failed") ends the following, says so and keeps the cart', async ({
    page,
    standin,
  }) => {
    await payByCard(page, standin, [['created', 1], ['failed']], true)
    await expect.poll(async () => (await paymentPolls(standin)).length).toBeGreaterThan(0)
    await passTime(page, 1500)
    await expect(page.getByTestId('kiosk-cart-error')).toHaveText(
      'A bankkártyás fizetés megszakadt vagy sikertelen.',
    )
    await expect(page.getByTestId('kiosk-payment-drawer')).toHaveCount(0)
    await expect(page.getByTestId('kiosk-cart-session')).toHaveCount(1)
    await passTime(page, 6000)
    expect(await paymentPolls(standin)).toHaveLength(2)
    await expect(page.getByTestId('kiosk-pay-card')).toBeEnabled()
  })

  test('a terminal that keeps the payment open holds the idle exit only for a while; the payment is followed on and its tickets show once it goes through', async ({
    page,
    standin,
  }) => {
    await payByCard(page, standin, [['created']], true)
    await passTime(page, 150_000)
    await expect(page).toHaveURL(/\/kiosk\/cart$/)
    await expect(page.getByTestId('kiosk-payment-drawer')).toBeVisible()
    await passTime(page, 150_000)
    await expect(page).toHaveURL(/\/kiosk\/welcome$/)
    await expect
      .poll(
        async () => (await requests(standin, 'POST', /^\/kiosk\/devices\/d-1\/unreserve$/)).length,
      )
      .toBe(1)
    expect(await storedSessions(page)).toBe('[]')
    const polls = (await paymentPolls(standin)).length
    await passTime(page, 6000)
    expect((await paymentPolls(standin)).length).toBeGreaterThan(polls)
    // The customer's card goes through at last.
    await standin.control('DELETE', 'rules')
    await standin.control('POST', 'answer', {
      path: PAYMENT,
      method: 'GET',
      body: { status: 'paid' },
    })
    await passTime(page, 1500)
    await expect(page).toHaveURL(/\/kiosk\/success$/)
    await expect(page.getByTestId('kiosk-ticket-device')).toHaveText('Szolárium 1')
    const settled = (await paymentPolls(standin)).length
    await passTime(page, 6000)
    expect(await paymentPolls(standin)).toHaveLength(settled)
  })

  test('90 s without a touch while the payment is "created" do not drop the purchase', async ({
    page,
    standin,
  }) => {
    await payByCard(page, standin, [['created']], true)
    // The idle prompt comes after 60 s and runs out 30 s later.
    await passTime(page, 65_000)
    await expect(page.getByTestId('kiosk-idle-modal')).toBeVisible()
    await passTime(page, 30_000)
    await expect(page.getByTestId('kiosk-idle-modal')).toHaveCount(0)
    await expect(page).toHaveURL(/\/kiosk\/cart$/)
    await expect(page.getByTestId('kiosk-payment-drawer')).toBeVisible()
    await expect(page.getByTestId('kiosk-cart-session')).toHaveCount(1)
    expect(await requests(standin, 'POST', /\/unreserve$/)).toEqual([])
    expect(JSON.parse((await storedSessions(page)) ?? '[]')).toHaveLength(1)
  })
})

test('a validation that does not get through says so and leaves the card button to pay with', async ({
  page,
  standin,
}) => {
  await holdBed(standin)
  await standin.control('POST', 'fail', {
    path: '/kiosk/checkouts/validate',
    method: 'POST',
    status: 503,
    times: 1,
  })
  await openCart(page, standin, {
    user: ANNA,
    sessions: [{ device: BED, seconds: 360, parts: [] }],
  })
  await expect(page.getByTestId('kiosk-cart-error')).toBeVisible()
  const card = page.getByTestId('kiosk-pay-card')
  await expect(card).toBeEnabled()
  await card.click()
  await expect(page.getByTestId('kiosk-payment-drawer')).toBeVisible()
  await expect
    .poll(async () => (await requests(standin, 'POST', /^\/kiosk\/checkouts$/)).length)
    .toBe(1)
})

test('a guest finds the passes locked behind a login invite', async ({ page, standin }) => {
  await openCart(page, standin, { sessions: [{ device: BED, seconds: 360, parts: [] }] })
  const area = page.getByTestId('kiosk-pass-area')
  await expect(area).toHaveAttribute('data-locked', 'true')
  await expect(page.getByTestId('kiosk-guest-lock')).toContainText('Bérletekhez jelentkezz be')
  await expect(page.getByTestId('kiosk-guest-lock')).toContainText(
    'Vendégként csak az aktuális szoláriumozást tudod kifizetni.',
  )
  await expect(page.getByTestId('kiosk-pass-type').first()).toBeAttached()
  await page.getByTestId('kiosk-pass-type').first().click({ force: true })
  await expect(page.getByTestId('kiosk-pass-purchase')).toHaveCount(0)
  await expect(page.getByTestId('kiosk-session-use-pass')).toHaveCount(0)
  await expect(page.getByTestId('kiosk-pay-card')).toBeEnabled()
  await expect(page.getByTestId('kiosk-pay-cash')).toBeDisabled()
})

import type { Locator, Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { expectHoldsTheFocus } from './support/accessibility'
import { TOOL_PAGES } from './support/test-build'
import { DEMO_COMPANY, prepareStation, startStation, STUDIO } from './startup-station'

// The bed dashboard against the stand-in: in the app, where the start-up lands
// on it, and on its test page, which keeps a stored cart (the start-up empties one).

const OWN_SESSION = { id: 'cs-e2e', studioId: STUDIO.id, startedBy: { userId: 'a-1' } }
const STREAM = { companyId: DEMO_COMPANY.id }

const card = (page: Page, id: string) =>
  page.locator(`[data-testid="bed-card"][data-bed-id="${id}"]`)
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text })
const minute = (page: Page, m: number) =>
  page
    .getByTestId('time-selector')
    .locator(`[data-testid="time-selector-minute"][data-minutes="${m}"]`)

async function openCashierSession(standin: Standin) {
  await standin.control('POST', 'records', {
    collection: 'cashier-sessions',
    records: [OWN_SESSION],
  })
}

/** Pushes to the dashboard's own stream once it is open. */
async function pushStatus(standin: Standin, data: Record<string, unknown>) {
  await expect
    .poll(
      async () =>
        (
          (await standin.control('POST', 'events', {
            event: 'device_status',
            data: { deviceId: 'd-1', ...data },
            match: STREAM,
          })) as { sent: number }
        ).sent,
    )
    .toBeGreaterThan(0)
}

async function reserveRequests(standin: Standin, bed = 'd-1') {
  return (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === `/devices/${bed}/reserve`,
  )
}

async function startDashboard(page: Page, standin: Standin) {
  await startStation(page, standin, 'recepcio')
  await expect(page.getByTestId('bed-card')).toHaveCount(3)
}

/** The dashboard by itself, over a stored cart of the demo studio. */
async function openTestPage(page: Page, standin: Standin, stored: Record<string, unknown> = {}) {
  await prepareStation(page, standin, {
    username: 'recepcio',
    company: DEMO_COMPANY,
    studio: { ...STUDIO, passMinimumMinutes: 8 },
  })
  await page.addInitScript((stored) => {
    if (sessionStorage.getItem('e2e-cart-prepared')) return
    sessionStorage.setItem('e2e-cart-prepared', '1')
    for (const [key, value] of Object.entries(stored))
      localStorage.setItem(key, JSON.stringify(value))
  }, stored)
  await page.goto(TOOL_PAGES.machinesDashboard)
  await expect(page.getByTestId('bed-card')).toHaveCount(3)
}

const cartOf = async (page: Page) =>
  JSON.parse((await page.getByTestId('harness-cart').textContent()) ?? '[]') as Array<{
    device: string
    seconds: number
    parts: unknown[]
  }>

test.describe('live bed cards', () => {
  test('a thin event keeps the time; an event without a queue drops the waiting badge', async ({
    page,
    standin,
    useStandin,
  }) => {
    await useStandin(page)
    await startDashboard(page, standin)
    const bed = card(page, 'd-1')
    await expect(bed.getByTestId('bed-kind-label')).toHaveText('Ergoline Prestige')
    await expect(bed.getByTestId('bed-type')).toHaveText('Fekvő')
    await expect(card(page, 'd-2').getByTestId('bed-queue')).toHaveText('2')

    await pushStatus(standin, {
      status: 'browning',
      remaining: 600,
      elapsed: 0,
      queue: [{}, {}, {}],
    })
    await expect(bed).toHaveAttribute('data-status', 'browning')
    await expect(bed.getByTestId('bed-remaining')).toHaveText(/^(10:00|9:5\d)$/)
    await expect(bed.getByTestId('bed-queue')).toHaveText('3')
    await expect(bed.getByTestId('bed-emergency-stop')).toBeVisible()

    await pushStatus(standin, {
      status: 'browning',
      thin: true,
      remaining: 5,
      elapsed: 1,
      queue: [{}],
    })
    await expect(bed.getByTestId('bed-queue')).toHaveText('1')
    await expect(bed.getByTestId('bed-remaining')).toHaveText(/^(10:00|9:[45]\d)$/)

    await pushStatus(standin, { status: 'cooling', remaining: 120, elapsed: 0 })
    await expect(bed.getByTestId('bed-queue')).toHaveCount(0)
    await expect(bed.locator('[data-phase="browning"]')).toHaveAttribute('data-mark', 'done')
  })

  test('the tanning countdown runs from its event, not from when the bed grid is shown again', async ({
    page,
    standin,
    useStandin,
  }) => {
    await page.clock.install()
    await openCashierSession(standin)
    await useStandin(page)
    await startDashboard(page, standin)
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000))
    const bed = card(page, 'd-1')
    await pushStatus(standin, { status: 'browning', remaining: 360, elapsed: 0 })
    await expect(bed.getByTestId('bed-remaining')).toHaveText('6:00')
    await page.clock.runFor(10_000)
    await expect(bed.getByTestId('bed-remaining')).toHaveText('5:50')

    // A while on the product grid, then back to the beds: the bed went on tanning meanwhile.
    // (The grids change after a short blank, which the paused clock is moved past.)
    await page.getByTestId('checkout-items-add').click()
    await page.clock.runFor(300)
    await expect(page.getByTestId('product-card')).not.toHaveCount(0)
    await page.clock.runFor(67_700)
    await page.getByTestId('add-bed').click()
    await page.clock.runFor(300)
    await expect(bed.getByTestId('bed-remaining')).toHaveText('4:42')
    await page.clock.runFor(2_000)
    await expect(bed.getByTestId('bed-remaining')).toHaveText('4:40')
  })

  test('a stream ended by the platform is open again after about a second', async ({
    page,
    standin,
    useStandin,
  }) => {
    await useStandin(page)
    await startDashboard(page, standin)
    await pushStatus(standin, { status: 'ready' })
    expect(await standin.control('DELETE', 'events', { match: STREAM })).toEqual({ ended: 1 })
    await pushStatus(standin, { status: 'browning', remaining: 60, elapsed: 0 })
    await expect(card(page, 'd-1')).toHaveAttribute('data-status', 'browning')
    const opened = (await standin.requests())
      .filter((r) => r.path === '/sync/sse' && r.query.companyId === DEMO_COMPANY.id)
      .map((r) => Date.parse((r as unknown as { at: string }).at))
    expect(opened).toHaveLength(2)
    const pause = opened[1]! - opened[0]!
    // The page's own reopening, well before the stream client's default of 3 s.
    expect(pause).toBeGreaterThan(900)
  })

  test('a failed emergency stop keeps the confirmation with the reason; a later one closes it', async ({
    page,
    standin,
    useStandin,
  }) => {
    await useStandin(page)
    await startDashboard(page, standin)
    await pushStatus(standin, { status: 'preparation', remaining: 60, elapsed: 0 })
    await standin.control('POST', 'fail', {
      method: 'POST',
      path: '/devices/d-1/hard-reset',
      status: 503,
      body: { statusCode: 503, message: 'A gép nem válaszol' },
      times: 1,
    })
    await card(page, 'd-1').getByTestId('bed-emergency-stop').click()
    const dialog = page.getByTestId('delete-action-modal')
    await expect(dialog).toContainText('Gép vészleállítása')
    await expect(page.getByTestId('time-selector')).toHaveCount(0)
    await page.getByTestId('delete-action-confirm').click()
    await expect(toast(page, 'Hiba történt')).toContainText('A gép nem válaszol')
    await expect(dialog).toBeVisible()
    await page.getByTestId('delete-action-confirm').click()
    await expect(toast(page, 'Vészleállítási parancs kiadva')).toBeVisible()
    await expect(dialog).toHaveCount(0)
  })
})

test.describe('at the window size after a logout', () => {
  test.use({ viewport: { width: 1120, height: 800 } })

  test('the fiscal tile breaks its name between words and the bed cards keep their phase labels whole', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await useStandin(page)
    await startDashboard(page, standin)
    await pushStatus(standin, { status: 'preparation', remaining: 100, elapsed: 20 })
    await expect(card(page, 'd-1')).toHaveAttribute('data-status', 'preparation')
    const name = page.getByTestId('fiscal-device-name')
    await expect(name).toHaveText('Nincs pénztárgép hozzárendelve')
    // Each word's letters stand on one line.
    const brokenWords = await name.evaluate((el) => {
      const node = Array.from(el.childNodes).find((n) => (n.textContent ?? '').trim() !== '')!
      const text = node.textContent ?? ''
      return Array.from(text.matchAll(/\S+/g))
        .filter((m) => {
          const range = document.createRange()
          range.setStart(node, m.index)
          range.setEnd(node, m.index + m[0].length)
          return new Set(Array.from(range.getClientRects()).map((r) => Math.round(r.top))).size > 1
        })
        .map((m) => m[0])
    })
    expect(brokenWords).toEqual([])
    const cut = await card(page, 'd-1')
      .locator('[data-phase] span > span')
      .evaluateAll((labels) =>
        labels.filter((l) => l.scrollWidth > l.clientWidth).map((l) => l.textContent),
      )
    expect(cut).toEqual([])
  })
})

test.describe('the minute dial', () => {
  test('alone is in reach while open, and its cross gives the bed grid back', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await useStandin(page)
    await startDashboard(page, standin)
    await card(page, 'd-1').click()
    const dial = page.getByRole('dialog', { name: 'Szoláriumidő: 1. gép' })
    await expectHoldsTheFocus(page, dial, card(page, 'd-2'))
    await page.getByTestId('time-selector-close').focus()
    await page.keyboard.press('Enter')
    await expect(dial).toHaveCount(0)
    expect(await card(page, 'd-2').evaluate((el) => el.closest('[inert]') !== null)).toBe(false)
    expect(await reserveRequests(standin)).toEqual([])
  })

  test('is drawn whole from its first frame, never faded in', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await useStandin(page)
    await startDashboard(page, standin)
    // The dial's opacity and scale as they are when it enters the page.
    await page.evaluate(() => {
      const w = window as unknown as { __dialLooks: string[] }
      w.__dialLooks = []
      new MutationObserver(() => {
        const dial = document.querySelector('[data-testid="time-selector"]')
        if (dial && w.__dialLooks.length === 0) {
          const style = getComputedStyle(dial)
          w.__dialLooks.push(`${style.opacity} ${style.transform}`)
        }
      }).observe(document.body, { childList: true, subtree: true })
    })
    await card(page, 'd-1').click()
    await expect(page.getByTestId('time-selector-minute').first()).toBeVisible()
    expect(
      await page.evaluate(() => (window as unknown as { __dialLooks: string[] }).__dialLooks),
    ).toEqual(['1 none'])
  })
})

test.describe('a bed by keyboard', () => {
  /** Presses Tab until `target` has the focus, as far as a keyboard user would go. */
  async function tabTo(page: Page, target: Locator) {
    for (let press = 0; press < 80; press += 1) {
      if (await target.evaluate((el) => el === document.activeElement)) return
      await page.keyboard.press('Tab')
    }
    await expect(target).toBeFocused()
  }
  const bedButton = (page: Page, id: string) => card(page, id).getByTestId('bed-choose')

  test('Tab reaches a bed, Enter or Space opens its minutes, and closing goes back to that bed', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await useStandin(page)
    await startDashboard(page, standin)
    const cases = [
      { bed: 'd-1', place: 1, open: 'Enter', close: 'Escape' },
      { bed: 'd-2', place: 2, open: 'Space', close: 'its cross' },
    ]
    for (const { bed, place, open, close } of cases) {
      const button = bedButton(page, bed)
      await expect(button).toHaveAccessibleName(`${place}. gép`)
      await tabTo(page, button)
      await page.keyboard.press(open)
      const dial = page.getByRole('dialog', { name: `Szoláriumidő: ${place}. gép` })
      await expect(dial, `${open} opens bed ${place}`).toBeFocused()
      await expect(card(page, bed)).toHaveAttribute('data-selected', 'true')
      if (close === 'Escape') {
        await page.keyboard.press('Escape')
      } else {
        await tabTo(page, page.getByTestId('time-selector-close'))
        await page.keyboard.press('Enter')
      }
      await expect(dial, `${close} closes it`).toHaveCount(0)
      await expect(button, `after ${close} the focus is on bed ${place} again`).toBeFocused()
    }
    expect(await reserveRequests(standin)).toEqual([])
    expect(await reserveRequests(standin, 'd-2')).toEqual([])
  })

  test('the emergency stop stands beside the bed, not inside its button', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await useStandin(page)
    await startDashboard(page, standin)
    await pushStatus(standin, { status: 'browning', remaining: 600, elapsed: 0 })
    const stop = card(page, 'd-1').getByTestId('bed-emergency-stop')
    await expect(stop).toBeVisible()
    expect(await stop.evaluate((el) => el.parentElement?.closest('button') ?? null)).toBeNull()
    await tabTo(page, stop)
    await page.keyboard.press('Tab')
    await expect(bedButton(page, 'd-1')).toBeFocused()
    await page.keyboard.press('Enter')
    await expect(page.getByRole('dialog', { name: 'Szoláriumidő: 1. gép' })).toBeFocused()
  })
})

test.describe('a bed into the cart', () => {
  test('a refused reservation says so and leaves the cart as it was', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await standin.control('POST', 'fail', {
      method: 'POST',
      path: '/devices/d-1/reserve',
      status: 409,
      times: 1,
    })
    await useStandin(page)
    await openTestPage(page, standin)
    await card(page, 'd-1').click()
    await minute(page, 10).click()
    await expect(toast(page, 'A gép jelenleg nem foglalható')).toContainText(
      'Ezt a gépet időközben egy másik eszköz kiválasztotta.',
    )
    await expect(page.getByTestId('time-selector')).toHaveCount(0)
    await expect(card(page, 'd-1')).toHaveAttribute('data-reserved-elsewhere', 'true')
    await expect(card(page, 'd-1').getByTestId('bed-reserved-badge')).toBeVisible()
    expect(await cartOf(page)).toEqual([])
    expect(
      await page.evaluate(() => localStorage.getItem('kestrow_CheckoutState_sessions_s-1')),
    ).toBeNull()
  })

  test('a bed another station takes shows as reserved there and opens no dial', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await useStandin(page)
    await startDashboard(page, standin)
    // Both streams are open: the page's channel, which carries reservations, and the dashboard's.
    await expect
      .poll(async () => ((await standin.control('GET', 'events')) as { clients: number }).clients)
      .toBe(2)
    const { access_token: token } = (await standin.control('POST', 'token', {
      username: 'menedzser',
    })) as { access_token: string }
    const reserve = await fetch(`${standin.api}/devices/d-2/reserve`, {
      method: 'POST',
      headers: {
        Authorization: `Bearer ${token}`,
        'X-Device-Id': 'other-station',
        'X-Studio-Id': STUDIO.id,
      },
    })
    expect(reserve.status).toBe(201)
    await expect(card(page, 'd-2').getByTestId('bed-reserved-badge')).toBeVisible()
    await card(page, 'd-2').click()
    await expect(page.getByTestId('time-selector')).toHaveCount(0)
  })

  test('two quick choices while the reservation runs put the bed into the cart once', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await standin.control('POST', 'delay', {
      method: 'POST',
      path: '/devices/d-1/reserve',
      ms: 700,
    })
    await useStandin(page)
    await startDashboard(page, standin)
    await card(page, 'd-1').click()
    await minute(page, 10).click()
    await minute(page, 12).click()
    await expect(toast(page, 'A szoláriumozás a kosárba került')).toBeVisible()
    // The product grid follows an added bed; the column's button brings the beds back.
    await expect(page.getByTestId('product-grid')).toBeVisible()
    await page.getByTestId('add-bed').click()
    await expect(card(page, 'd-1')).toHaveAttribute('data-in-cart', 'true')
    expect(await reserveRequests(standin)).toHaveLength(1)
    const stored = await page.evaluate(() =>
      localStorage.getItem('kestrow_CheckoutState_sessions_s-1'),
    )
    expect(JSON.parse(stored!).map((s: { seconds: number }) => s.seconds)).toEqual([600])

    await card(page, 'd-1').click()
    await expect(toast(page, 'Sikertelen szolárium hozzáadás')).toBeVisible()
    await expect(page.getByTestId('time-selector')).toHaveCount(0)
  })

  test('a 600 s pass with an 8-minute minimum pays 480 s of a 6-minute session', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await useStandin(page)
    await openTestPage(page, standin, {
      'kestrow_CheckoutState_passes_s-1': [
        {
          id: 'p-1',
          currentBalance: 600,
          isUsable: true,
          passType: { id: 'pt-1', name: 'Bérlet' },
        },
      ],
    })
    await card(page, 'd-1').click()
    await minute(page, 6).click()
    await expect
      .poll(() => cartOf(page))
      .toEqual([{ device: 'd-1', seconds: 360, parts: [{ passId: 'p-1', seconds: 480 }] }])
    await card(page, 'd-2').click()
    await minute(page, 12).click()
    await expect
      .poll(async () => (await cartOf(page)).map((s) => s.parts))
      .toEqual([[{ passId: 'p-1', seconds: 480 }], []])
  })

  test('a reload keeps the cart and its bed marks, and reserves nothing again', async ({
    page,
    standin,
    useStandin,
  }) => {
    await openCashierSession(standin)
    await useStandin(page)
    await openTestPage(page, standin)
    await card(page, 'd-3').click()
    await expect(minute(page, 8)).toContainText(/1440\sFt/)
    await minute(page, 8).click()
    await expect(card(page, 'd-3')).toHaveAttribute('data-in-cart', 'true')
    await page.reload()
    await expect(page.getByTestId('bed-card')).toHaveCount(3)
    await expect(card(page, 'd-3')).toHaveAttribute('data-in-cart', 'true')
    expect(await cartOf(page)).toEqual([{ device: 'd-3', seconds: 480, parts: [] }])
    expect(await reserveRequests(standin, 'd-3')).toHaveLength(1)
  })
})

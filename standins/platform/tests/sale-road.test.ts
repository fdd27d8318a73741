// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { bearer, DEMO_BED, demoSeed, kioskPurchase, sendJson } from './demo-platform.ts'

// What follows a sale by itself, on the platform's clock: the demo's card terminal
// answering, the day's ticket numbers, and the bed running its phases.

const START = Date.UTC(2026, 5, 2, 9, 0, 0) / 1000
const TERMINAL_SECONDS = 3
const BED = DEMO_BED
const desk = (fields: Record<string, unknown> = {}) => ({
  userId: 'u-1',
  source: 'kestrow',
  paymentMode: 'card',
  posId: 'd-pos-1',
  items: [],
  sessions: [BED],
  passes: [],
  ...fields,
})
const kiosk = kioskPurchase
const KIOSK = { 'X-Device-Id': 'd-kiosk-1', 'X-Device-Type': 'kiosk' }

let platform: Platform
const call = (method: string, path: string, body?: unknown, headers = bearer(platform, 'a-1')) =>
  sendJson(platform.url('api') + path, method, body, { 'X-Studio-Id': 's-1', ...headers })
const advance = (advanceSeconds: number) => call('POST', '/__control/clock', { advanceSeconds })

async function sell(body: Record<string, unknown>) {
  const path = body.source === 'kiosk' ? '/kiosk/checkouts' : '/checkouts'
  const created = await call('POST', path, body, body.source === 'kiosk' ? KIOSK : undefined)
  expect(created.status, JSON.stringify(created.body)).toBe(201)
  return created.body as { checkout: { id: string }; payment: { id: string }; sessions: any[] }
}

const paymentOf = (id: string) => platform.store.get('checkout-payments', id)
const bed = () => platform.store.get('devices', 'd-1')

beforeAll(async () => {
  platform = await startPlatform({
    ports: { api: 0, lds: 0, stats: 0 },
    seed: demoSeed,
    now: () => START,
    autoTerminalSeconds: TERMINAL_SECONDS,
  })
})
afterAll(() => platform.stop())
beforeEach(async () => {
  platform.reset()
  const opened = await call('POST', '/cashier-sessions', {
    balances: [
      { cashRegisterId: 'd-cr-1', startBalance: 1000 },
      { cashRegisterId: 'd-cr-2', startBalance: 2000 },
    ],
    force: true,
  })
  expect(opened.status).toBe(201)
})

describe('the card terminal of the demo answers by itself', () => {
  it.each([
    ['a front-desk payment sent to a terminal', desk(), 'PAID', 'created'],
    ['a kiosk payment, which the terminal pays', kiosk(), 'PAID', 'paid'],
    [
      'a front-desk payment confirmed by hand (no terminal)',
      desk({ posId: undefined }),
      'created',
      'created',
    ],
  ])('%s', async (_case, body, status, checkoutStatus) => {
    const sale = await sell(body)
    await advance(TERMINAL_SECONDS - 1)
    expect(paymentOf(sale.payment.id).status).toBe('created')
    await advance(1)
    expect(paymentOf(sale.payment.id).status).toBe(status)
    expect(platform.store.get('checkouts', sale.checkout.id).status).toBe(checkoutStatus)
  })

  it('declines the next card when told, and approves it sent again', async () => {
    const told = await call('POST', '/__control/terminal-auto', { decline: 1 })
    expect(told.body).toEqual({ seconds: TERMINAL_SECONDS, decline: 1 })
    const sale = await sell(desk())
    await advance(TERMINAL_SECONDS)
    expect(paymentOf(sale.payment.id).status).toBe('FAILED')
    await call('POST', `/checkouts/${sale.checkout.id}/retry-card-payment`)
    await advance(TERMINAL_SECONDS)
    expect(paymentOf(sale.payment.id).status).toBe('PAID')
  })

  it.each([
    [{ seconds: -1 }, 'seconds'],
    [{ decline: 1.5 }, 'decline'],
  ])('refuses %j', async (body, word) => {
    const res = await call('POST', '/__control/terminal-auto', body)
    expect(res.status).toBe(400)
    expect(JSON.stringify(res.body)).toContain(word)
  })
})

describe('the tickets of the day', () => {
  it("numbers every bed session of the studio's day in turn, across stations and purchases", async () => {
    const first = await sell(kiosk())
    const second = await sell(desk({ sessions: [BED, { ...BED, deviceId: 'd-2' }] }))
    const third = await sell(kiosk())
    expect([first, second, third].flatMap((s) => s.sessions.map((x) => x.sequenceNumber))).toEqual([
      1, 2, 3, 4,
    ])
    // The next day starts again from 1.
    await advance(24 * 3600)
    expect((await sell(kiosk())).sessions[0].sequenceNumber).toBe(1)
  })
})

describe('a paid bed session runs the bed', () => {
  it('undresses, tans for its minutes, cools, waits to be cleaned, then takes the next', async () => {
    const first = await sell(kiosk())
    const second = await sell(kiosk())
    await advance(TERMINAL_SECONDS)
    const runs = platform.store
      .all('browning-sessions')
      .filter((s) => s.checkoutId === first.checkout.id || s.checkoutId === second.checkout.id)
    expect(runs.map((s) => [s.sequenceNumber, s.status, s.deviceId, s.seconds])).toEqual([
      [1, 'starting', 'd-1', 600],
      [2, 'created', 'd-1', 600],
    ])
    // The seed's bed: 120 s to undress, 180 s to cool.
    const phases: Array<[number, string, number, number]> = [
      [0, 'preparation', 120, 1],
      [120, 'browning', 600, 1],
      [599, 'browning', 1, 1],
      [1, 'cooling', 180, 1],
      [180, 'cleaning', 0, 1],
      [3600, 'cleaning', 0, 1],
    ]
    for (const [seconds, status, remaining, queue] of phases) {
      await advance(seconds)
      expect([bed().status, bed().remaining, (bed().queue as unknown[]).length]).toEqual([
        status,
        remaining,
        queue,
      ])
    }
    expect(runs.map((s) => s.status)).toEqual(['ended', 'created'])
    // The cleaning confirmed, the next customer undresses.
    const cleaned = await call('POST', '/devices/d-1/cleaning-reset', { elapsedSeconds: 60 })
    expect(cleaned.status).toBe(201)
    await advance(0)
    expect([bed().status, runs[1]!.status, (bed().queue as unknown[]).length]).toEqual([
      'preparation',
      'starting',
      0,
    ])
    // "Indítás" starts the tanning before the undressing time is up.
    await call('POST', '/devices/d-1/button-press')
    expect([bed().status, bed().remaining, runs[1]!.status]).toEqual(['browning', 600, 'started'])
  })

  it('sends no bed before it is paid, and announces each change on the event stream', async () => {
    const pushed: unknown[] = []
    const push = platform.push.bind(platform)
    platform.push = (event, data, match) => {
      if (event === 'device_status') pushed.push(data)
      return push(event, data, match)
    }
    try {
      const sale = await sell(desk())
      await advance(TERMINAL_SECONDS)
      expect(platform.store.all('browning-sessions').filter((s) => s.queuedAt)).toEqual([])
      const paid = await call('POST', `/checkouts/${sale.checkout.id}/pay`, {
        paymentId: sale.payment.id,
        paidAmount: 2500,
      })
      expect(paid.status, JSON.stringify(paid.body)).toBe(201)
      await advance(120)
      expect(pushed).toMatchObject([
        { deviceId: 'd-1', status: 'preparation', remaining: 120, queue: [] },
        { deviceId: 'd-1', status: 'browning', remaining: 600, elapsed: 0, sequenceNumber: 1 },
      ])
    } finally {
      platform.push = push
    }
  })
})

// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import type { CartPass, CartSession } from '@/core/stores/cart-entries'
import {
  checkoutIdOf,
  partsFromPass,
  passCover,
  passMinutePrices,
  paymentStatusOf,
  saleablePassTypes,
  soldSessionsOf,
  usablePasses,
  usageLines,
  usageSummary,
  withWaitingSeconds,
} from './kiosk-cart'
import { kioskCheckoutRequest } from './kiosk-request'
import { createPaymentPoller, POLL_MS } from './payment-poller'
import { followLapsedPayment, lapsedPayments } from './lapsed-payments'
import { ticketDevice, ticketMinutes, ticketNumber, ticketWaitMinutes } from '../success/tickets'

const NOW = Date.parse('2026-12-16T12:00:00Z')
const minutes = { type: 'minutes', name: '30 perces' }
const session = (seconds: number, id = 'd-1'): CartSession => ({
  device: { id, placeNumber: 1, minutePrice: 100 },
  seconds,
  parts: [],
})
const pass = (id: string, balance: number, extra: Partial<CartPass> = {}): CartPass => ({
  id,
  passType: minutes,
  currentBalance: balance,
  ...extra,
})

describe('how much of a session a pass covers', () => {
  it('charges the 8-minute pass minimum of a 6-minute session, and the summary shows 30 → 22 min', () => {
    const sessions = [session(360)]
    const thirty = pass('p', 1800)
    expect(passCover(sessions, 0, thirty, {})).toBe(480)
    const paid = [{ ...sessions[0]!, parts: partsFromPass(sessions, 0, thirty, {}) }]
    expect(usageSummary(paid, [thirty])).toEqual([
      { passId: 'p', name: '30 perces', before: 1800, after: 1320 },
    ])
  })

  it('lets two 10-minute sessions share a 15-minute pass: 600 s, then 300 s', () => {
    const fifteen = pass('p', 900)
    const sessions = [session(600, 'd-1'), session(600, 'd-2')]
    const first = partsFromPass(sessions, 0, fifteen, {})
    expect(first).toEqual([{ passId: 'p', seconds: 600 }])
    const after = [{ ...sessions[0]!, parts: first }, sessions[1]!]
    expect(passCover(after, 1, fifteen, {})).toBe(300)
  })

  it('leaves a session on paying now when the pass has under a minute left', () => {
    expect(partsFromPass([session(360)], 0, pass('p', 50), {})).toEqual([])
  })

  it('offers only usable minute passes, a pass bought now after the own ones', () => {
    const own = [
      pass('a', 600),
      pass('off', 600, { isUsable: false }),
      pass('old', 600, { isExpired: true }),
      pass('occ', 5, { passType: { type: 'occasion' } }),
    ]
    const bought = [pass('new', 3000, { new: true, isUsable: true })]
    expect(usablePasses(own as never, bought, NOW).map((p) => p.id)).toEqual(['a', 'new'])
  })
})

describe('pass types for sale', () => {
  it('drops occasion kinds and free types and sorts by price', () => {
    const answer = {
      items: [
        { id: 'b', type: 'minutes', price: 20000 },
        { id: 'occ', type: 'occasion', price: 9000 },
        { id: 'free', type: 'minutes', price: 0 },
        { id: 'a', type: 'money', price: 10000 },
        { id: 'unl', type: 'unlimited_occasion', price: 5000 },
      ],
    }
    expect(saleablePassTypes(answer).map((t) => t.id)).toEqual(['a', 'b'])
    expect(saleablePassTypes([])).toEqual([])
  })

  it('prices a pass minute from the price to pay, and its saving against the studio', () => {
    const type = { price: 12000, discountPrice: 9000, originalSeconds: 6000 }
    expect(passMinutePrices(type, { minuteBasePrice: 150 })).toEqual({
      minutes: 100,
      minutePrice: 90,
      saving: 60,
    })
    expect(passMinutePrices({ price: 100, originalSeconds: 30 }, {})).toEqual({
      minutes: 0,
      minutePrice: 0,
      saving: 0,
    })
  })

  it.each([
    [{}, []],
    [
      { weekendOnly: true, oncePerDayOnly: true },
      ['auto.views.kiosk.cart.kioskcartview.1063', 'auto.views.kiosk.cart.kioskcartview.1064'],
    ],
    [
      { allowFromTime: '08:00', allowToTime: '14:00' },
      ['Hétköznapon 08:00\u201314:00 között használható'],
    ],
    [{ allowFromTime: '08:00' }, ['Hétköznapon 08:00-tól használható']],
    [{ allowToTimeWeekend: '12:00' }, ['Hétvégén 12:00-ig használható']],
  ])('usage lines of %j', (type, lines) => {
    expect(usageLines(type).map((l) => ('key' in l ? l.key : l.text))).toEqual(lines)
  })
})

describe('the kiosk checkout request', () => {
  it('is the kiosk source with new passes only, barcode "0", and parts above 0', () => {
    const fresh = pass('n-1', 3000, { new: true, barcode: '', passType: { id: 'pt-1' } })
    const own = pass('p-1', 900, { barcode: '29000' })
    const request = kioskCheckoutRequest({
      user: { id: 'u-1' },
      paymentMode: 'card',
      sessions: [
        { ...session(600), parts: [{ passId: 'p-1', seconds: 600 }] },
        { ...session(300, 'd-2'), parts: [{ passId: 'n-1', seconds: 0 }] },
      ],
      passes: [own, fresh],
      passCoverageMode: 'consume_more_minutes',
      studio: {},
    })
    expect(request).toEqual({
      userId: 'u-1',
      source: 'kiosk',
      paymentMode: 'card',
      items: [],
      passes: [
        { id: 'n-1', passTypeId: 'pt-1', barcode: '0', discountPercentage: 0, discountComment: '' },
      ],
      sessions: [
        {
          deviceId: 'd-1',
          seconds: 600,
          discountPercentage: 0,
          discountComment: '',
          parts: [{ passId: 'p-1', seconds: 600 }],
        },
        { deviceId: 'd-2', seconds: 300, discountPercentage: 0, discountComment: '', parts: [] },
      ],
      passCoverageMode: 'consume_more_minutes',
    })
    expect(Object.keys(request)).toEqual([
      'userId',
      'source',
      'paymentMode',
      'items',
      'passes',
      'sessions',
      'passCoverageMode',
    ])
  })

  it('leaves the customer out for a guest', () => {
    const request = kioskCheckoutRequest({
      user: null,
      paymentMode: 'nothing',
      sessions: [],
      passes: [],
      passCoverageMode: 'pay_difference',
      studio: {},
    })
    expect('userId' in request).toBe(false)
  })
})

describe("the checkout's answers", () => {
  it.each([
    [{ checkout: { id: 'c-1' }, id: 'x' }, 'c-1'],
    [{ id: 'c-2' }, 'c-2'],
    [{ checkout: {} }, ''],
    [null, ''],
  ])('reads the id of %j', (answer, id) => {
    expect(checkoutIdOf(answer)).toBe(id)
  })

  it('finds the sold sessions in the first list present, even as browningSessions inside checkout', () => {
    expect(soldSessionsOf({ checkout: { browningSessions: [{ id: 's' }] } })).toEqual([{ id: 's' }])
    expect(
      soldSessionsOf({ sessions: [{ id: 'a' }], checkout: { sessions: [{ id: 'b' }] } }),
    ).toEqual([{ id: 'a' }])
  })

  it('adds the known waiting seconds by the bed id or the session device id', () => {
    const sold = [{ device: { id: 'd-1' } }, { deviceId: 'd-2' }, { deviceId: 'd-3' }]
    expect(withWaitingSeconds(sold, { 'd-1': 61, 'd-2': 0 })).toEqual([
      { device: { id: 'd-1' }, waitingSeconds: 61 },
      { deviceId: 'd-2', waitingSeconds: 0 },
      { deviceId: 'd-3' },
    ])
  })

  it.each([
    ['PAID', 'paid'],
    ['cancelled', 'cancelled'],
    ['FAILED', 'failed'],
    ['Created', 'created'],
    ['pending', 'other'],
  ])('reads the payment status %s as %s', (status, read) => {
    expect(paymentStatusOf({ status })).toBe(read)
  })
})

describe('tickets', () => {
  it.each([
    [{ sequenceNumber: 7 }, '#07'],
    [{ queueNumber: 123 }, '#123'],
    [{ ticketNumber: '5' }, '#05'],
    [{}, '#-'],
  ])('numbers %j as %s', (session, text) => {
    expect(ticketNumber(session)).toBe(text)
  })

  it.each([
    [{ seconds: 450 }, 8],
    [{ seconds: 420 }, 7],
    [{ durationSeconds: 600 }, 10],
    [{}, 0],
  ])('%j lasts %i minutes', (session, min) => {
    expect(ticketMinutes(session)).toBe(min)
  })

  it.each([
    [{ waitingSeconds: 61 }, 2],
    [{ waitingSeconds: 0 }, 0],
    [{}, undefined],
  ])('%j waits %s minutes', (session, min) => {
    expect(ticketWaitMinutes(session)).toBe(min)
  })

  it('names the bed by name before number', () => {
    expect(ticketDevice({ device: { name: 'Szolárium 2', placeNumber: 2 } })).toEqual({
      name: 'Szolárium 2',
    })
    expect(ticketDevice({ placeNumber: 3 })).toEqual({ number: '3' })
    expect(ticketDevice({})).toEqual({})
  })
})

describe('following a card payment', () => {
  function setup(answers: Array<() => Promise<unknown>>) {
    vi.useFakeTimers()
    const fetchPayment = vi.fn(() => answers.shift()?.() ?? Promise.resolve({ status: 'created' }))
    const onPaid = vi.fn()
    const onCancelled = vi.fn()
    const onRunning = vi.fn()
    const poller = createPaymentPoller({ fetchPayment, onPaid, onCancelled, onRunning })
    return { poller, fetchPayment, onPaid, onCancelled, onRunning }
  }

  it('asks at once and every 1500 ms, never while a request is open, and acts on paid once', async () => {
    let release: (v: unknown) => void = () => undefined
    const slow = () => new Promise((r) => (release = r))
    const { poller, fetchPayment, onPaid, onRunning } = setup([
      () => Promise.resolve({ status: 'created' }),
      slow,
      () => Promise.resolve({ status: 'PAID' }),
      () => Promise.resolve({ status: 'paid' }),
    ])
    poller.start('c-1')
    expect(fetchPayment).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(POLL_MS)
    expect(fetchPayment).toHaveBeenCalledTimes(2)
    await vi.advanceTimersByTimeAsync(POLL_MS * 3)
    expect(fetchPayment).toHaveBeenCalledTimes(2) // the slow one is still open
    release({ status: 'created' })
    await vi.advanceTimersByTimeAsync(POLL_MS)
    expect(fetchPayment).toHaveBeenCalledTimes(3)
    expect(onPaid).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(POLL_MS * 3)
    expect(fetchPayment).toHaveBeenCalledTimes(3)
    expect(onPaid).toHaveBeenCalledTimes(1)
    expect(onRunning.mock.calls).toEqual([
      [true, false],
      [false, true],
    ])
    vi.useRealTimers()
  })

  it.each(['cancelled', 'failed'])(
    'stops on %s, goes on after a failed request, and drops an answer that comes after a stop',
    async (ending) => {
      const { poller, fetchPayment, onCancelled, onPaid } = setup([
        () => Promise.reject(new Error('offline')),
        () => Promise.resolve({ status: ending }),
      ])
      poller.start('c-1')
      await vi.advanceTimersByTimeAsync(POLL_MS)
      expect(onCancelled).toHaveBeenCalledTimes(1)
      expect(poller.running).toBe(false)

      let release: (v: unknown) => void = () => undefined
      fetchPayment.mockImplementationOnce(() => new Promise((r) => (release = r)))
      poller.start('c-2')
      poller.stop()
      release({ status: 'paid' })
      await vi.advanceTimersByTimeAsync(POLL_MS * 2)
      expect(onPaid).not.toHaveBeenCalled()
      vi.useRealTimers()
    },
  )
})

describe('a card payment whose hold lapsed', () => {
  it.each([
    ['paid', 1],
    ['cancelled', 0],
    ['failed', 0],
  ])(
    'is followed on until the terminal settles it (%s), and only once per checkout',
    async (ending, paid) => {
      vi.useFakeTimers()
      const answers = ['created', 'created', ending]
      const fetchPayment = vi.fn(() => Promise.resolve({ status: answers.shift() ?? 'created' }))
      const onPaid = vi.fn()
      followLapsedPayment('c-9', onPaid, { fetchPayment })
      followLapsedPayment('c-9', onPaid, { fetchPayment })
      expect(fetchPayment).toHaveBeenCalledTimes(1)
      await vi.advanceTimersByTimeAsync(POLL_MS)
      expect(lapsedPayments()).toEqual(['c-9'])
      await vi.advanceTimersByTimeAsync(POLL_MS)
      expect(onPaid).toHaveBeenCalledTimes(paid)
      expect(lapsedPayments()).toEqual([])
      await vi.advanceTimersByTimeAsync(POLL_MS * 3)
      expect(fetchPayment).toHaveBeenCalledTimes(3)
      vi.useRealTimers()
    },
  )
})

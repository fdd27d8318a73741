import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { resetToasts, useToast } from '@/core/components/use-toast'
import { CHECKOUT_KEY_PREFIX, useCheckoutState } from './checkout-state'
import {
  effectiveDiscount,
  newCartPass,
  normalizedPassParts,
  parseDeviceReservation,
  passAvailableSeconds,
  passChargeSeconds,
  payNewSessionFromPass,
  releaseKioskReservedDevices,
  releaseReservedDevices,
  reserveDevice,
  reserveKioskDevice,
  setPassPart,
  setSessionPassPart,
  notifyCartAdded,
  unreserveDevice,
  unreserveKioskDevice,
  type CartPass,
  type CartSession,
} from './cart-entries'

const session = (seconds: number, parts: CartSession['parts'] = []): CartSession => ({
  device: { id: 'd-1' },
  seconds,
  parts,
})
const pass = (id: string, balanceMinutes: number, fields: Partial<CartPass> = {}): CartPass => ({
  id,
  currentBalance: balanceMinutes * 60,
  isUsable: true,
  passType: { id: `pt-${id}`, type: 'minutes' },
  ...fields,
})
const NO_MINIMUM = {}

describe('pass coverage', () => {
  it.each([
    ['a short session is charged the default 8 minutes', 300, NO_MINIMUM, 480],
    ['the studio minimum counts when longer', 360, { passMinimumMinutes: 10 }, 600],
    ['a longer session is charged as chosen', 720, NO_MINIMUM, 720],
    ['halves round upwards', 600.5, NO_MINIMUM, 601],
  ])('%s', (_n, seconds, studio, charged) => {
    expect(passChargeSeconds({ seconds }, studio)).toBe(charged)
  })

  it.each([
    [
      'parts of one pass are merged before capping',
      session(720, [
        { passId: 'a', seconds: 300 },
        { passId: 'a', seconds: 300 },
      ]),
      [{ passId: 'a', seconds: 600 }],
    ],
    [
      'parts beyond the charge are dropped, in first-seen order',
      session(480, [
        { passId: 'a', seconds: 400 },
        { passId: 'b', seconds: 200 },
        { passId: 'c', seconds: 60 },
      ]),
      [
        { passId: 'a', seconds: 400 },
        { passId: 'b', seconds: 80 },
      ],
    ],
    [
      'zero, negative and non-number parts are never sent',
      session(600, [
        { passId: 'a', seconds: 0 },
        { passId: 'b', seconds: -60 },
        { passId: 'c', seconds: Number.NaN },
        { passId: 'd', seconds: 'x' as unknown as number },
      ]),
      [],
    ],
  ])('%s', (_n, s, expected) => {
    expect(normalizedPassParts(s, NO_MINIMUM)).toEqual(expected)
  })

  it('12 minutes with a 5-minute pass before a 100-minute one: the larger pays, then the two split', () => {
    const a = pass('a', 5)
    const b = pass('b', 100)
    const s = session(720)
    const sessions = [s]
    expect(passAvailableSeconds(s, a, NO_MINIMUM, sessions)).toBe(300)
    const cart = fakeCart([s], [a, b])
    payNewSessionFromPass(cart, 0, NO_MINIMUM)
    expect(cart.sessions[0]!.parts).toEqual([{ passId: 'b', seconds: 720 }])

    setSessionPassPart(cart, 0, b, 7, NO_MINIMUM)
    const split = cart.sessions[0] as CartSession
    expect(passAvailableSeconds(split, a, NO_MINIMUM, cart.sessions as CartSession[])).toBe(300)
    setSessionPassPart(cart, 0, a, 5, NO_MINIMUM)
    expect(normalizedPassParts(cart.sessions[0] as CartSession, NO_MINIMUM)).toEqual([
      { passId: 'b', seconds: 420 },
      { passId: 'a', seconds: 300 },
    ])
  })

  it.each([
    ['an 8-minute charge on a 50-minute pass', 300, 50, [], 480],
    [
      'another session already takes 10 of 15 minutes',
      600,
      15,
      [session(600, [{ passId: 'p', seconds: 600 }])],
      300,
    ],
    [
      'other sessions use more than the balance',
      600,
      5,
      [session(900, [{ passId: 'p', seconds: 900 }])],
      0,
    ],
  ])('available: %s', (_n, seconds, balance, others, expected) => {
    const s = session(seconds)
    expect(passAvailableSeconds(s, pass('p', balance), NO_MINIMUM, [...others, s])).toBe(expected)
  })

  it.each([
    ['an occasion pass', pass('p', 60, { passType: { type: 'occasion' } })],
    ['an unlimited occasion pass', pass('p', 60, { passType: { type: 'unlimited_occasion' } })],
    ['a pass that is not usable', pass('p', 60, { isUsable: false })],
  ])('%s never gets a part', (_n, p) => {
    const s = session(600)
    setPassPart(s, p, 10, NO_MINIMUM, [s])
    expect(s.parts).toEqual([])
  })

  it('a part is capped at what the pass has, keeps fractions, and a part above 0 drops the discount', () => {
    const s: CartSession = { ...session(600), discountPercentage: 20, discountComment: 'törzs' }
    setPassPart(s, pass('p', 100), 0, NO_MINIMUM, [s])
    expect(s).toMatchObject({ parts: [{ passId: 'p', seconds: 0 }], discountPercentage: 20 })
    setPassPart(s, pass('p', 100), 2.5, NO_MINIMUM, [s])
    expect(s).toMatchObject({ parts: [{ passId: 'p', seconds: 150 }], discountPercentage: 0 })
    setPassPart(s, pass('p', 3), 'sok', NO_MINIMUM, [s])
    expect(s.parts).toEqual([{ passId: 'p', seconds: 0 }])
    setPassPart(s, pass('p', 3), 99, NO_MINIMUM, [s])
    expect(s.parts).toEqual([{ passId: 'p', seconds: 180 }])
    expect(s.discountComment).toBe('')
  })

  it('a 600 s pass with an 8-minute minimum pays 480 s of a 6-minute session, and none of 12 minutes', () => {
    const studio = { passMinimumMinutes: 8 }
    const six = fakeCart([session(360)], [pass('p', 10)])
    payNewSessionFromPass(six, 0, studio)
    expect(six.sessions[0]!.parts).toEqual([{ passId: 'p', seconds: 480 }])
    const twelve = fakeCart([session(720)], [pass('p', 10)])
    payNewSessionFromPass(twelve, 0, studio)
    expect(twelve.sessions[0]!.parts).toEqual([])
  })
})

describe('effective discount', () => {
  it.each([
    ['a reason makes it count', 15, 'hűség', { discountPercentage: 15, discountComment: 'hűség' }],
    ['a blank reason makes it none', 15, '  ', { discountPercentage: 0, discountComment: '' }],
    ['no discount keeps no reason', 0, 'x', { discountPercentage: 0, discountComment: '' }],
  ])('%s', (_n, percentage, comment, expected) => {
    expect(effectiveDiscount({ discountPercentage: percentage, discountComment: comment })).toEqual(
      expected,
    )
  })
})

describe('parseDeviceReservation', () => {
  const record = { deviceId: 'st-1', tanningBedDeviceId: 'd-1', reserved: true }
  const parsed = { deviceId: 'st-1', tanningBedDeviceId: 'd-1', reserved: true }
  it.each([
    ['the record itself', record, parsed],
    ['JSON text', JSON.stringify(record), parsed],
    ['payload text holding data', { payload: JSON.stringify({ data: record }) }, parsed],
    ['three wrappers', { detail: { payload: { data: record } } }, parsed],
    [
      'four wrappers are too deep',
      { a: 1, payload: { payload: { payload: { data: record } } } },
      undefined,
    ],
    [
      'a number id as text, a missing station',
      { tanningBedDeviceId: 7, reserved: false },
      { deviceId: '', tanningBedDeviceId: '7', reserved: false },
    ],
    ['text that is not JSON', 'reserved', undefined],
    ['a record without reserved', { tanningBedDeviceId: 'd-1' }, undefined],
  ])('%s', (_n, payload, expected) => {
    expect(parseDeviceReservation(payload)).toEqual(expected)
  })
})

function fakeCart(sessions: CartSession[], passes: CartPass[]) {
  const cart = {
    sessions,
    passes,
    updateSessionAtIndex: (index: number, s: CartSession) => {
      cart.sessions = cart.sessions.map((x, i) => (i === index ? s : x))
    },
    updatePass: vi.fn(),
  }
  return cart
}

function fakeFetch(status = 201) {
  const calls: string[] = []
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string | URL | Request, init?: RequestInit) => {
      calls.push(`${init?.method ?? 'GET'} ${new URL(String(url)).pathname}`)
      return new Response('{}', { status, headers: { 'Content-Type': 'application/json' } })
    }),
  )
  return calls
}

describe('bed reservations', () => {
  beforeEach(() => {
    localStorage.clear()
    localStorage.setItem('kestrow_AppState', JSON.stringify({ id: 's-1' }))
    setActivePinia(createPinia())
  })
  afterEach(() => vi.unstubAllGlobals())

  it.each([
    [reserveDevice, 'POST /devices/d%2F1/reserve'],
    [unreserveDevice, 'POST /devices/d%2F1/unreserve'],
    [reserveKioskDevice, 'POST /kiosk/devices/d%2F1/reserve'],
    [unreserveKioskDevice, 'POST /kiosk/devices/d%2F1/unreserve'],
  ])('%o sends one request; an empty id sends none', async (operation, sent) => {
    const calls = fakeFetch()
    await operation('d/1')
    await operation('')
    await operation(undefined)
    expect(calls).toEqual([sent])
  })

  it('a refused reservation reaches the caller', async () => {
    fakeFetch(409)
    await expect(reserveDevice('d-1')).rejects.toMatchObject({ status: 409 })
  })

  it.each([
    [releaseReservedDevices, '/devices'],
    [releaseKioskReservedDevices, '/kiosk/devices'],
  ])(
    'two sessions on one bed release it once, sessions without a bed none',
    async (release, base) => {
      const calls = fakeFetch(500)
      await release([session(60), session(120), { device: {} }, { device: { id: 'd-2' } }])
      expect(calls.sort()).toEqual([`POST ${base}/d-1/unreserve`, `POST ${base}/d-2/unreserve`])
    },
  )
})

describe('cart entries written when edited', () => {
  beforeEach(() => {
    localStorage.clear()
    localStorage.setItem('kestrow_AppState', JSON.stringify({ id: 's-1' }))
    setActivePinia(createPinia())
  })

  it('a pass part set on a session is in storage at once', () => {
    const cart = useCheckoutState()
    const p = pass('p', 100)
    cart.addPass(p)
    cart.addSession(session(600))
    setSessionPassPart(cart, 0, p, 10, NO_MINIMUM)
    const stored = JSON.parse(localStorage.getItem(`${CHECKOUT_KEY_PREFIX.sessions}_s-1`)!)
    expect(stored[0].parts).toEqual([{ passId: 'p', seconds: 600 }])
  })

  it('a new pass has a version 4 id, the type balance and the customer', () => {
    const made = newCartPass({ id: 'pt-1', originalSeconds: 6000 }, 'u-1')
    expect(made).toMatchObject({
      barcode: '',
      currentBalance: 6000,
      discountPercentage: 0,
      discountComment: '',
      new: true,
      isUsable: true,
      userId: 'u-1',
    })
    expect(made.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
    expect('userId' in newCartPass({}, null)).toBe(false)
  })
})

describe('notifyCartAdded', () => {
  beforeEach(() => resetToasts())

  it('shows a green notice at the bottom centre for 3 s', () => {
    notifyCartAdded('session')
    expect(useToast().toasts.value[0]).toMatchObject({
      title: 'A szoláriumozás a kosárba került',
      position: 'bottom-center',
      duration: 3000,
      class: expect.stringContaining('bg-green'),
    })
  })
})

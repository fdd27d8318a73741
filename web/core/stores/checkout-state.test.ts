import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from './app-state'
import { CHECKOUT_KEY_PREFIX, useCheckoutState, type SessionEntry } from './checkout-state'
import { checkoutBelongsToOwnSession } from './cashier-ownership'
import { useKioskState } from './kiosk-state'

const key = (field: keyof typeof CHECKOUT_KEY_PREFIX, studio = 's-1') =>
  `${CHECKOUT_KEY_PREFIX[field]}_${studio}`

function page(stored: Record<string, string> = {}, studio: unknown = { id: 's-1' }) {
  localStorage.clear()
  if (studio !== null) localStorage.setItem('kestrow_AppState', JSON.stringify(studio))
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v)
  setActivePinia(createPinia())
  return { app: useAppState(), cart: useCheckoutState() }
}

function fakeFetch(status = 201) {
  const calls: Array<{ url: string; method: string }> = []
  const fn = vi.fn(async (url: string | URL | Request, init?: RequestInit) => {
    calls.push({ url: String(url), method: init?.method ?? 'GET' })
    return new Response('{}', { status, headers: { 'Content-Type': 'application/json' } })
  })
  vi.stubGlobal('fetch', fn)
  return calls
}

const session = (deviceId: unknown): SessionEntry => ({ device: { id: deviceId as string } })

describe('CheckoutState loading', () => {
  beforeEach(() => vi.unstubAllGlobals())

  it.each([
    ['sessions as a record is dropped', 'sessions', '{"a":1}', []],
    ['sessions that do not parse are dropped', 'sessions', '[{', []],
    ['passes must be a list', 'passes', '"x"', []],
    ['cart must be a list', 'cart', '5', []],
    ['user as a list is dropped', 'user', '[]', null],
  ] as const)('%s', (_n, field, text, expected) => {
    const { cart } = page({ [key(field)]: text })
    expect(cart[field]).toEqual(expected)
    expect(localStorage.getItem(key(field))).toBeNull()
  })

  it.each([
    ['user "null" is no customer', 'user', 'null', null],
    ['user record', 'user', '{"id":"u-1"}', { id: 'u-1' }],
    ['sessions list, entries unexamined', 'sessions', '[1,{"x":2}]', [1, { x: 2 }]],
    [
      'cart list',
      'cart',
      '[{"product":{"id":"p"},"quantity":2}]',
      [{ product: { id: 'p' }, quantity: 2 }],
    ],
  ] as const)('%s', (_n, field, text, expected) => {
    const { cart } = page({ [key(field)]: text })
    expect(cart[field]).toEqual(expected)
    expect(localStorage.getItem(key(field))).toBe(text)
  })

  it('takes the previous checkout id as stored', () => {
    const { cart } = page({ [key('prevCheckoutId')]: 'co-9' })
    expect(cart.prevCheckoutId).toBe('co-9')
  })

  it('uses the "_undefined" suffix when no studio is active', () => {
    const { cart } = page({}, null)
    cart.addCartItem({ product: { id: 'p' }, quantity: 1 })
    expect(localStorage.getItem(`${CHECKOUT_KEY_PREFIX.cart}_undefined`)).toContain('"quantity":1')
  })
})

describe('CheckoutState mutations', () => {
  it('writes each persisted field whole under the active studio', () => {
    const { cart } = page()
    cart.setUser({ id: 'u-1' })
    cart.addSession(session('d-1'))
    cart.addPass({ id: 'p-1', currentBalance: 10 })
    cart.updatePass('p-1', { currentBalance: 5 })
    cart.addCartItem({ product: { id: 'x' }, quantity: 1 })
    expect(JSON.parse(localStorage.getItem(key('user'))!)).toEqual({ id: 'u-1' })
    expect(JSON.parse(localStorage.getItem(key('sessions'))!)).toEqual([session('d-1')])
    expect(JSON.parse(localStorage.getItem(key('passes'))!)).toEqual([
      { id: 'p-1', currentBalance: 5 },
    ])
    cart.updateSessionAtIndex(0, session('d-2'))
    expect(JSON.parse(localStorage.getItem(key('sessions'))!)).toEqual([session('d-2')])
    cart.removeSession(0)
    cart.removePass(0)
    expect(localStorage.getItem(key('sessions'))).toBe('[]')
    expect(localStorage.getItem(key('passes'))).toBe('[]')
  })

  it('prevCheckoutId survives a reload; clearing leaves no key', () => {
    const { cart } = page()
    cart.setPrevCheckoutId('co-1')
    setActivePinia(createPinia())
    expect(useCheckoutState().prevCheckoutId).toBe('co-1')
    useCheckoutState().clearPrevCheckoutId()
    expect(localStorage.getItem(key('prevCheckoutId'))).toBeNull()
  })

  it('started and hasEntries: a customer alone has started but has no entries', () => {
    const { cart } = page()
    expect([cart.started, cart.hasEntries]).toEqual([false, false])
    cart.setUser({ id: 'u' })
    expect([cart.started, cart.hasEntries]).toEqual([true, false])
    cart.addCartItem({ product: { id: 'x' }, quantity: 1 })
    expect([cart.started, cart.hasEntries]).toEqual([true, true])
  })

  it('device waiting times replace the map and are not stored', () => {
    const { cart } = page()
    const before = cart.deviceWaitingTimes
    cart.setDeviceWaitingTime('d-1', 30)
    expect(cart.deviceWaitingTimes).toEqual({ 'd-1': 30 })
    expect(cart.deviceWaitingTimes).not.toBe(before)
    cart.clearDeviceWaitingTimes()
    expect(cart.deviceWaitingTimes).toEqual({})
    expect(localStorage.length).toBe(1) // only the active studio of AppState
  })
})

describe('resetCheckoutState', () => {
  beforeEach(() => vi.unstubAllGlobals())

  it('releases each bed once, skips sessions without a device id, then empties the cart', async () => {
    const calls = fakeFetch()
    const { cart } = page()
    cart.setUser({ id: 'u' })
    for (const s of [
      session('d-1'),
      session('d-1'),
      session(undefined),
      session(''),
      session('d-2'),
    ]) {
      cart.addSession(s)
    }
    await cart.resetCheckoutState({ waitForReleases: true })
    expect(calls.map((c) => `${c.method} ${new URL(c.url).pathname}`).sort()).toEqual([
      'POST /devices/d-1/unreserve',
      'POST /devices/d-2/unreserve',
    ])
    expect(cart.user).toBeNull()
    expect(cart.sessions).toEqual([])
    expect(localStorage.getItem(key('sessions'))).toBe('[]')
  })

  it('kiosk releases go through the kiosk path and failures are ignored', async () => {
    const calls = fakeFetch(500)
    const { cart } = page()
    cart.addSession(session('d-7'))
    await expect(
      cart.resetCheckoutState({ kiosk: true, waitForReleases: true }),
    ).resolves.toBeUndefined()
    expect(new URL(calls[0]!.url).pathname).toBe('/kiosk/devices/d-7/unreserve')
    expect(cart.sessions).toEqual([])
  })

  it('the kiosk form also forgets the waiting times, the last checkout and the kiosk customer', async () => {
    fakeFetch()
    const { cart } = page()
    const kiosk = useKioskState()
    kiosk.setUser({ id: 'u-1' })
    cart.setUser({ id: 'u-1' })
    cart.setPrevCheckoutId('co-1')
    cart.setDeviceWaitingTime('d-1', 30)
    cart.addPass({ id: 'p-1' })
    await cart.resetCheckoutState({ kiosk: true })
    expect([kiosk.user, cart.user, cart.prevCheckoutId, cart.passes]).toEqual([null, null, '', []])
    expect(cart.deviceWaitingTimes).toEqual({})
    expect(localStorage.getItem(key('prevCheckoutId'))).toBeNull()
    expect(localStorage.getItem('kestrow_KioskState_user_s-1')).toBeNull()
  })

  it('the staff form keeps the last checkout and the kiosk customer', async () => {
    fakeFetch()
    const { cart } = page()
    useKioskState().setUser({ id: 'u-1' })
    cart.setPrevCheckoutId('co-1')
    await cart.resetCheckoutState()
    expect([cart.prevCheckoutId, useKioskState().user]).toEqual(['co-1', { id: 'u-1' }])
  })

  it('clears at once when not asked to wait', async () => {
    let finish: () => void = () => {}
    vi.stubGlobal(
      'fetch',
      vi.fn(() => new Promise<Response>((resolve) => (finish = () => resolve(new Response('{}'))))),
    )
    const { cart } = page()
    cart.addSession(session('d-1'))
    const done = cart.resetCheckoutState()
    expect(cart.sessions).toEqual([])
    finish()
    await done
  })

  it('a studio switch writes the emptied cart under the new studio and keeps the old one', async () => {
    fakeFetch()
    const { app, cart } = page()
    cart.addCartItem({ product: { id: 'x' }, quantity: 3 })
    app.setStudio({ id: 's-2' })
    await cart.resetCheckoutState({ waitForReleases: true })
    expect(localStorage.getItem(key('cart', 's-2'))).toBe('[]')
    expect(localStorage.getItem(key('cart', 's-1'))).toContain('"quantity":3')
  })
})

describe('checkoutBelongsToOwnSession', () => {
  const own = { id: 'cs-1', startedBy: { userId: 'u-1' } }
  it.each([
    ['purchase of the own session', { cashierSession: { id: 'cs-1' } }, own, 'u-1', true],
    ['purchase of another session', { cashierSession: { id: 'cs-2' } }, own, 'u-1', false],
    ['purchase without a session', {}, own, 'u-1', false],
    ['session of another user', { cashierSession: { id: 'cs-1' } }, own, 'u-2', false],
  ] as const)('%s', (_n, checkout, s, user, expected) => {
    expect(checkoutBelongsToOwnSession(checkout, s, user)).toBe(expected)
  })
})

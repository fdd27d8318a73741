// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  applyStatusUpdates,
  fetchedWaitingSeconds,
  latestLampReplacement,
  remainingWaitSeconds,
  bedTap,
  waitingBannerMinutes,
  type KioskBed,
} from './kiosk-beds'
import { activePasses, expiredPasses, isPassExpired } from '../lib/kiosk-passes'

const NOW = Date.parse('2026-12-16T12:00:00Z')

describe('the waiting time of a bed card', () => {
  it.each([
    ['125 s fetched 30 s ago on a browning bed', 'browning', 125, NOW - 30_000, 95],
    ['the same bed once ready', 'ready', 125, NOW - 30_000, undefined],
    ['a fetch 30.9 s ago counts whole seconds', 'browning', 125, NOW - 30_900, 95],
    ['a wait long over stays at 0', 'cooling', 20, NOW - 60_000, 0],
    ['without a fetch time nothing is subtracted', 'browning', 40, undefined, 40],
  ])('%s', (_case, status, waitingSeconds, fetchedAt, expected) => {
    const bed: KioskBed = { id: 'd-1', status, waitingSeconds }
    expect(remainingWaitSeconds(bed, {}, fetchedAt, NOW)).toBe(expected)
  })

  it("falls back to the cart store's value, and has none without a number", () => {
    expect(
      remainingWaitSeconds({ id: 'd-1', status: 'browning' }, { 'd-1': 70 }, undefined, NOW),
    ).toBe(70)
    expect(
      remainingWaitSeconds({ id: 'd-2', status: 'browning' }, { 'd-1': 70 }, undefined, NOW),
    ).toBe(undefined)
  })

  it.each([
    [{ waitingSeconds: 125 }, 125],
    [{}, 0],
    [{ waitingSeconds: -5 }, 0],
    [{ waitingSeconds: 'x' }, undefined],
    [null, 0],
  ])('reads the answer %j as %s', (answer, expected) => {
    expect(fetchedWaitingSeconds(answer)).toBe(expected)
  })

  it.each([
    [121, 3],
    [120, 2],
    [1, 1],
    [0, 0],
  ])('%i s show a banner of %i minutes', (seconds, minutes) => {
    expect(waitingBannerMinutes(seconds)).toBe(minutes)
  })
})

describe('status events', () => {
  const beds = (): KioskBed[] => [
    { id: 'd-1', placeNumber: 1, status: 'ready' },
    { id: 'd-2', placeNumber: 2, status: 'ready' },
  ]
  it.each([
    ['a single item by id', { deviceId: 'd-2', status: 'cooling' }, ['ready', 'cooling']],
    ['a place number only', { placeNumber: 1, status: 'browning' }, ['browning', 'ready']],
    ['a place number as text', { placeNumber: '2', status: 'error' }, ['ready', 'error']],
    [
      'a payload inside a list',
      [{ payload: { machineId: 'd-1', status: 'paused' } }],
      ['paused', 'ready'],
    ],
    ['events of an object', { events: [{ id: 'd-2', status: 'offline' }] }, ['ready', 'offline']],
    ['an item without a status', { deviceId: 'd-1' }, ['ready', 'ready']],
    ['an item without id or number', { status: 'error' }, ['ready', 'ready']],
    ['an unknown bed', { deviceId: 'd-9', status: 'error' }, ['ready', 'ready']],
    ['an empty event', '', ['ready', 'ready']],
  ])('%s', (_case, detail, statuses) => {
    const list = beds()
    applyStatusUpdates(list, detail)
    expect(list.map((b) => b.status)).toEqual(statuses)
  })
})

describe('a tap on a bed card', () => {
  const session = { device: { id: 'd-1' }, seconds: 360 }
  it.each([
    ['a ready bed', { id: 'd-2', status: 'ready' }, [], 'select'],
    ['an offline bed', { id: 'd-2', status: 'offline' }, [], 'select'],
    ['a disabled bed', { id: 'd-2', status: 'disabled' }, [], 'ignore'],
    ['a bed being cleaned', { id: 'd-2', status: 'cleaning' }, [], 'cleaningReset'],
    ['a bed in the cart', { id: 'd-1', status: 'ready', reserved: true }, [session], 'ignore'],
    [
      'a bed another station holds',
      { id: 'd-2', status: 'ready', reserved: true },
      [session],
      'ignore',
    ],
    [
      'a bed being cleaned that another station holds',
      { id: 'd-2', status: 'cleaning', reserved: true },
      [session],
      'ignore',
    ],
  ])('%s: %s', (_case, bed, sessions, action) => {
    expect(bedTap(bed as KioskBed, sessions)).toBe(action)
  })
})

describe('the latest lamp replacement', () => {
  it('takes the most recent valid date and ignores the rest', () => {
    const beds: KioskBed[] = [
      { id: 'a', lampResetDate: '2026-01-10' },
      { id: 'b', lampResetDate: 'soon' },
      { id: 'c', lampResetDate: '2026-03-14' },
      { id: 'd' },
    ]
    expect(latestLampReplacement(beds)?.bed.id).toBe('c')
    expect(latestLampReplacement([{ id: 'x', lampResetDate: null }])).toBeUndefined()
  })
})

describe('the customer passes the kiosk lists', () => {
  const minutes = { type: 'minutes' }
  const passes = [
    { id: 'a', passType: minutes },
    { id: 'b', passType: minutes, isExpired: true },
    { id: 'c', passType: minutes, expiresAt: '2026-12-01T00:00:00Z' },
    { id: 'd', passType: minutes, expiresAt: 'never' },
    { id: 'e', passType: { type: 'occasion' } },
    { id: 'f', passType: { type: 'unlimited_occasion' }, isExpired: true },
  ]
  it('lists the unexpired minute passes as active and every expired one apart', () => {
    expect(activePasses(passes, NOW).map((p) => p.id)).toEqual(['a', 'd'])
    expect(expiredPasses(passes, NOW).map((p) => p.id)).toEqual(['b', 'c', 'f'])
  })
  it('counts a pass without either field as not expired', () => {
    expect(isPassExpired({ id: 'x' }, NOW)).toBe(false)
  })
})

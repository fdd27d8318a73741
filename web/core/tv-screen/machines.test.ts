// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import {
  applyUpdate,
  buildPhases,
  clockDate,
  collectUpdates,
  isOpenAt,
  latestLampDate,
  placeNumberOf,
  sequenceNumberOf,
  sequenceText,
  tick,
  timeShare,
  toMachine,
  tvStatus,
  waitingTime,
  timelineFill,
  intensityLevel,
  dayHours,
  type Machine,
} from './machines'

describe('machine cards from device records', () => {
  it.each([
    [{ placeNumber: '', name: 'Szolárium 12' }, '12'],
    [{ name: '3f2504e0-4f89-41d3-9a0c-0305e82c3301' }, '?'],
    [{ number: 'A', position: 'hely-07b', name: 'x9' }, '07'],
    [{ displayNumber: 5 }, '5'],
    [{}, '?'],
  ])('place number of %j is %s', (record, expected) => {
    expect(placeNumberOf(record)).toBe(expected)
  })

  it.each([
    ['READY', 'free'],
    ['available', 'free'],
    ['Browning', 'occupied'],
    ['paused', 'occupied'],
    ['out_of_service', 'maintenance'],
    ['offline', 'offline'],
  ])('device status %s shows as %s', (status, expected) => {
    expect(tvStatus(status)).toBe(expected)
  })

  it('fills the defaults of a bare record and keeps its other fields', () => {
    const m = toMachine({ deviceId: 'd9', name: 'Álló gép 4', intensity: 'x', extra: 1 })
    expect(m).toMatchObject({
      id: 'd9',
      placeNumber: '4',
      type: 'Álló gép 4',
      status: 'maintenance',
      deviceStatus: '',
      isStanding: false,
      intensity: 3,
      remaining: 0,
      elapsed: 0,
      extra: 1,
      phases: [],
    })
    expect(toMachine({ id: 1, type: 'STANDING', status: 'ready' }).isStanding).toBe(true)
    expect(toMachine({ device: { id: 2, status: 'READY', name: 'Gép 2' } })).toMatchObject({
      id: 2,
      placeNumber: '2',
      status: 'free',
    })
  })

  it('builds phases by status; paused names the browning phase "Szünet"', () => {
    const paused = buildPhases('paused', 125, { browning: 900 })
    expect(paused.map((p) => [p.name, p.icon, p.duration, p.time, p.active])).toEqual([
      ['Vetkőzés', 'fa-tshirt', '5:00', '5:00', false],
      ['Szünet', 'fa-pause-circle', '15:00', '2:05', true],
      ['Hűtés', 'fa-snowflake', '3:00', '3:00', false],
      ['Takarítás', 'fa-broom', '5:00', '5:00', false],
    ])
    expect(buildPhases('ready', 0).every((p) => !p.active)).toBe(true)
    expect(buildPhases('cooling', 61)[2]).toMatchObject({ active: true, time: '1:01' })
    expect(buildPhases('error', 10)).toEqual([])
    expect(buildPhases('browning', 7200)[1]!.time).toBe('120:00')
  })

  it('finds the session sequence number through the record, its device, sessions and queue', () => {
    expect(sequenceNumberOf({ queueNumber: ' 7 ' })).toBe('7')
    expect(sequenceNumberOf({ device: { ticketNumber: 'B3' } })).toBe('B3')
    expect(sequenceNumberOf({ activeSession: { sequenceNumber: 11 } })).toBe('11')
    expect(sequenceNumberOf({ device: { currentSession: { queueNumber: 4 } } })).toBe('4')
    expect(sequenceNumberOf({ queue: [{ browningSession: { ticketNumber: 9 } }] })).toBe('9')
    expect(sequenceNumberOf({ queue: [{ sequenceNumber: 2 }] })).toBe('2')
    expect(sequenceNumberOf({ sequenceNumber: '' })).toBeUndefined()
    expect(sequenceText('7')).toBe('07')
    expect(sequenceText('A1')).toBe('A1')
  })
})

function machine(over: Record<string, unknown>): Machine {
  return toMachine({ id: 'm1', placeNumber: '1', status: 'ready', ...over })
}

describe('countdown and stream updates', () => {
  it('counts running sessions down, never paused ones or below zero', () => {
    const list = [
      machine({ id: 'a', status: 'browning', remaining: 2, lastSeconds: 720 }),
      machine({ id: 'b', status: 'paused', remaining: 30 }),
      machine({ id: 'c', status: 'cleaning', remaining: 0 }),
    ]
    const once = tick(list)
    expect(once[0]).toMatchObject({ remaining: 1 })
    expect(once[0]!.phases[1]).toMatchObject({ time: '0:01', duration: '12:00' })
    expect(once[1]).toBe(list[1])
    expect(once[2]).toBe(list[2])
    expect(tick(tick(once))[0]!.remaining).toBe(0)
  })

  it.each([
    [{ type: 'device_status', payload: { id: 1 } }, [{ id: 1 }]],
    [
      [{ id: 1 }, { deviceId: 2 }],
      [{ id: 1 }, { deviceId: 2 }],
    ],
    [{ events: [{ type: 'device_status', payload: { id: 3 } }] }, [{ id: 3 }]],
    [{ updates: [{ x: 1 }] }, [{ x: 1 }]],
    [{ machines: [{ id: 5 }] }, [{ id: 5 }]],
    [{ machineId: 6 }, [{ machineId: 6 }]],
    [{ hello: 'world' }, []],
    ['text', []],
  ])('message %j holds %j', (message, updates) => {
    expect(collectUpdates(message)).toEqual(updates)
  })

  it('a status by place number turns the card ready and clears its sequence number', () => {
    const list = [
      machine({ id: 'x', placeNumber: '3', status: 'browning', remaining: 50, queueNumber: 7 }),
      machine({ id: 'y', placeNumber: '4', status: 'browning', remaining: 50 }),
    ]
    expect(list[0]!.browningSessionSequenceNumber).toBe('7')
    const next = applyUpdate(list, { placeNumber: 3, status: 'READY' })
    expect(next[0]).toMatchObject({ status: 'free', deviceStatus: 'ready' })
    expect(next[0]!.browningSessionSequenceNumber).toBeUndefined()
    expect(next[0]!.phases.every((p) => !p.active)).toBe(true)
    expect(next[1]).toBe(list[1])
  })

  it('an update without id or place number changes nothing', () => {
    const list = [machine({})]
    expect(applyUpdate(list, { status: 'browning' })).toBe(list)
  })

  it('applies status, durations, remaining, intensity and sequence from the update and its device', () => {
    const list = [machine({ id: 'd1', coolingSeconds: 240 })]
    const [m] = applyUpdate(list, {
      deviceId: 'd1',
      status: 'browning',
      sessionSequenceNumber: 12,
      device: { lastSeconds: 480, remaining: 90, intensity: 5, type: 'STAND-UP', isStanding: true },
    })
    expect(m).toMatchObject({
      status: 'occupied',
      deviceStatus: 'browning',
      remaining: 90,
      lastSeconds: 480,
      intensity: 5,
      type: 'STAND-UP',
      isStanding: true,
      browningSessionSequenceNumber: '12',
    })
    expect(m!.phases.map((p) => p.duration)).toEqual(['5:00', '8:00', '4:00', '5:00'])
    expect(m!.phases[1]).toMatchObject({ active: true, time: '1:30' })
  })
})

describe('what a card shows', () => {
  it('waiting time is the active phase left plus every later phase', () => {
    const m = machine({ status: 'browning', remaining: 65 })
    expect(waitingTime(m)).toBe(`${1 + 3 + 5}:05`)
    expect(waitingTime(machine({ status: 'offline', lastSeconds: 0 }))).toBe('23:00')
    expect(timelineFill(m)).toBe(37.5)
    expect(timelineFill(machine({}))).toBe(0)
  })

  it('time share and intensity level', () => {
    expect(timeShare(machine({ status: 'offline' }))).toBe(1)
    const late = machine({ status: 'cleaning', remaining: 0 })
    expect(timeShare(late)).toBeCloseTo((300 + 600 + 180) / 1380)
    expect(intensityLevel(machine({ intensity: 9 }))).toBe(5)
    expect(intensityLevel(machine({ intensity: 0.2 }))).toBe(1)
    expect(intensityLevel(machine({ intensity: 'x' }))).toBe(3)
  })
})

describe('studio and clock texts', () => {
  const studio = {
    openHourMonday: 8,
    openMinuteMonday: 0,
    closeHourMonday: 20,
    closeMinuteMonday: 0,
    openHourTuesday: 22,
    openMinuteTuesday: 0,
    closeHourTuesday: 2,
    closeMinuteTuesday: 0,
    openHourWednesday: 9,
  }
  it.each([
    [new Date(2026, 5, 1, 19, 59), true],
    [new Date(2026, 5, 1, 20, 0), false],
    [new Date(2026, 5, 1, 7, 59), false],
    [new Date(2026, 5, 2, 23, 0), false], // past midnight counts as closed
    [new Date(2026, 5, 3, 10, 0), false], // incomplete hours
  ])('open at %s: %s', (now, open) => {
    expect(isOpenAt(studio, now)).toBe(open)
  })

  it('writes hours, dates and lamp dates in Hungarian', () => {
    expect(dayHours(studio, 'Monday').text).toBe('08:00 - 20:00')
    expect(dayHours(studio, 'Wednesday').text).toBe('- - -')
    expect(clockDate(new Date(2026, 0, 5))).toBe('2026. január 5., hétfő')
    expect(
      latestLampDate([
        { lampResetDate: '2025-12-01' },
        { device: { lampResetDate: '2026-03-04T10:00:00' } },
        { lampResetDate: 'soon' },
      ]),
    ).toBe('2026. 03. 04.')
    expect(latestLampDate([{}])).toBe('')
  })

  describe('lamp dates in the time zone the screen runs in', () => {
    afterEach(() => vi.unstubAllEnvs())
    it.each([
      // A day is that day on both sides of UTC.
      ['America/Los_Angeles', ['2026-01-10', '2025-12-01'], '2026. 01. 10.'],
      ['Pacific/Auckland', ['2026-01-10', '2025-12-01'], '2026. 01. 10.'],
      ['Europe/Budapest', ['2026-01-10', '2025-12-01'], '2026. 01. 10.'],
      // A time is the day it falls on there: late evening in UTC is the next day in Budapest.
      ['Europe/Budapest', ['2026-01-10T23:30:00Z'], '2026. 01. 11.'],
      ['America/Los_Angeles', ['2026-01-10T03:00:00Z'], '2026. 01. 09.'],
    ])('in %s, %j show %s', (zone, dates, shown) => {
      vi.stubEnv('TZ', zone)
      expect(latestLampDate(dates.map((lampResetDate) => ({ lampResetDate })))).toBe(shown)
    })
  })
})

import { describe, expect, it } from 'vitest'
import {
  applyStatusEvent,
  cardLook,
  cleaningClock,
  cleaningElapsedSeconds,
  cleaningStarts,
  isInCart,
  isReservedElsewhere,
  phaseCells,
  type Bed,
} from './bed-grid'

const bed = (fields: Partial<Bed> = {}): Bed => ({
  id: 'd-1',
  status: 'browning',
  remaining: 300,
  elapsed: 60,
  queue: [{ userId: 'u-1' }],
  ...fields,
})

describe('device_status events', () => {
  it.each([
    [
      'a full event takes the times and the queue',
      { status: 'cooling', remaining: 100, elapsed: 20, queue: [1, 2] },
      { status: 'cooling', remaining: 100, elapsed: 20, queue: [1, 2] },
    ],
    [
      'a thin event keeps the times',
      { status: 'paused', thin: true, remaining: 1, elapsed: 1, queue: [1] },
      { status: 'paused', remaining: 300, elapsed: 60, queue: [1] },
    ],
    ['an event without a queue empties it', { status: 'browning', thin: true }, { queue: [] }],
  ])('%s', (_n, event, expected) => {
    const beds = [bed()]
    expect(applyStatusEvent(beds, JSON.stringify({ deviceId: 'd-1', ...event }))).toBe(true)
    expect(beds[0]).toMatchObject(expected)
  })

  it.each([
    ['text that is not JSON', 'ready'],
    ['a bed not in the list', JSON.stringify({ deviceId: 'd-9', status: 'ready' })],
  ])('%s changes nothing', (_n, text) => {
    const beds = [bed()]
    expect(applyStatusEvent(beds, text)).toBe(false)
    expect(beds[0]).toEqual(bed())
  })
})

describe('cleaning clocks', () => {
  const at = Date.parse('2026-12-16T08:00:00Z')

  it('a start comes from the bed, else the one known, else now; beds out of cleaning drop out', () => {
    const beds = [
      bed({ id: 'a', status: 'cleaning', lastEnteredCleaningAt: '2026-12-16T07:59:00Z' }),
      bed({ id: 'b', status: 'cleaning', lastEnteredCleaningAt: '1970-01-01T00:00:00Z' }),
      bed({ id: 'c', status: 'cleaning' }),
      bed({ id: 'd', status: 'ready' }),
    ]
    const starts = cleaningStarts(
      beds,
      new Map([
        ['b', at - 5000],
        ['d', at],
      ]),
      at,
    )
    expect([...starts]).toEqual([
      ['a', at - 60_000],
      ['b', at - 5000],
      ['c', at],
    ])
  })

  it.each([
    [undefined, 0, '00:00'],
    [at - 65_900, 65, '01:05'],
    [at - 7_385_000, 7385, '123:05'],
    [at + 5000, 0, '00:00'],
  ])('start %s: %i s, %s', (start, seconds, clock) => {
    expect(cleaningElapsedSeconds(start, at)).toBe(seconds)
    expect(cleaningClock(seconds)).toBe(clock)
  })
})

describe('marks and looks', () => {
  it('a bed is in the cart only with a session of some seconds; reserved elsewhere otherwise', () => {
    const reserved = bed({ reserved: true })
    expect(isInCart(reserved, [{ device: { id: 'd-1' }, seconds: 0 }])).toBe(false)
    expect(isInCart(reserved, [{ device: { id: 'd-1' }, seconds: 60 }])).toBe(true)
    expect(isReservedElsewhere(reserved, [])).toBe(true)
    expect(isReservedElsewhere(reserved, [{ device: { id: 'd-1' }, seconds: 60 }])).toBe(false)
  })

  it.each([
    ['ready', 'label', false, true],
    ['preparation', 'strip', true, true],
    ['paused', 'label', true, true],
    ['cleaning', 'cleaning', true, false],
    ['error', 'label', false, true],
    ['offline', 'label', false, true],
    ['disabled', 'label', false, false],
    ['unknown', 'strip', false, true],
  ])('%s: centre %s, stop %s, dial %s', (status, centre, stop, dial) => {
    expect(cardLook(status)).toMatchObject({ centre, emergencyStop: stop, opensDial: dial })
  })

  it.each([
    ['preparation', ['running', 'none', 'planned', 'planned']],
    ['cooling', ['done', 'done', 'running', 'planned']],
    ['cleaning', ['done', 'done', 'done', 'running']],
    ['ready', ['none', 'none', 'planned', 'planned']],
  ])('phases during %s', (status, marks) => {
    const cells = phaseCells({ status, coolingSeconds: 180, cleaningSeconds: 300 })
    expect(cells.map((c) => c.mark)).toEqual(marks)
  })
})

import { describe, expect, it } from 'vitest'
import {
  clampFabY,
  dateOf,
  dayOf,
  displayModeAfterResize,
  displayModeFor,
  fabLeft,
  filterLabel,
  isDrag,
  periodLabel,
  quickPeriod,
  readFabSide,
  readFabY,
  sideOfRelease,
} from './dashboard-filter'

// Local time: the station's calendar, whatever the zone of the machine.
const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h)

describe('quick periods', () => {
  it.each([
    ['today', at(2025, 3, 31), '2025-03-31', '2025-03-31'],
    ['currentMonth', at(2025, 3, 31), '2025-03-01', '2025-03-31'],
    ['yesterday', at(2025, 3, 1), '2025-02-28', '2025-02-28'],
    ['previousMonth', at(2025, 3, 31), '2025-02-01', '2025-02-28'],
    ['previousMonth', at(2024, 3, 31), '2024-02-01', '2024-02-29'],
    ['previousMonth', at(2025, 1, 15), '2024-12-01', '2024-12-31'],
  ] as const)('%s on %s', (kind, now, from, to) => {
    expect(quickPeriod(kind, now)).toEqual({ from, to })
  })

  it('takes the local day, also just after midnight', () => {
    expect(dayOf(at(2025, 3, 1, 0))).toBe('2025-03-01')
    expect(dateOf('2025-02-30')).toBeNull()
    expect(dateOf('2025-02-28')?.getDate()).toBe(28)
  })
})

describe('period label', () => {
  const short = (y: number, m: number, d: number) =>
    new Intl.DateTimeFormat('hu-HU', { month: 'short', day: 'numeric' }).format(at(y, m, d))

  it.each([
    [null, null, '–'],
    ['2025-03-05', null, short(2025, 3, 5)],
    [null, '2025-03-06', short(2025, 3, 6)],
    ['2025-03-05', '2025-03-05', short(2025, 3, 5)],
    ['2025-03-01', '2025-03-31', `${short(2025, 3, 1)} – ${short(2025, 3, 31)}`],
    ['2025-04-02', '2025-03-01', `${short(2025, 4, 2)} – ${short(2025, 3, 1)}`],
  ])('%s to %s', (from, to, label) => {
    expect(periodLabel(from, to)).toBe(label)
  })

  it('puts the studio and a middle dot before the period', () => {
    expect(filterLabel('Buda', null, null)).toBe('Buda · –')
    expect(filterLabel(null, null, null)).toBe('–')
  })
})

describe('floating button', () => {
  it.each([
    [10, 800, 30],
    [500, 800, 500],
    [900, 800, 770],
    [100, 40, 30],
  ])('y %i in a window %i high sits at %i', (y, height, clamped) => {
    expect(clampFabY(y, height)).toBe(clamped)
  })

  it.each([
    [30, 800, 64, 0, 94],
    [10, 800, 104, 0, 134],
    [500, 800, 64, 0, 500],
    [900, 800, 64, 0, 770],
    // The bottom menu bar covers the window's foot as the header covers its top.
    [900, 800, 64, 80, 690],
    [700, 400, 64, 80, 290],
    [500, 800, 64, 80, 500],
    // Too low for both: under the header.
    [300, 150, 64, 80, 94],
  ])(
    'y %i in a window %i high between a header %i and a bottom bar %i high sits at %i',
    (y, height, top, bottom, clamped) => {
      expect(clampFabY(y, height, top, bottom)).toBe(clamped)
    },
  )

  it('reads the stored side and height, with their defaults', () => {
    expect([readFabSide('left'), readFabSide(null), readFabSide('up')]).toEqual([
      'left',
      'right',
      'right',
    ])
    expect([readFabY('250', 800), readFabY(null, 800), readFabY('x', 800)]).toEqual([250, 700, 700])
  })

  it('drags beyond 5 px on either axis and lands on the side of the release', () => {
    expect([isDrag(5, 5), isDrag(-6, 0), isDrag(0, 6)]).toEqual([false, true, true])
    expect([sideOfRelease(499, 1000), sideOfRelease(500, 1000), sideOfRelease(501, 1000)]).toEqual([
      'left',
      'left',
      'right',
    ])
    expect([fabLeft('left', 1000, 200), fabLeft('right', 1000, 200)]).toEqual([16, 784])
  })
})

describe('display mode', () => {
  it('is the list below 1000 px', () => {
    expect([displayModeFor(999), displayModeFor(1000)]).toEqual(['list', 'default'])
  })

  it.each([
    ['a narrowing across 1000 px keeps a chosen list', 'list', 1200, 900, 'list'],
    ['a narrowing across 1000 px sets the list', 'default', 1200, 999, 'list'],
    ['a widening to 1000 px sets the default', 'list', 999, 1000, 'default'],
    ['a change on one side keeps a choice', 'list', 1400, 1100, 'list'],
    ['a change on one side keeps the default', 'default', 800, 700, 'default'],
  ] as const)('%s', (_name, mode, before, after, expected) => {
    expect(displayModeAfterResize(mode, before, after)).toBe(expected)
  })
})

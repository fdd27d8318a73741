// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  badgeTone,
  cellText,
  clickLegend,
  defaultChartColors,
  donutColors,
  legendItems,
  progressPercent,
  rowTooltip,
  segmentTooltip,
  valueLabels,
  composite,
  labelColourOn,
  parseRgb,
  placeBarLabel,
  LABEL_DARK,
  LABEL_LIGHT,
  type ChartLegendItem,
} from './chart-kit'

const P = 'hsl(328 93% 46%)'
const S = 'hsl(160 81% 40%)'

describe('default series colours', () => {
  it.each([
    [1, [P]],
    [2, [P, S]],
    [3, [P, 'hsl(328 93% 46% / 0.5)', S]],
    [5, [P, 'hsl(328 93% 46% / 0.667)', 'hsl(328 93% 46% / 0.333)', S, 'hsl(160 81% 40% / 0.5)']],
  ])('%i series', (n, colours) => {
    expect(defaultChartColors(n, P)).toEqual(colours)
  })

  it('counts a donut palette over every row, so rows of 0 keep their place', () => {
    const rows = [{ v: 3 }, { v: 0 }, { v: 2 }]
    const colours = donutColors(undefined, rows, P)
    expect(colours).toHaveLength(3)
    expect(colours.every((c) => c.startsWith('hsl('))).toBe(true)
    expect(donutColors(['red'], rows, P)).toEqual(['red'])
  })
})

describe('value labels', () => {
  const cats = ['A', 'B']
  const at = (labels: { y: number; text: string }[]) => labels.map((l) => [l.y, l.text])

  it.each([
    [
      'stacked across zero',
      [{ A: 30, B: -10 }],
      [false, false],
      [
        [15, '30'],
        [-5, '-10'],
      ],
    ],
    [
      'stacked upwards',
      [{ A: 30, B: 20 }],
      [false, false],
      [
        [15, '30'],
        [40, '20'],
      ],
    ],
    ['stacked with B isolated', [{ A: 30, B: 20 }], [true, false], [[40, '20']]],
    ['a zero or missing value', [{ A: 0 }], [false, false], []],
  ])('%s', (_name, data, inactive, expected) => {
    expect(at(valueLabels(data, cats, inactive, 'stacked'))).toEqual(expected)
  })

  it('draws none without rows or series', () => {
    expect(valueLabels([], cats, [], 'grouped')).toEqual([])
    expect(valueLabels([{ A: 3 }], [], [], 'grouped')).toEqual([])
  })

  it('puts grouped labels at half height in the middle of their band, formatted', () => {
    const labels = valueLabels(
      [{ A: 10, B: 4 }, { A: 2 }],
      cats,
      [false, true],
      'grouped',
      (v) => `${v} Ft`,
    )
    expect(labels.map((l) => [l.y, l.text])).toEqual([
      [5, '10 Ft'],
      [1, '2 Ft'],
    ])
    // Two bands with 5 % padding over ±0.475 around the row's x: A's centre lies a half step left.
    const step = 0.95 / (2 - 0.05 + 2 * 0.05)
    expect(labels[0]!.x).toBeCloseTo(-step / 2, 6)
    expect(labels[1]!.x).toBeCloseTo(1 - step / 2, 6)
  })
})

describe('a value label on its drawn bar', () => {
  const text = { width: 50, height: 13 }
  it.each([
    [
      'fits inside: in the middle',
      { x: 10, y: 100, width: 106, height: 171 },
      false,
      [63, 185.5, true],
    ],
    [
      'too narrow: just above',
      { x: 10, y: 100, width: 53, height: 171 },
      false,
      [36.5, 91.5, false],
    ],
    ['too short: just above', { x: 10, y: 100, width: 106, height: 12 }, false, [63, 91.5, false]],
    [
      'a short negative bar: just below',
      { x: 10, y: 200, width: 106, height: 12 },
      true,
      [63, 220.5, false],
    ],
  ])('%s', (_case, bar, negative, [x, y, inside]) => {
    expect(placeBarLabel(bar, text, negative as boolean)).toEqual({ x, y, inside })
  })

  const white = parseRgb('rgb(255, 255, 255)')!
  const dark = parseRgb('rgb(10, 10, 10)')!
  it.each([
    ['the primary magenta', 'rgb(226, 8, 125)', white, LABEL_LIGHT],
    ['the secondary green', 'rgb(19, 185, 130)', white, LABEL_DARK],
    ['magenta at half opacity on a light card', 'rgba(226, 8, 125, 0.5)', white, LABEL_DARK],
    ['magenta at half opacity on a dark card', 'rgba(226, 8, 125, 0.5)', dark, LABEL_LIGHT],
    ['the light card itself', 'rgb(255, 255, 255)', white, LABEL_DARK],
    ['the dark card itself', 'rgb(10, 10, 10)', white, LABEL_LIGHT],
  ])('reads on %s', (_case, fill, ground, colour) => {
    expect(labelColourOn(composite(parseRgb(fill)!, ground))).toBe(colour)
  })

  it('reads the colours the browser computes, and nothing else', () => {
    expect(parseRgb('rgba(226, 8, 125, 0.5)')).toEqual([226, 8, 125, 0.5])
    expect(parseRgb('rgb(19 185 130 / 50%)')).toEqual([19, 185, 130, 0.5])
    expect(parseRgb('hsl(328 93% 46%)')).toBeNull()
  })
})

describe('legend clicks', () => {
  const items = legendItems(['A', 'B', 'C'], ['r', 'g', 'b'])
  const state = (list: ChartLegendItem[]) => list.map((i) => (i.inactive ? '-' : i.name)).join('')

  it.each([
    ['isolates the first click', items, 1, '-B-'],
    ['shows all again on the isolated one', clickLegend(items, 1), 1, 'ABC'],
    ['isolates a dimmed one instead', clickLegend(items, 1), 2, '--C'],
    ['keeps a one-series chart active', legendItems(['A'], ['r']), 0, 'A'],
    ['keeps it active on a second click', clickLegend(legendItems(['A'], ['r']), 0), 0, 'A'],
  ])('%s', (_name, list, position, expected) => {
    expect(state(clickLegend(list, position))).toBe(expected)
  })
})

describe('tooltips', () => {
  const items = legendItems(['Forgalom'], ['red'])

  it('titles a row by its label and lists its other fields raw, or formatted', () => {
    const row = { studio: 'Buda', Forgalom: 1200 }
    expect(rowTooltip(row, 'studio', items)).toEqual({
      title: 'Buda',
      entries: [{ name: 'Forgalom', value: 1200, color: 'red' }],
    })
    expect(rowTooltip(row, 'studio', items, (v) => `${String(v)} Ft`).entries[0]!.value).toBe(
      '1200 Ft',
    )
  })

  it('names a segment by its row, else by its legend entry', () => {
    const fmt = (v: unknown) => `#${String(v)}`
    const legend = [{ name: 'Bérlet', color: 'x' }]
    expect(segmentTooltip({ name: 'Termék', value: 3 }, 0, 'value', legend, 'red', fmt)).toEqual({
      name: 'Termék',
      value: '#3',
      color: 'red',
    })
    expect(segmentTooltip({ type: 'pass', value: 2 }, 0, 'value', legend, 'red', fmt).name).toBe(
      'Bérlet',
    )
  })
})

describe('dashboard table cells', () => {
  it.each([
    [null, '-'],
    [undefined, '-'],
    [0, '0'],
    ['', ''],
    ['Buda', 'Buda'],
  ])('%j shows %j', (value, text) => {
    expect(cellText(value)).toBe(text)
  })

  it.each([
    [140, 100],
    [55, 55],
    [-5, 0],
    ['abc', 0],
    [null, 0],
  ])('progress %j fills %i %%', (value, percent) => {
    expect(progressPercent(value)).toBe(percent)
  })

  it.each([
    ['Nyitva', 'open'],
    ['Zárva', 'closed'],
    ['Egyéb', 'muted'],
  ])('badge %s is %s', (value, tone) => {
    expect(badgeTone(value, 'Zárva')).toBe(tone)
  })
})

// The rules of the chart kit that need no drawing: series colours, where the
// value labels of a bar chart sit, what a legend click does, what the tooltips
// list, and what a cell of the dashboard table shows.

import { contrastRatio, type Rgba } from '@/lib/contrast'

export { contrastRatio, type Rgba }

/** One chart row: its label under the chart's index field, one number per series. */
export type ChartRow = Record<string, unknown>

export interface ChartLegendItem {
  name: string
  color: string
  inactive?: boolean
}

export interface TooltipEntry {
  name: string
  value: unknown
  color: string
}

export type BarChartType = 'grouped' | 'stacked'

export interface ChartMargin {
  top?: number
  right?: number
  bottom?: number
  left?: number
}

/** The green that follows the theme's primary colour in every chart. */
export const SECONDARY_CHART_COLOR = 'hsl(160 81% 40%)'

/** An `hsl(...)` colour at an opacity; full opacity keeps the colour as given. */
export function withOpacity(colour: string, opacity: number): string {
  if (opacity >= 1) return colour
  const alpha = Math.round(opacity * 1000) / 1000
  const m = /^hsla?\(([^)/]+)\)$/.exec(colour.trim())
  return m ? `hsl(${m[1]!.trim()} / ${alpha})` : colour
}

/**
 * Colours for n series: ceil(n/2) shades of the primary colour, then floor(n/2)
 * of the secondary; the k-th shade of a group of g has the opacity 1 − k/g.
 */
export function defaultChartColors(
  n: number,
  primary: string,
  secondary = SECONDARY_CHART_COLOR,
): string[] {
  const shades = (colour: string, g: number) =>
    Array.from({ length: g }, (_, k) => withOpacity(colour, 1 - k / g))
  return [...shades(primary, Math.ceil(n / 2)), ...shades(secondary, Math.floor(n / 2))]
}

/** The colours of a chart's series: the caller's, else the defaults for their number. */
export function seriesColors(
  given: readonly string[] | undefined,
  count: number,
  primary: string,
): string[] {
  return given && given.length > 0 ? [...given] : defaultChartColors(count, primary)
}

/**
 * The colours of a donut's segments. Segment i takes colour i, and a segment
 * whose value is 0 still holds its place, so the default palette is counted
 * over every row.
 */
export function donutColors(
  given: readonly string[] | undefined,
  rows: readonly ChartRow[],
  primary: string,
): string[] {
  return seriesColors(given, rows.length, primary)
}

export function numberOf(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value)
  return Number.isFinite(n) ? n : 0
}

/** The legend entries of a bar chart: one per series, in order, all active. */
export function legendItems(categories: readonly string[], colors: readonly string[]) {
  return categories.map<ChartLegendItem>((name, i) => ({
    name,
    color: colors[i] ?? 'transparent',
    inactive: false,
  }))
}

/**
 * The legend after a click on entry `position`: while something is dimmed, a
 * click on an active entry shows every series again; otherwise the clicked
 * series is isolated.
 */
export function clickLegend(items: readonly ChartLegendItem[], position: number) {
  const clicked = items[position]
  if (!clicked) return items.map((item) => ({ ...item }))
  const reset = items.some((item) => item.inactive) && !clicked.inactive
  return items.map((item, i) => ({ ...item, inactive: reset ? false : i !== position }))
}

export interface ValueLabel {
  x: number
  y: number
  text: string
}

/** Where the bands of k grouped bars lie around a row's x: start and width of each. */
export function groupBands(k: number): { starts: number[]; width: number } {
  const [low, high] = [-0.475, 0.475]
  const inner = 0.05
  const outer = 0.05
  const step = (high - low) / Math.max(1, k - inner + outer * 2)
  const start = low + (high - low - step * (k - inner)) / 2
  return {
    starts: Array.from({ length: k }, (_, i) => start + step * i),
    width: step * (1 - inner),
  }
}

/**
 * The value labels of a bar chart by series: for series s, entry i is the
 * label of row i, or null where that bar gets none (a value of 0, a dimmed
 * series). Stacks count every series, active or not, so a label stays where
 * its drawn segment is.
 */
export function seriesValueLabels(
  data: readonly ChartRow[],
  categories: readonly string[],
  inactive: readonly boolean[],
  type: BarChartType,
  format?: (value: number) => string,
): (ValueLabel | null)[][] {
  if (data.length === 0) return categories.map(() => [])
  const text = (v: number) => (format ? format(v) : String(v))
  const bands = groupBands(categories.length)
  const out = categories.map(() => Array.from<ValueLabel | null>({ length: data.length }))
  data.forEach((row, x) => {
    let up = 0
    let down = 0
    categories.forEach((category, i) => {
      const value = numberOf(row[category])
      const before = value < 0 ? down : up
      if (value < 0) down += value
      else up += value
      if (value === 0 || inactive[i]) out[i]![x] = null
      else if (type === 'stacked') out[i]![x] = { x, y: before + value / 2, text: text(value) }
      else
        out[i]![x] = { x: x + bands.starts[i]! + bands.width / 2, y: value / 2, text: text(value) }
    })
  })
  return out
}

/**
 * The value labels of a bar chart: one per row and active series with a value
 * other than 0, in the middle of its bar, row by row.
 */
export function valueLabels(
  data: readonly ChartRow[],
  categories: readonly string[],
  inactive: readonly boolean[],
  type: BarChartType,
  format?: (value: number) => string,
): ValueLabel[] {
  const bySeries = seriesValueLabels(data, categories, inactive, type, format)
  const out: ValueLabel[] = []
  data.forEach((_row, x) => {
    for (const series of bySeries) {
      const label = series[x]
      if (label) out.push(label)
    }
  })
  return out
}

// ---- value labels on drawn bars ----

/** A drawn bar's box, in the pixels of the plot it lies in. */
export interface BarBox {
  x: number
  y: number
  width: number
  height: number
}

export interface BarLabelPlace {
  /** The label's centre. */
  x: number
  y: number
  /** On the bar itself; otherwise just past its end, on the chart's ground. */
  inside: boolean
}

/** Room a label keeps around its text inside a bar. */
const LABEL_PAD = 2

/**
 * Where a value label sits on its drawn bar: in the bar's middle when its text
 * fits there, else just beyond the bar's end (above a bar that grows upwards,
 * below one that grows downwards), so no label reads as its neighbour's.
 */
export function placeBarLabel(
  bar: BarBox,
  text: { width: number; height: number },
  negative: boolean,
): BarLabelPlace {
  const x = bar.x + bar.width / 2
  const fits = bar.width >= text.width + 2 * LABEL_PAD && bar.height >= text.height + 2 * LABEL_PAD
  if (fits) return { x, y: bar.y + bar.height / 2, inside: true }
  const half = text.height / 2 + LABEL_PAD
  return { x, y: negative ? bar.y + bar.height + half : bar.y - half, inside: false }
}

/** An `rgb()` or `rgba()` colour as the browser computes it; null for anything else. */
export function parseRgb(colour: string): Rgba | null {
  const m = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:[\s,/]+([\d.]+%?))?\s*\)$/.exec(
    colour.trim(),
  )
  if (!m) return null
  const alpha = m[4] === undefined ? 1 : m[4].endsWith('%') ? parseFloat(m[4]) / 100 : Number(m[4])
  return [Number(m[1]), Number(m[2]), Number(m[3]), alpha]
}

/** The colour a translucent fill shows over an opaque ground. */
export function composite(fill: Rgba, ground: Rgba): Rgba {
  const a = Math.min(1, Math.max(0, fill[3]))
  const mix = (i: 0 | 1 | 2) => fill[i] * a + ground[i] * (1 - a)
  return [mix(0), mix(1), mix(2), 1]
}

export const LABEL_LIGHT = '#ffffff'
export const LABEL_DARK = '#0a0a0a'

/**
 * The label colour readable on a ground: white as the kit draws its labels,
 * or near-black where that contrasts more (a light or translucent bar, the
 * chart's own light ground).
 */
export function labelColourOn(ground: Rgba): string {
  const light: Rgba = [255, 255, 255, 1]
  const dark: Rgba = [10, 10, 10, 1]
  return contrastRatio(light, ground) >= contrastRatio(dark, ground) ? LABEL_LIGHT : LABEL_DARK
}

/**
 * A row's tooltip content: its label as title, one entry per series field,
 * named and coloured by the legend entry of that name. The crosshair shows the
 * values as they came; the single tooltip formats them.
 */
export function rowTooltip(
  row: ChartRow,
  index: string,
  items: readonly ChartLegendItem[],
  format: (value: unknown) => unknown = (value) => value,
) {
  const entries: TooltipEntry[] = Object.entries(row)
    .filter(([key]) => key !== index)
    .map(([key, value]) => {
      const item = items.find((it) => it.name === key)
      return { name: item?.name ?? key, value: format(value), color: item?.color ?? 'transparent' }
    })
  return { title: String(row[index] ?? ''), entries }
}

/** A donut segment's tooltip entry: the segment's label, formatted value and fill. */
export function segmentTooltip(
  row: ChartRow,
  position: number,
  index: string,
  items: readonly ChartLegendItem[],
  fill: string,
  format: (value: unknown) => string,
): TooltipEntry {
  const name = row.name !== undefined ? String(row.name) : (items[position]?.name ?? '')
  return { name, value: format(row[index]), color: fill }
}

export interface DashboardTableColumn {
  /** Field of the row to show. */
  key: string
  label: string
  align?: 'right' | 'left'
  /** Bold cells. */
  emphasis?: boolean
  /** The value in a coloured pill. */
  badge?: boolean
  /** Field of a percentage shown as a bar under the value. */
  progressKey?: string
}

export type CellTone = 'open' | 'closed' | 'muted'

/** A table cell's text: "-" for a missing value, everything else as it is. */
export function cellText(value: unknown): string {
  return value === undefined || value === null ? '-' : String(value)
}

/** How far a progress bar is filled, in per cent. */
export function progressPercent(value: unknown): number {
  return Math.min(100, Math.max(0, numberOf(value)))
}

/** The text of an open cashier session's pill. */
export const OPEN_BADGE_TEXT = 'Nyitva'

export function badgeTone(value: unknown, closedText: string): CellTone {
  if (value === OPEN_BADGE_TEXT) return 'open'
  if (value === closedText) return 'closed'
  return 'muted'
}

// The minute dial's numbers: its two ranges, the price under each button, when
// the window is too small for the dial, and where each button stands on it.
import { DataTableUtils } from '@/lib/data-table-utils'

export const BUTTON_COUNT = 15
export const FIRST_RANGE_START = 6
export const SECOND_RANGE_START = 21

export function minuteRange(more: boolean): number[] {
  const start = more ? SECOND_RANGE_START : FIRST_RANGE_START
  return Array.from({ length: BUTTON_COUNT }, (_, i) => start + i)
}

/** Minutes paid in money: the studio's minimum when it is set above 0. */
export function billableMinutes(minutes: number, minimumMinutes: unknown): number {
  const minimum = Number(minimumMinutes)
  return Number.isFinite(minimum) && minimum > 0 ? Math.max(minutes, minimum) : minutes
}

export function minutePrice(minutes: number, bedMinutePrice: unknown, minimumMinutes: unknown) {
  return DataTableUtils.formatCurrency(
    billableMinutes(minutes, minimumMinutes) * (Number(bedMinutePrice) || 0),
  )
}

export const COMPACT_WIDTH = 820
export const COMPACT_HEIGHT = 560

export function isCompact(large: boolean, width: number, height: number): boolean {
  return !large && (width < COMPACT_WIDTH || height < COMPACT_HEIGHT)
}

export interface DialGeometry {
  /** Dial size. */
  size: number
  button: number
  disc: number
  radius: number
}

export function dialGeometry(width: number, height: number, large: boolean): DialGeometry {
  const [most, reserved] = large ? [920, 260] : [820, 48]
  const size = Math.round(
    Math.max(320, Math.min(most, Math.max(240, width - 96), Math.max(220, height - reserved))),
  )
  const button = large
    ? Math.max(76, Math.min(132, 0.15 * size))
    : Math.max(58, Math.min(96, 0.13 * size))
  const disc = Math.round(size * (large ? 0.58 : 0.6))
  return { size, button, disc, radius: size / 2 - button / 2 - 6 }
}

/** Offset of the button at `index` from the dial's centre; y grows downwards. */
export function buttonOffset(index: number, geometry: DialGeometry): { x: number; y: number } {
  const angle = (((index + 9.15) / BUTTON_COUNT) * 250 * Math.PI) / 180
  return { x: Math.cos(angle) * geometry.radius, y: Math.sin(angle) * geometry.radius }
}

export type Rgb = readonly [number, number, number]
const MAGENTA: Rgb = [255, 63, 253]
const YELLOW: Rgb = [253, 224, 71]

/** Percent of magenta in the button's colour: warmer as the minutes grow. */
export function magentaPercent(index: number, more: boolean): number {
  return Math.round((index / BUTTON_COUNT / 2) * 100) + (more ? 50 : 0)
}

/** The button's colour: yellow mixed towards `warm` (the dial's magenta unless given). */
export function buttonColour(index: number, more: boolean, warm: Rgb = MAGENTA): string {
  const share = magentaPercent(index, more) / 100
  const mix = warm.map((m, i) => Math.round(m * share + YELLOW[i]! * (1 - share)))
  return `rgb(${mix.join(', ')})`
}

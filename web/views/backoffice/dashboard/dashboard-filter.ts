// The dashboard's filter rules without a screen: calendar dates as local
// "YYYY-MM-DD" texts, the quick periods, the period label of the floating
// button, where that button may sit, and the display mode a window width asks for.
import { endOfMonth, format, startOfMonth, subDays, subMonths } from 'date-fns'

/** A calendar day as "YYYY-MM-DD"; empty text or null when the day is missing. */
export type CalendarDay = string

export type DisplayMode = 'default' | 'list'
export type FabSide = 'left' | 'right'
export type QuickPeriod = 'today' | 'currentMonth' | 'yesterday' | 'previousMonth'

/** Windows narrower than this show the reports as plain tables. */
export const LIST_MODE_BELOW = 1000
/** How far the button's centre stays from the top and bottom of the window. */
export const FAB_EDGE = 30
/** The button's distance from the side of the window it sits on. */
export const FAB_INSET = 16
/** Pointer travel on either axis beyond which a press becomes a drag. */
export const DRAG_THRESHOLD = 5
export const FAB_SIDE_KEY = 'dashboard-fab-side'
export const FAB_Y_KEY = 'dashboard-fab-y'

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/

/** The local calendar day of a moment; never its UTC day. */
export function dayOf(date: Date): CalendarDay {
  return format(date, 'yyyy-MM-dd')
}

/** Local midnight of a calendar day, or null for a missing or malformed one. */
export function dateOf(day: CalendarDay | null | undefined): Date | null {
  const m = DAY.exec(day ?? '')
  if (!m) return null
  const date = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]))
  return dayOf(date) === day ? date : null
}

export function quickPeriod(kind: QuickPeriod, now: Date): { from: CalendarDay; to: CalendarDay } {
  switch (kind) {
    case 'today':
      return { from: dayOf(now), to: dayOf(now) }
    case 'currentMonth':
      return { from: dayOf(startOfMonth(now)), to: dayOf(endOfMonth(now)) }
    case 'yesterday': {
      const day = dayOf(subDays(now, 1))
      return { from: day, to: day }
    }
    case 'previousMonth': {
      // date-fns keeps the day within the shorter month: 31 March gives a day of February.
      const before = subMonths(startOfMonth(now), 1)
      return { from: dayOf(startOfMonth(before)), to: dayOf(endOfMonth(before)) }
    }
  }
}

const SHORT_DAY = new Intl.DateTimeFormat('hu-HU', { month: 'short', day: 'numeric' })

function shortDay(day: CalendarDay | null | undefined): string {
  const date = dateOf(day)
  return date ? SHORT_DAY.format(date) : ''
}

/** The period as the floating button's pill shows it. */
export function periodLabel(from: CalendarDay | null, to: CalendarDay | null): string {
  const a = shortDay(from)
  const b = shortDay(to)
  if (!a && !b) return '–'
  if (!b || a === b) return a || b
  if (!a) return b
  return `${a} – ${b}`
}

/** The pill's whole text: the chosen studio's name and a middle dot, then the period. */
export function filterLabel(
  studioName: string | null | undefined,
  from: CalendarDay | null,
  to: CalendarDay | null,
): string {
  const period = periodLabel(from, to)
  return studioName ? `${studioName} · ${period}` : period
}

/**
 * The button's vertical centre kept inside the working area: at least
 * `FAB_EDGE` below what covers the window's top (the fixed main header and a
 * banner over it, `topInset` pixels), and `FAB_EDGE` above what covers its
 * bottom (the fixed bottom menu bar, `bottomInset` pixels). A window too low
 * for both keeps the button under the header.
 */
export function clampFabY(y: number, windowHeight: number, topInset = 0, bottomInset = 0): number {
  const low = Math.max(0, topInset) + FAB_EDGE
  const high = Math.max(low, windowHeight - Math.max(0, bottomInset) - FAB_EDGE)
  return Math.min(high, Math.max(low, y))
}

export function isDrag(dx: number, dy: number): boolean {
  return Math.abs(dx) > DRAG_THRESHOLD || Math.abs(dy) > DRAG_THRESHOLD
}

/** The side a drag released at `x` sends the button to. */
export function sideOfRelease(x: number, windowWidth: number): FabSide {
  return x > windowWidth / 2 ? 'right' : 'left'
}

/** The group's left edge on its side of the window. */
export function fabLeft(side: FabSide, windowWidth: number, groupWidth: number): number {
  return side === 'left' ? FAB_INSET : windowWidth - FAB_INSET - groupWidth
}

export function readFabSide(stored: string | null): FabSide {
  return stored === 'left' ? 'left' : 'right'
}

export function readFabY(stored: string | null, windowHeight: number): number {
  const value = stored === null || stored.trim() === '' ? NaN : Number(stored)
  return Number.isFinite(value) ? value : windowHeight - 100
}

export function displayModeFor(width: number): DisplayMode {
  return width < LIST_MODE_BELOW ? 'list' : 'default'
}

/** The mode after the window went from `before` to `after` px: changed only on a crossing. */
export function displayModeAfterResize(
  current: DisplayMode,
  before: number,
  after: number,
): DisplayMode {
  const side = displayModeFor(after)
  return side === displayModeFor(before) ? current : side
}

// Cell formatters shared by every table, card and dialog, so money, dates,
// durations, pass balances and statuses read the same everywhere. Texts come
// from the message catalogues in the current language. Formatters of pictures
// and badges answer small cell descriptions, which the kit's CellView draws.
import { helperContext } from './helper-context'
import { MediaHelper } from './media-helper'

const translate = (key: string, params?: Record<string, unknown>) =>
  helperContext().translate(key, params)

export type BadgeColor = 'green' | 'yellow' | 'blue' | 'red' | 'darkRed' | 'primary' | 'grey'

export interface BadgeCell {
  kind: 'badge'
  color: BadgeColor
  text: string
}
export interface IconCell {
  kind: 'icon'
  icon: 'check' | 'x' | 'star'
  color?: 'yellow' | 'grey'
}
export interface AvatarCell {
  kind: 'avatar'
  src: string
  bordered: boolean
  size?: 'small'
}
export type Cell = BadgeCell | IconCell | AvatarCell

/** A point in time: a date, an ISO 8601 text or milliseconds since the epoch. */
export type DateInput = Date | string | number | null | undefined

const BADGE_COLORS = new Map<string, BadgeColor>()
function colour(color: BadgeColor, values: string[]) {
  for (const v of values) BADGE_COLORS.set(v, color)
}
colour('green', [
  'active',
  'fulfilled',
  'sell',
  'closed',
  'resolved',
  'delivered',
  'ended',
  'done',
  'reviewed',
  'ok',
  'pass_sell',
  'product_sell',
  'product_purchase',
  'minute_sell',
  'accepted',
])
colour('yellow', [
  'paid',
  'inactive',
  'medium',
  'scheduled',
  'starting',
  'reverted',
  'reworked',
  'cash_in',
  'cash_out',
  'pending',
  'net',
])
colour('blue', [
  'created',
  'stock_in',
  'low',
  'product_stock_in',
  'delivery_note_out',
  'delivery_note_in',
  'gross',
  'outgoing',
])
colour('red', [
  'correction',
  'open',
  'high',
  'not_ok',
  'cash_deficit',
  'revoked',
  'rejected',
  'incoming',
])
colour('darkRed', ['urgent'])
colour('primary', ['browning', 'started'])

const WEEKDAYS: Array<[string, string | (() => string)]> = [
  ['mondayEnabled', () => translate('auto.lib.datatable.utils.233')],
  ['tuesdayEnabled', 'ke'],
  ['wednesdayEnabled', 'sze'],
  ['thursdayEnabled', 'cs'],
  ['fridayEnabled', () => translate('auto.lib.datatable.utils.234')],
  ['saturdayEnabled', 'szo'],
  ['sundayEnabled', 'vas'],
]

const DAY_MS = 86_400_000

function isMissing(value: unknown): boolean {
  return value === undefined || value === null || value === ''
}

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/

/** The value as a point in time; undefined for no value or one that is no date. */
export function toDate(value: DateInput): Date | undefined {
  if (isMissing(value)) return undefined
  const d = value instanceof Date ? value : new Date(value as string | number)
  return Number.isNaN(d.getTime()) ? undefined : d
}

const two = (n: number) => String(n).padStart(2, '0')

function localDate(d: Date): string {
  return `${String(d.getFullYear()).padStart(4, '0')}-${two(d.getMonth() + 1)}-${two(d.getDate())}`
}

function localTime(d: Date): string {
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`
}

function durationUnit(unit: 'minute' | 'second', count: number, long = false): string {
  if (long) return translate(`duration.${unit}.${count === 1 ? 'one' : 'other'}`, { count })
  return translate(`duration.${unit}.short`, { count })
}

function remainingTimeFormatter(seconds: number | null | undefined, long = false): string {
  let total = Math.round(Number(seconds) || 0)
  const negative = total < 0
  total = Math.abs(total)
  const minutes = Math.floor(total / 60)
  const rest = total % 60
  let text = ''
  if (minutes > 0) text = durationUnit('minute', minutes, long)
  if (rest > 0) text += (text === '' ? '' : ' ') + durationUnit('second', rest, long)
  if (text === '') text = durationUnit('second', 0, long)
  return negative ? `-${text}` : text
}

export const DataTableUtils = {
  t(key: string, params?: Record<string, unknown>): string {
    return translate(key, params)
  },

  durationUnit,

  daysFormatter(record: Record<string, unknown> | null | undefined): BadgeCell[] {
    if (!record) return []
    return WEEKDAYS.filter(([flag]) => Boolean(record[flag])).map(([, name]) => ({
      kind: 'badge',
      color: 'grey',
      text: typeof name === 'function' ? name() : name,
    }))
  },

  /**
   * The calendar date of a value. A date-only text ("2024-05-01") is that day in
   * every time zone; a point in time shows the station's local day, so a sale at
   * 00:30 in Budapest is never shown on the previous (UTC) day.
   */
  dateFormatter(value: DateInput): string {
    if (typeof value === 'string' && DATE_ONLY.test(value.trim())) return value.trim()
    const d = toDate(value)
    return d ? localDate(d) : ''
  },

  amountFormatter(amount: number | null | undefined, fallback?: string): string {
    if (amount !== undefined && amount !== null && Number(amount) !== 0) return `${amount} db`
    return fallback !== undefined ? fallback : 'N/A'
  },

  calculateDifferenceInMinutes(from: DateInput, to: DateInput): number {
    const a = toDate(from)
    const b = toDate(to)
    if (!a || !b) return 0
    return Math.round((b.getTime() - a.getTime()) / 60_000)
  },

  dateTimeFormatter(value: DateInput, fallback?: string): string {
    const d = toDate(value)
    if (!d) return fallback ?? ''
    return `${localDate(d)} ${localTime(d)}`
  },

  timeFormatter(value: DateInput): string {
    const d = toDate(value)
    return d ? localTime(d) : ''
  },

  tanningBedRunningTimeFormatter(seconds: number | null | undefined): string {
    const total = Number(seconds) || 0
    if (total === 0) return translate('duration.hoursMinutes', { hours: 0, minutes: 0 })
    const hours = Math.floor(total / 3600)
    const minutes = Math.floor((total % 3600) / 60)
    return translate('duration.hoursMinutes', { hours, minutes: two(minutes) })
  },

  remainingTimeFormatterTime(seconds: number | null | undefined, clampNegative = false): string {
    // Whole seconds first, so 59.6 s reads "1:00" and not "0:60".
    const total = Math.round(Number(seconds) || 0)
    if (total === 0) return '0:00'
    if (total < 0 && clampNegative) return '0:00'
    const abs = Math.abs(total)
    const text = `${Math.floor(abs / 60)}:${two(abs % 60)}`
    return total < 0 ? `-${text}` : text
  },

  remainingDaysFormatter(date: DateInput, futureSuffix?: string, pastSuffix?: string): string {
    const d = toDate(date)
    if (!d) return '-'
    const days = Math.floor((Date.now() - d.getTime()) / DAY_MS)
    if (days > 0) return `${days} napja${pastSuffix ?? ''}`
    return `${Math.abs(days)} ${translate('auto.lib.datatable.utils.235')}${futureSuffix ?? ''}`
  },

  remainingTimeFormatter,

  /** "ma" for today or a later day, else the calendar days since then followed by " napja". */
  daysAgo(date: DateInput): string {
    const d = toDate(date)
    if (!d) return ''
    const midnight = (v: Date) => new Date(v.getFullYear(), v.getMonth(), v.getDate()).getTime()
    // Rounded, so a day that is 23 or 25 hours long at a clock change still counts as one.
    const days = Math.round((midnight(new Date()) - midnight(d)) / DAY_MS)
    return days <= 0 ? 'ma' : `${days} napja`
  },

  passBalanceFormatter(
    balance: number | null | undefined,
    kind: string | null | undefined,
    fallback?: string,
  ): string {
    if (kind === 'unlimited_occasion') return translate('passBalance.unlimitedOccasion')
    if (balance === undefined || balance === null) return fallback ? fallback : '-'
    if (kind === 'occasion') return translate('passBalance.occasion', { count: balance })
    return remainingTimeFormatter(balance)
  },

  passUsageFormatter(
    amount: number | null | undefined,
    kind: string | null | undefined,
    fallback?: string,
  ): string {
    if (kind === 'occasion' || kind === 'unlimited_occasion') {
      return translate('passBalance.occasion', { count: amount || 1 })
    }
    if (amount === undefined || amount === null) return fallback ? fallback : '-'
    return remainingTimeFormatter(amount)
  },

  formatCurrency(amount: number | null | undefined, currency?: string, fallback?: string): string {
    if ((amount === undefined || amount === null || Number(amount) === 0) && fallback) {
      return fallback
    }
    const code = currency || 'HUF'
    const huf = code === 'HUF'
    // The narrow symbol puts "€" after the number where hu-HU would print "EUR".
    return new Intl.NumberFormat('hu-HU', {
      style: 'currency',
      currency: code,
      currencyDisplay: 'narrowSymbol',
      minimumFractionDigits: 0,
      maximumFractionDigits: huf ? 0 : 4,
    }).format(Number(amount) || 0)
  },

  /** A forint amount grouped as formatCurrency groups it, for texts that name the currency themselves. */
  formatForintAmount(amount: number | null | undefined): string {
    return new Intl.NumberFormat('hu-HU', { maximumFractionDigits: 0 }).format(Number(amount) || 0)
  },

  statusBadgeColor(value: string | null | undefined): BadgeColor {
    return (value !== undefined && value !== null && BADGE_COLORS.get(value)) || 'grey'
  },

  statusBadge(value: string | null | undefined, label?: string | null): BadgeCell {
    return {
      kind: 'badge',
      color: DataTableUtils.statusBadgeColor(value),
      text: label ? label : (value ?? ''),
    }
  },

  boolean(value: unknown): IconCell {
    return { kind: 'icon', icon: value ? 'check' : 'x' }
  },

  /** Fails when parseJson is set and the text is no JSON; the table shows that failure. */
  array(values: unknown, parseJson = false): string {
    if (values === undefined || values === null || values === '') return '-'
    const list = parseJson && typeof values === 'string' ? (JSON.parse(values) as unknown) : values
    if (!Array.isArray(list) || list.length === 0) return '-'
    return list.map((v) => String(v)).join(', ')
  },

  avatar(mediaId: string | number | null | undefined): AvatarCell {
    if (isMissing(mediaId)) return { kind: 'avatar', src: '/no_image.png', bordered: false }
    return { kind: 'avatar', src: MediaHelper.getImageUrl(mediaId), bordered: true, size: 'small' }
  },

  review(score: number | null | undefined): IconCell[] {
    const s = Number(score) || 0
    return [0, 1, 2, 3, 4].map((n) => ({
      kind: 'icon',
      icon: 'star',
      color: n < s ? 'yellow' : 'grey',
    }))
  },
}

// How the report pages show money, counts and days.
import { DataTableUtils } from '@/lib/data-table-utils'

type Amount = number | null | undefined

const COUNT = new Intl.NumberFormat('hu-HU')
const DECIMAL = new Intl.NumberFormat('hu-HU', {
  minimumFractionDigits: 0,
  maximumFractionDigits: 2,
})
const AXIS_MONEY = new Intl.NumberFormat('hu-HU', { maximumFractionDigits: 0 })
const SHORT_DATE = new Intl.DateTimeFormat('hu-HU', { month: 'short', day: 'numeric' })
const LONG_DATE = new Intl.DateTimeFormat('hu-HU', {
  year: 'numeric',
  month: 'long',
  day: 'numeric',
})

const amount = (value: Amount) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)

export function formatReportMoney(value: Amount): string {
  return DataTableUtils.formatCurrency(amount(value))
}

/** Money on a chart's value axis and bar labels: the number and "Ft". */
export function formatReportAxisMoney(value: Amount): string {
  return `${AXIS_MONEY.format(amount(value))} Ft`
}

export function formatReportCount(value: Amount): string {
  return COUNT.format(amount(value))
}

/** A rate in per cent as counted: 12.5 → "12,5%". */
export function formatReportPercent(value: Amount): string {
  return `${formatReportCount(value)}%`
}

/** A fractional figure (an average) with at most two decimals. */
export function formatReportDecimal(value: Amount): string {
  return DECIMAL.format(amount(value))
}

/** A record's date and local clock time; "-" without one. */
export function formatReportDateTime(value: string | Date | null | undefined): string {
  if (value === null || value === undefined || value === '') return '-'
  return DataTableUtils.dateTimeFormatter(value, '-')
}

/** How a figure's meaning is coloured on the report pages. */
export type ReportTone =
  | 'green'
  | 'red'
  | 'amber'
  | 'blue'
  | 'sky'
  | 'violet'
  | 'emerald'
  | 'rose'
  | 'indigo'
  | 'teal'
  | 'muted'

/** Text colour of each tone. */
export const REPORT_TONE_TEXT: Readonly<Record<ReportTone, string>> = {
  green: 'text-green-700 dark:text-green-400',
  red: 'text-red-700 dark:text-red-400',
  amber: 'text-amber-700 dark:text-amber-400',
  blue: 'text-blue-700 dark:text-blue-400',
  violet: 'text-violet-700 dark:text-violet-400',
  sky: 'text-sky-700 dark:text-sky-400',
  emerald: 'text-emerald-700 dark:text-emerald-400',
  rose: 'text-rose-700 dark:text-rose-400',
  indigo: 'text-indigo-700 dark:text-indigo-400',
  teal: 'text-teal-700 dark:text-teal-400',
  muted: 'text-muted-foreground',
}

/** Pill colours of each tone. */
export const REPORT_TONE_PILL: Readonly<Record<ReportTone, string>> = {
  green: 'bg-green-100 text-green-800',
  red: 'bg-red-100 text-red-800',
  amber: 'bg-amber-100 text-amber-800',
  blue: 'bg-blue-100 text-blue-800',
  violet: 'bg-violet-100 text-violet-800',
  sky: 'bg-sky-100 text-sky-800',
  emerald: 'bg-emerald-100 text-emerald-800',
  rose: 'bg-rose-100 text-rose-800',
  indigo: 'bg-indigo-100 text-indigo-800',
  teal: 'bg-teal-100 text-teal-800',
  muted: 'bg-muted text-muted-foreground',
}

/** A signed amount: a surplus is green, a deficit red, nothing muted. */
export function reportSignTone(value: Amount): ReportTone {
  const n = amount(value)
  return n > 0 ? 'green' : n < 0 ? 'red' : 'muted'
}

// A bare calendar date reads as midnight UTC and is shown in the station's zone.
function dateOfText(text: string | null | undefined): Date | null {
  if (!text) return null
  const date = new Date(text)
  return Number.isNaN(date.getTime()) ? null : date
}

export function formatReportShortDate(text: string | null | undefined): string {
  const date = dateOfText(text)
  return date ? SHORT_DATE.format(date) : '-'
}

export function formatReportLongDate(text: string | null | undefined): string {
  const date = dateOfText(text)
  return date ? LONG_DATE.format(date) : '-'
}

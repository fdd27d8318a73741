// How the report pages show money, counts and days.
import { DataTableUtils } from '@/lib/data-table-utils'

type Amount = number | null | undefined

const COUNT = new Intl.NumberFormat('hu-HU')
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

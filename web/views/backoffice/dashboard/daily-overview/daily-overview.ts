// The daily overview's answers, their empty values, and how they become chart
// and table rows. All sums are the back end's; only the shape changes here.
import { messageKey } from '@/core/i18n'
import { numberOf } from '../charts'
import { formatReportShortDate, listOf } from '../reports'

type Amount = number | null | undefined
type Translate = (key: string) => string
type Entry = Record<string, unknown>

export interface SalesSummary {
  total: Amount
  cash: Amount
  card: Amount
  productSales: Amount
  tanningRevenue: Amount
  other: Amount
}
export interface CountAndValue {
  count?: Amount
  value?: Amount
}
export interface PassTypeUsage {
  passTypeId?: string
  passTypeName?: string
  sessionCount?: Amount
  coveredValue?: Amount
  usedSeconds?: Amount
}
export interface TanningSales {
  direct: CountAndValue
  passBased: CountAndValue & { byPassType: PassTypeUsage[] }
  total: CountAndValue
}
export interface ProductSale {
  productId?: string
  productName?: string
  quantity?: Amount
  value?: Amount
}
export interface ProductSales {
  items: ProductSale[]
  total: { quantity: Amount; value: Amount }
}
export interface Discounts {
  productDiscount: Amount
  tanningDiscount: Amount
  totalDiscount: Amount
}
export interface DeviceSessions {
  placeNumber?: number | string
  label?: string | null
  value?: Amount
}

export const emptySalesSummary = (): SalesSummary => ({
  total: 0,
  cash: 0,
  card: 0,
  productSales: 0,
  tanningRevenue: 0,
  other: 0,
})
export const emptyList = <T>(): T[] => []
export const emptyTanningSales = (): TanningSales => ({
  direct: { count: 0, value: 0 },
  passBased: { count: 0, value: 0, byPassType: [] },
  total: { count: 0, value: 0 },
})
export const emptyProductSales = (): ProductSales => ({
  items: [],
  total: { quantity: 0, value: 0 },
})
export const emptyDiscounts = (): Discounts => ({
  productDiscount: 0,
  tanningDiscount: 0,
  totalDiscount: 0,
})

export type DailyRow = { date: string } & Record<string, number | string>

/** One row per entry: its short date and each named field as a number. */
export function toDailyRows(
  entries: readonly Entry[] | null | undefined,
  fields: readonly string[],
) {
  return listOf(entries).map((entry) => {
    const row: DailyRow = { date: formatReportShortDate(entry.date as string | undefined) }
    for (const field of fields) row[field] = numberOf(entry[field])
    return row
  })
}

/**
 * One row per date, in the order the dates first appear; each entry sets its
 * series' field in its date's row (a later one of the same series wins), and
 * a series a date lacks is 0.
 */
export function pivotDailyRows(
  entries: readonly Entry[] | null | undefined,
  valueField: string,
  seriesField: string,
  series: readonly string[],
) {
  const rows = new Map<string, DailyRow>()
  for (const entry of listOf(entries)) {
    const day = String(entry.date ?? '')
    let row = rows.get(day)
    if (!row) {
      row = { date: formatReportShortDate(day) }
      rows.set(day, row)
    }
    row[String(entry[seriesField])] = numberOf(entry[valueField])
  }
  return [...rows.values()].map((row) => {
    for (const name of series) if (typeof row[name] !== 'number') row[name] = 0
    return row
  })
}

const SUFFIXES: Readonly<Record<string, string>> = { '1': 'es', '2': 'es', '3': 'as', '4': 'es' }
const FIVE = messageKey(
  'auto.views.backoffice.dashboard.daily.overview.dailyoverviewdevicesessionchart.751',
)

/** A tanning bed by its label, else its place number: "3-as gép", "5-ös gép", "6-es gép". */
export function bedName(entry: DeviceSessions, translate: Translate): string {
  const name = entry.label ? entry.label : String(entry.placeNumber ?? '')
  const last = name.slice(-1)
  const suffix = last === '5' ? translate(FIVE) : (SUFFIXES[last] ?? 'es')
  return `${name}-${suffix} gép`
}

/** Seconds as "45 mp" below a minute, else "1 p 01 mp"; none or negative is "0 mp". */
export function formatReportDuration(seconds: Amount): string {
  const total = Math.max(0, Math.floor(numberOf(seconds)))
  if (total < 60) return `${total} mp`
  const rest = String(total % 60).padStart(2, '0')
  return `${Math.floor(total / 60)} p ${rest} mp`
}

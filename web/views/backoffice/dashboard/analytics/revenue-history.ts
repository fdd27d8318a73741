// The revenue history as the back end answers it: one row per period, its label
// in `name` and one numeric field per series.
import { DataTableUtils } from '@/lib/data-table-utils'
import { numberOf, type ChartRow, type DashboardTableColumn } from '../charts/chart-kit'

export type RevenueChartRow = { name?: unknown } & Record<string, unknown>

/** The series: every field but `name`, in the order of first appearance, row by row. */
export function revenueSeries(rows: readonly RevenueChartRow[]): string[] {
  const series = new Set<string>()
  for (const row of rows) for (const key of Object.keys(row)) if (key !== 'name') series.add(key)
  return [...series]
}

export const formatRevenue = (value: number) => DataTableUtils.formatCurrency(value)

/** The chart's rows: a series missing from a row counts 0. */
export function revenueChartRows(rows: readonly RevenueChartRow[], series: readonly string[]) {
  return rows.map<ChartRow>((row) => {
    const out: ChartRow = { name: row.name }
    for (const s of series) out[s] = numberOf(row[s])
    return out
  })
}

/** The list form's rows: the period's label ("-" when empty) and each series' amount. */
export function revenueTableRows(rows: readonly RevenueChartRow[], series: readonly string[]) {
  return rows.map<Record<string, string>>((row) => {
    const name = row.name === undefined || row.name === null ? '' : String(row.name)
    const out: Record<string, string> = { name: name === '' ? '-' : name }
    for (const s of series) out[s] = formatRevenue(numberOf(row[s]))
    return out
  })
}

export function revenueTableColumns(periodLabel: string, series: readonly string[]) {
  return [
    { key: 'name', label: periodLabel },
    ...series.map<DashboardTableColumn>((s) => ({ key: s, label: s, align: 'right' })),
  ]
}

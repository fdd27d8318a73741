// Chart rows of a report: the label under the chart's index field and one
// number per series under the series' shown name, so the legend, the tooltip
// and the rows always name a series alike. Build them from the translated
// names, inside the computed that reads the language, and a language switch
// renames the rows with the series.
import { numberOf, type ChartRow } from '../charts'

export interface ReportSeries<T> {
  /** The series' name as shown. */
  name: string
  value: (item: T) => unknown
}

export interface ReportChart {
  rows: ChartRow[]
  categories: string[]
}

export function reportChart<T>(
  items: readonly T[],
  index: string,
  label: (item: T) => unknown,
  series: readonly ReportSeries<T>[],
): ReportChart {
  const rows = items.map((item) => {
    const row: ChartRow = { [index]: String(label(item) ?? '') }
    for (const s of series) row[s.name] = numberOf(s.value(item))
    return row
  })
  return { rows, categories: series.map((s) => s.name) }
}

/** The entries of a report's list field; an answer without one has none. */
export function listOf<T>(value: readonly T[] | null | undefined): readonly T[] {
  return Array.isArray(value) ? value : []
}

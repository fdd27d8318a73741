import type { VNodeChild } from 'vue'
import type { CellContent } from './cell-view'

export type RowRecord = Record<string, unknown>

export interface TableRowContext<T = RowRecord> {
  original: T
  index: number
}

export interface CellContext<T = RowRecord> {
  row: TableRowContext<T>
  getValue: () => unknown
  column: { accessorKey: string }
}

export interface TableColumn<T = RowRecord> {
  accessorKey: string
  header?: string | (() => VNodeChild)
  /** Text, view elements, or the cells of the shared formatters (`DataTableUtils`). */
  cell?: (context: CellContext<T>) => CellContent
}

export type TableState = 'loading' | 'failed' | 'empty'

/** The row a table shows instead of its records, or null when it shows them. */
export function tableState(loading: boolean, failed: boolean, count: number): TableState | null {
  if (loading) return 'loading'
  if (failed) return 'failed'
  return count === 0 ? 'empty' : null
}

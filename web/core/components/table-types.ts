import type { VNodeChild } from 'vue'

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
  cell?: (context: CellContext<T>) => VNodeChild
}

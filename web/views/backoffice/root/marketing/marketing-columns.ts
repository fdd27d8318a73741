// Table columns and row handling that the marketing lists share.
import { ref } from 'vue'
import type { CellContext, RowRecord, TableColumn } from '@/core/components/table-types'
import { richTextCell } from '@/core/components/rich-text-cell'
import { DataTableUtils } from '@/lib/data-table-utils'
import { valueText } from '@/core/i18n/value-text'
import { UserHelper, type Person } from '@/lib/user-helper'

const text = (value: unknown) => (value === undefined || value === null ? '' : String(value))

/** A `status` badge labelled with the status's text. */
export function statusColumn(): TableColumn {
  return {
    accessorKey: 'status',
    cell: ({ getValue }) => {
      const status = text(getValue())
      return status === '' ? '' : DataTableUtils.statusBadge(status, valueText('status', status))
    },
  }
}

/** A badge of `accessor`'s value, labelled with its option text when `named`, else the value. */
export function badgeColumn(accessorKey: string, named = false): TableColumn {
  return {
    accessorKey,
    cell: ({ getValue }) => {
      const value = text(getValue())
      if (value === '') return ''
      return DataTableUtils.statusBadge(value, named ? valueText('option', value) : value)
    },
  }
}

/** Ticks and crosses, one column per flag. */
export function flagColumns(keys: readonly string[]): TableColumn[] {
  return keys.map((accessorKey) => ({
    accessorKey,
    cell: ({ getValue }: CellContext) => DataTableUtils.boolean(getValue() === true),
  }))
}

/** Stored rich text, sanitised; an empty description is an empty cell. */
export const descriptionColumn: TableColumn = {
  accessorKey: 'description',
  cell: (context) => (text(context.getValue()).trim() === '' ? '' : richTextCell(context)),
}

export function dateTimeColumn(accessorKey: string, fallback = ''): TableColumn {
  return {
    accessorKey,
    cell: ({ getValue }) => {
      const value = getValue()
      return value === undefined || value === null || value === ''
        ? fallback
        : DataTableUtils.dateTimeFormatter(value as string)
    },
  }
}

export function personColumn(accessorKey: string): TableColumn {
  return {
    accessorKey,
    cell: ({ getValue }) => UserHelper.getFullName(getValue() as Person | null | undefined),
  }
}

/** The id of the row chosen for a details dialog; '' while none is open. */
export function useRowChoice() {
  const detailId = ref('')
  function rowSelected({ row }: { row: RowRecord }) {
    detailId.value = row.id === undefined || row.id === null ? '' : String(row.id)
  }
  return { detailId, rowSelected }
}

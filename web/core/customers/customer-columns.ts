// The columns of the customer's record lists.
import type { TableColumn } from '@/core/components'
import { DataTableUtils } from '@/lib/data-table-utils'
import { UserHelper, type Person } from '@/lib/user-helper'
import { statusCell } from '@/core/sales/pass-texts'

type Row = Record<string, unknown>
const type = (row: Row) => (row.passType as { type?: string } | null | undefined)?.type

const status: TableColumn = {
  accessorKey: 'status',
  cell: ({ row }) => statusCell(row.original.status),
}
const asSent = (key: string): TableColumn => ({
  accessorKey: key,
  cell: ({ row }) => String(row.original[key] ?? ''),
})
const owner: TableColumn = {
  accessorKey: 'user',
  cell: ({ row }) => UserHelper.getFullName(row.original.user as Person | null),
}

export const CHECKOUT_COLUMNS: TableColumn[] = [
  status,
  asSent('createdAt'),
  owner,
  {
    accessorKey: 'subtotal',
    cell: ({ row }) => DataTableUtils.formatCurrency(row.original.subtotal as number),
  },
]

export const PASS_COLUMNS: TableColumn[] = [
  status,
  {
    accessorKey: 'createdAt',
    cell: ({ row }) => DataTableUtils.dateTimeFormatter(row.original.createdAt as string),
  },
  owner,
  { accessorKey: 'passType.name' },
  {
    accessorKey: 'passType.originalSeconds',
    cell: ({ row }) =>
      DataTableUtils.passBalanceFormatter(
        (row.original.passType as { originalSeconds?: number } | null)?.originalSeconds,
        type(row.original),
      ),
  },
  {
    accessorKey: 'currentBalance',
    cell: ({ row }) =>
      DataTableUtils.passBalanceFormatter(
        row.original.currentBalance as number,
        type(row.original),
      ),
  },
]

export const SESSION_COLUMNS: TableColumn[] = [
  status,
  asSent('createdAt'),
  { accessorKey: 'studio.name' },
  { accessorKey: 'device.name' },
  {
    accessorKey: 'seconds',
    cell: ({ row }) => DataTableUtils.remainingTimeFormatter(row.original.seconds as number),
  },
]

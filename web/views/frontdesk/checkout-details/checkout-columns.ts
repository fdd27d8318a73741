// The columns of the purchase list and the price-offer list.
import { t } from '@/core/i18n'
import type { TableColumn } from '@/core/components/table-types'
import { DataTableUtils } from '@/lib/data-table-utils'
import { statusCell } from '@/core/sales/pass-texts'
import { labelOr, personName, textOf } from './checkout-cells'

/** A badge whose text is the catalogue's label of the value. */
function labelBadge(key: string, prefix: string, empty = ''): TableColumn {
  return {
    accessorKey: key,
    cell: ({ row }) => {
      const value = textOf(row.original[key])
      if (value === undefined) return empty
      return DataTableUtils.statusBadge(value, labelOr(`${prefix}.${value}`, value))
    },
  }
}

const COLUMNS: Record<string, TableColumn> = {
  type: labelBadge('type', 'option'),
  status: { accessorKey: 'status', cell: ({ row }) => statusCell(row.original.status) },
  paymentMode: {
    ...labelBadge('paymentMode', 'order.paymentMethod', '-'),
    header: () => t('order.paymentMethod.label'),
  },
  createdAt: {
    accessorKey: 'createdAt',
    cell: ({ row }) => DataTableUtils.dateTimeFormatter(row.original.createdAt as string),
  },
  user: { accessorKey: 'user', cell: ({ row }) => personName(row.original.user) },
  subtotal: {
    accessorKey: 'subtotal',
    cell: ({ row }) =>
      DataTableUtils.formatCurrency(row.original.subtotal as number, textOf(row.original.currency)),
  },
  source: labelBadge('source', 'source'),
}

const pick = (...keys: string[]) => keys.map((k) => COLUMNS[k]!)

export const PURCHASE_COLUMNS = pick(
  'type',
  'status',
  'paymentMode',
  'createdAt',
  'user',
  'subtotal',
  'source',
)
export const PRICE_OFFER_COLUMNS = pick('source', 'status', 'createdAt', 'user', 'subtotal')

/** The payment modes the purchase list filters on, in the order offered. */
export const PAYMENT_MODES = [
  'cash',
  'card',
  'kiosk',
  'nothing',
  'bank_transfer',
  'pre_bank_transfer',
  'online',
] as const

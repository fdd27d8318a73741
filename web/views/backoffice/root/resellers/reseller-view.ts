// What the reseller screens show of a reseller and of a reseller request, and
// the form of a request filed by staff.
import * as z from 'zod'
import { Role } from '@/core/auth'
import type { ContentRow, TableColumn } from '@/core/components'
import { optionalText, requiredName } from '@/core/forms/field-schemas'
import { valueText } from '@/core/i18n/value-text'
import { DataTableUtils } from '@/lib/data-table-utils'
import { UserHelper } from '@/lib/user-helper'

export type RequestStatus = 'pending' | 'accepted' | 'rejected' | 'revoked'

export interface ResellerRequest {
  id: string
  createdAt?: string | null
  status?: RequestStatus | null
  user?: { id?: string; email?: string; firstName?: string; lastName?: string } | null
  companyName?: string | null
  taxNumber?: string | null
  euTaxNumber?: string | null
  [field: string]: unknown
}

/** Only administrators decide, and only while the request waits for a decision. */
export const DECIDING_ROLES: string[] = [Role.ADMIN, Role.SUPERADMIN]

export function isUndecided(request: ResellerRequest | null | undefined): boolean {
  return request?.status === 'pending'
}

export const RESELLER_COLUMNS: TableColumn[] = [
  'companyName',
  'firstName',
  'lastName',
  'email',
  'phoneNumber',
  'taxNumber',
].map((accessorKey) => ({ accessorKey }))

export const REQUEST_COLUMNS: TableColumn<ResellerRequest>[] = [
  {
    accessorKey: 'createdAt',
    cell: ({ row }) => DataTableUtils.dateTimeFormatter(row.original.createdAt),
  },
  {
    accessorKey: 'status',
    cell: ({ row }) => {
      const status = row.original.status
      return status ? DataTableUtils.statusBadge(status, valueText('status', status)) : '-'
    },
  },
  { accessorKey: 'user.email' },
  { accessorKey: 'user.firstName' },
  { accessorKey: 'user.lastName' },
  { accessorKey: 'companyName' },
  { accessorKey: 'taxNumber' },
  { accessorKey: 'euTaxNumber' },
]

export const REQUEST_ROWS: ContentRow[] = [
  {
    property: 'createdAt',
    title: 'users.createdAt.title',
    formatter: (value) => DataTableUtils.dateTimeFormatter(value as string, ''),
  },
  {
    property: 'user',
    title: 'users.fullName.title',
    formatter: (value) => (value ? UserHelper.getFullName(value as Record<string, unknown>) : ''),
  },
  { property: 'companyName', title: 'users.companyName.title' },
  { property: 'taxNumber', title: 'users.taxNumber.title' },
  { property: 'euTaxNumber', title: 'users.euTaxNumber.title' },
]

// The customer look-up draws itself as required; the back end decides about a request
// without one.
export const resellerRequestSchema = z.object({
  userId: optionalText(),
  companyName: optionalText(),
  taxNumber: requiredName(),
  euTaxNumber: optionalText(),
})

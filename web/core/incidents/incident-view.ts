// How the incidents screen shows an incident and what its two forms write. The
// message is what a customer typed at the kiosk: it is only ever shown as text.
import * as z from 'zod'
import type { ContentRow } from '@/core/components/content-rows'
import type { TableColumn } from '@/core/components/table-types'
import { t } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'
import { UserHelper, type Person } from '@/lib/user-helper'
import type { Id } from '@/services/models'

export const INCIDENT_SEVERITIES = ['low', 'medium', 'high', 'urgent'] as const
export type IncidentSeverity = (typeof INCIDENT_SEVERITIES)[number]
export type IncidentStatus = 'open' | 'resolved'

export interface Incident {
  id?: Id | null
  type?: string | null
  status?: IncidentStatus | string | null
  severity?: IncidentSeverity | string | null
  message?: string | null
  studio?: { id?: Id | null; name?: string | null } | null
  createdAt?: string | null
  createdBy?: Person | null
  resolvedAt?: string | null
  resolvedBy?: Person | null
  resolveMessage?: string | null
  media?: { id?: Id | null } | null
  [field: string]: unknown
}

export const isResolved = (incident: Incident | null | undefined) => incident?.status === 'resolved'

export const hasPhoto = (incident: Incident | null | undefined) =>
  incident?.media?.id !== undefined && incident?.media?.id !== null && incident?.media?.id !== ''

const badge = (value: unknown, prefix: string) => {
  if (value === undefined || value === null || value === '') return '-'
  const text = String(value)
  return DataTableUtils.statusBadge(text, t(`${prefix}.${text}`))
}

export const INCIDENT_COLUMNS: TableColumn<Incident>[] = [
  { accessorKey: 'type', cell: ({ row }) => badge(row.original.type, 'option') },
  { accessorKey: 'status', cell: ({ row }) => badge(row.original.status, 'status') },
  { accessorKey: 'studio.name' },
  { accessorKey: 'severity', cell: ({ row }) => badge(row.original.severity, 'option') },
  { accessorKey: 'message' },
  {
    accessorKey: 'createdAt',
    cell: ({ row }) => DataTableUtils.dateTimeFormatter(row.original.createdAt),
  },
]

function row(property: string, formatter?: ContentRow['formatter']): ContentRow {
  return {
    property,
    title: `incidents.${property}.title`,
    description: `incidents.${property}.description`,
    ...(formatter ? { formatter } : {}),
  }
}

const dateTime = (value: unknown) => DataTableUtils.dateTimeFormatter(value as string | null)

export const INCIDENT_ROWS: ContentRow[] = [
  row('status'),
  row('createdAt', dateTime),
  row('createdBy', (value) => UserHelper.getFullName(value as Person | null)),
  row('studio.name'),
  row('severity'),
  row('message'),
  row('resolvedAt', dateTime),
  row('resolvedBy', (value) => UserHelper.getFullName(value as Person | null, '')),
  row('resolveMessage'),
]

// Blanks alone say nothing: they count as an empty field.
const required = () => z.string().trim().min(1, 'Kötelező')

export const incidentSchema = z.object({
  severity: z.enum(INCIDENT_SEVERITIES).default('medium'),
  message: required(),
})

export const resolveSchema = z.object({ resolveMessage: required() })

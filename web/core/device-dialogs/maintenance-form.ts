import { z } from 'zod'
import { DataTableUtils } from '@/lib/data-table-utils'
import { UserHelper, type Person } from '@/lib/user-helper'

export const MAINTENANCE_TYPES = ['lamp_reset', 'other'] as const

export const maintenanceSchema = z.object({
  date: z.string().optional(),
  type: z.enum(MAINTENANCE_TYPES),
  comment: z.string().optional(),
  cost: z.number().min(0).optional(),
})

const two = (n: number) => String(n).padStart(2, '0')

/** The station's local day as eight digits, year first, as the masked date field takes it. */
export function localDayDigits(now: Date): string {
  return `${String(now.getFullYear()).padStart(4, '0')}${two(now.getMonth() + 1)}${two(now.getDate())}`
}

/** What a new entry starts with at every opening. */
export function maintenanceDefaults(now: Date) {
  return { date: localDayDigits(now), type: 'other', comment: '', cost: 0 }
}

function missing(value: unknown): boolean {
  return value === undefined || value === null || value === ''
}

/** The cells of one maintenance entry as the log shows them. */
export function maintenanceCells(entry: Record<string, unknown>) {
  const date = missing(entry.date)
    ? ''
    : DataTableUtils.dateFormatter(entry.date as string | number | Date)
  const comment = typeof entry.comment === 'string' ? entry.comment : ''
  return {
    date: date === '' ? '—' : date,
    runningSeconds: missing(entry.runningSeconds)
      ? '—'
      : DataTableUtils.tanningBedRunningTimeFormatter(Number(entry.runningSeconds)),
    createdBy: UserHelper.getFullName(entry.createdBy as Person | null | undefined),
    comment: comment.trim() === '' ? '-' : comment,
    cost: DataTableUtils.formatCurrency(Number(entry.cost) || 0),
  }
}

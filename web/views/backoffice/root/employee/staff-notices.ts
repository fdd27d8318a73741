// How the presences, notices and goals read: a presence's length and whose it is, a
// cleaned bed's fields, the notice and goal counters, the goal forms and the progress donut.
import * as z from 'zod'
import type { ContentRow } from '@/core/components/content-rows'
import { t } from '@/core/i18n'
import {
  optionalText,
  requiredChoice,
  requiredName,
  requiredNumber,
} from '@/core/forms/field-schemas'
import { DataTableUtils, toDate, type BadgeCell } from '@/lib/data-table-utils'
import { UserHelper, type Person } from '@/lib/user-helper'
import type { Id } from '@/services/models'

export interface NamedRef {
  id?: Id | null
  name?: string | null
  [field: string]: unknown
}

export interface EmployeePresence {
  id?: Id | null
  employee?: (Person & { user?: Person | null }) | null
  user?: Person | null
  studio?: NamedRef | null
  startedAt?: string | null
  endedAt?: string | null
  automaticallyEnded?: boolean | null
  [field: string]: unknown
}

export interface CleanedBed {
  id?: Id | null
  placeNumber?: number | string | null
  type?: string | null
  [field: string]: unknown
}

export interface CleanedDevice extends CleanedBed {
  device?: CleanedBed | null
  createdAt?: string | null
  statusSetToReady?: boolean | null
}

export interface GoalProgress {
  goal?: { id?: Id | null; name?: string | null; description?: string | null; repeat?: unknown }
  progress?: unknown
}

/**
 * Seconds from the start to the end, to the nearest whole second and never below 0;
 * none while the presence is open or when either time does not read as a time.
 */
export function presenceSeconds(startedAt: unknown, endedAt: unknown): number | undefined {
  const start = timeOf(startedAt)
  const end = timeOf(endedAt)
  if (!start || !end) return undefined
  return Math.max(0, Math.round((end.getTime() - start.getTime()) / 1000))
}

function timeOf(value: unknown): Date | undefined {
  if (value === undefined || value === null || value === '') return undefined
  if (!(value instanceof Date) && typeof value !== 'string' && typeof value !== 'number')
    return undefined
  return toDate(value)
}

/** The duration badge: hours and two-digit minutes, or "-" when there is no duration. */
export function durationCell(presence: EmployeePresence): BadgeCell | string {
  const seconds = presenceSeconds(presence.startedAt, presence.endedAt)
  if (seconds === undefined) return '-'
  return {
    kind: 'badge',
    color: 'primary',
    text: DataTableUtils.tanningBedRunningTimeFormatter(seconds),
  }
}

/** Amber when the back end closed the presence, green when the cleaner did. */
export function closingCell(presence: EmployeePresence): BadgeCell {
  const automatic = presence.automaticallyEnded === true
  return {
    kind: 'badge',
    color: automatic ? 'yellow' : 'green',
    text: t(`employeePresences.automaticallyEnded.${automatic ? 'yes' : 'no'}`),
  }
}

/** The cleaner's name from the employee's account, the employee, or the user, in that order. */
export function presenceName(presence: EmployeePresence): string {
  const person = presence.employee?.user ?? presence.employee ?? presence.user ?? null
  return UserHelper.getFullName(person)
}

export function studioText(studio: NamedRef | null | undefined): string {
  const name = studio?.name
  return typeof name === 'string' && name !== '' ? name : '-'
}

export function timeText(value: unknown): string {
  return DataTableUtils.dateTimeFormatter(value as string | null | undefined, '-')
}

/** The bed of a cleaned-device record; a record without `device` carries the bed's fields. */
export function bedOf(record: CleanedDevice): CleanedBed {
  return record.device ?? record
}

export function bedTypeText(bed: CleanedBed): string {
  return typeof bed.type === 'string' && bed.type !== '' ? t(`type.${bed.type}`) : '-'
}

export function placeNumberText(bed: CleanedBed): string {
  const n = bed.placeNumber
  return n === undefined || n === null || n === '' ? '-' : String(n)
}

function count(value: unknown): number {
  const n = Number(value)
  return Number.isFinite(n) ? n : 0
}

export function visitsText(visits: unknown): string {
  return t('employeeNews.visits.count', { count: count(visits) })
}

export function seenText(seen: unknown, total: unknown): string {
  return t('employeeNews.employeeVisitedCount.count', { seen: count(seen), total: count(total) })
}

const shownTime = (value: unknown) => DataTableUtils.dateTimeFormatter(value as string | null)
const fullName = (value: unknown) => (value ? UserHelper.getFullName(value as Person) : undefined)

function row(entity: string, property: string, more: Partial<ContentRow> = {}): ContentRow {
  return { property, title: `${entity}.${property}.title`, ...more }
}

export const NEWS_ROWS: ContentRow[] = [
  row('employeeNews', 'createdAt', {
    description: 'employeeNews.createdAt.description',
    formatter: shownTime,
  }),
  row('employeeNews', 'createdBy', {
    description: 'employeeNews.createdBy.description',
    formatter: fullName,
  }),
  row('employeeNews', 'name'),
  row('employeeNews', 'description', { richText: true }),
]

export const GOAL_ROWS: ContentRow[] = [
  row('employeeGoals', 'createdAt', {
    description: 'employeeGoals.createdAt.description',
    formatter: shownTime,
  }),
  row('employeeGoals', 'name'),
  row('employeeGoals', 'description', { richText: true }),
]

export const newsSchema = z.object({ name: requiredName(), description: optionalText() })

export const GOAL_TYPES = [
  'min_daily_sales',
  'min_daily_sessions',
  'shift_cancellation',
  'shift_swap',
  'shift_start_delay',
] as const
export const GOAL_PERIODS = ['daily', 'weekly', 'monthly', 'quarterly'] as const

/** A calendar day as the form's day pop-over holds it. */
const requiredDay = () =>
  z.preprocess(
    (v) => (v === '' || v === null ? undefined : v),
    z.string({ error: 'Kötelező' }).regex(/^\d{4}-\d{2}-\d{2}$/, 'Kötelező'),
  )

const goalFields = {
  name: requiredName(),
  description: optionalText(),
  type: requiredChoice(GOAL_TYPES),
  period: requiredChoice(GOAL_PERIODS),
  repeat: requiredNumber(z.number().int().min(1)),
  target: requiredNumber(z.number().min(0)),
  score: requiredNumber(z.number()),
}

/** The dates are set once, when the goal is made; the goal keeps them afterwards. */
export const newGoalSchema = z.object({
  name: goalFields.name,
  description: goalFields.description,
  start: requiredDay(),
  end: requiredDay(),
  type: goalFields.type,
  period: goalFields.period,
  repeat: goalFields.repeat,
  target: goalFields.target,
  score: goalFields.score,
})
export const goalSchema = z.object(goalFields)

export interface DonutSlice {
  name: 'done' | 'missing'
  total: number
}

/** Green then grey: what is done and what is missing; done beyond the count fills the donut. */
export const PROGRESS_COLORS = ['#16a34a', '#d1d5db']

export function progressOf(item: GoalProgress): { done: number; repeat: number } {
  const repeat = Math.max(0, count(item.goal?.repeat))
  const done = Math.max(0, count(item.progress))
  return { done, repeat }
}

export function donutSlices(item: GoalProgress): DonutSlice[] {
  const { done, repeat } = progressOf(item)
  const filled = Math.min(done, repeat)
  return [
    { name: 'done', total: filled },
    { name: 'missing', total: repeat - filled },
  ]
}

export function progressText(item: GoalProgress): string {
  const { done, repeat } = progressOf(item)
  return `${done} / ${repeat}`
}

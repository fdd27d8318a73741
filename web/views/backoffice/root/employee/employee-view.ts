// How the employees section shows and writes a staff record: studio names (the
// internal stores by their own texts), the weekly hours, the role's label, the
// details rows and the two form schemas.
import * as z from 'zod'
import type { ContentRow } from '@/core/components/content-rows'
import { t } from '@/core/i18n'
import { valueText } from '@/core/i18n/value-text'
import { optionalText, requiredChoice, requiredNumber } from '@/core/forms/field-schemas'
import { DataTableUtils } from '@/lib/data-table-utils'
import { UserHelper, type Person } from '@/lib/user-helper'
import type { Id } from '@/services/models'

export interface NamedRef {
  id?: Id | null
  name?: string | null
  [field: string]: unknown
}

export interface Employee {
  id?: Id | null
  createdAt?: string | null
  user?: (Person & { email?: string | null }) | null
  badge?: { id?: Id | null; [field: string]: unknown } | null
  jobType?: NamedRef | null
  studio?: NamedRef | null
  studios?: NamedRef[] | null
  subcompany?: NamedRef | null
  contractType?: string | null
  weeklyWorkingHours?: number | null
  hourlyRate?: number | null
  weekendHourlyRate?: number | null
  newbie?: boolean | null
  canCashoutSalary?: boolean | null
  type?: string | null
  [field: string]: unknown
}

export const EMPLOYEE_TYPES = ['employee', 'manager', 'studio_manager', 'service', 'sales'] as const
export const CONTRACT_TYPES = ['monthly', 'daily'] as const

const INTERNAL = 'INTERNAL_'

/** A studio's shown name: the company's internal stores by their own text, never raw. */
export function studioName(studio: NamedRef | null | undefined): string {
  const name = studio?.name ?? ''
  return name.includes(INTERNAL) ? t(`studios.internal.${name}`) : name
}

/** Every studio the employee works in, else the default studio alone. */
export function studiosText(employee: Employee): string {
  const studios = employee.studios ?? []
  if (studios.length > 0) return studios.map(studioName).join(', ')
  return studioName(employee.studio)
}

/** "40óra": the hours with the unit right after them; "-" for none. */
export function weeklyHoursText(hours: unknown): string {
  const n = Number(hours)
  if (hours === null || hours === undefined || hours === '' || !Number.isFinite(n) || n === 0)
    return '-'
  return `${n}${t('auto.views.backoffice.root.employee.employeelistview.996')}`
}

/** The role's label: the group texts, which know no `sales`, then the role option's. */
export function roleLabel(type: string): string {
  const group = `group.${type}`
  const text = t(group)
  return text === group ? valueText('option', type) : text
}

const yesNo = (value: unknown) => t(value === true ? 'yes' : 'no')
const money = (value: unknown) => {
  const n = Number(value)
  return value === null || value === undefined || value === '' || !Number.isFinite(n) || n === 0
    ? undefined
    : DataTableUtils.formatCurrency(n)
}

function row(property: string, formatter?: ContentRow['formatter']): ContentRow {
  return {
    property,
    title: `employees.${property}.title`,
    description: `employees.${property}.description`,
    ...(formatter ? { formatter } : {}),
  }
}

export const EMPLOYEE_ROWS: ContentRow[] = [
  row('createdAt', (value) => DataTableUtils.dateTimeFormatter(value as string | null)),
  row('user', (value) => (value ? UserHelper.getFullName(value as Person) : undefined)),
  row('studio.name', (_value, record) => studioName((record as Employee).studio)),
  row('studios', (value) =>
    Array.isArray(value) ? (value as NamedRef[]).map(studioName).join(', ') : undefined,
  ),
  row('subcompany.name'),
  row('jobType.name'),
  row('weeklyWorkingHours'),
  row('contractType', (value) => valueText('option', value) || undefined),
  row('hourlyRate', money),
  row('weekendHourlyRate', money),
  row('canCashoutSalary', yesNo),
  row('newbie', yesNo),
]

const optionalIds = () =>
  z
    .preprocess((v) => (v === '' || v === null ? undefined : v), z.array(z.string()).optional())
    .optional()
const optionalCheck = () =>
  z.preprocess((v) => (v === '' || v === null ? undefined : v), z.boolean().optional()).optional()

const employeeFields = {
  jobTypeId: optionalText(),
  studioId: optionalText(),
  studioIds: optionalIds(),
  subcompanyId: optionalText(),
  contractType: requiredChoice(CONTRACT_TYPES),
  weeklyWorkingHours: requiredNumber(z.number().min(0)),
  hourlyRate: requiredNumber(z.number().min(0)),
  weekendHourlyRate: requiredNumber(z.number().min(0)),
  newbie: optionalCheck(),
  canCashoutSalary: optionalCheck(),
  randomPresenceCheckEnabled: optionalCheck(),
}

/** The account is chosen once, when the employee is made; an existing one keeps its own. */
export const newEmployeeSchema = z.object({ userId: optionalText(), ...employeeFields })
export const employeeSchema = z.object(employeeFields)

export const employeeRoleSchema = z.object({ type: requiredChoice(EMPLOYEE_TYPES) })

// The shift type and job type forms, fields in the order shown, and how a shift
// type's times read.
import * as z from 'zod'
import type { FieldConfigs } from '@/core/forms'
import { optionalText, requiredName } from '@/core/forms/field-schemas'
import type { Id } from '@/services/models'

export const WEEKDAY_FLAGS = [
  'mondayEnabled',
  'tuesdayEnabled',
  'wednesdayEnabled',
  'thursdayEnabled',
  'fridayEnabled',
  'saturdayEnabled',
  'sundayEnabled',
] as const

export interface JobTypeRequirement {
  jobTypeId: Id
  amount: number | null
}

export interface ShiftType {
  id?: Id
  name?: string | null
  fromHours?: number | null
  fromMinutes?: number | null
  toHours?: number | null
  toMinutes?: number | null
  jobTypeRequirements?: JobTypeRequirement[] | null
  [field: string]: unknown
}

export interface ShiftJobType {
  id: Id
  name?: string | null
  description?: string | null
  color?: string | null
  [field: string]: unknown
}

const blank = (v: unknown) => (v === '' || v === null ? undefined : v)
const whole = (max: number) => z.preprocess(blank, z.number().int().min(0).max(max))
const dayOn = () => z.preprocess(blank, z.boolean().default(true))

export const shiftTypeSchema = z.object({
  name: requiredName(),
  fromHours: whole(23),
  fromMinutes: whole(59),
  toHours: whole(23),
  toMinutes: whole(59),
  ...Object.fromEntries(WEEKDAY_FLAGS.map((flag) => [flag, dayOn()])),
})

export const SHIFT_TYPE_FIELDS: FieldConfigs = Object.fromEntries(
  WEEKDAY_FLAGS.map((flag) => [flag, { component: 'switch' as const }]),
)

export const shiftJobTypeSchema = z.object({
  name: requiredName(),
  description: requiredName(),
  color: optionalText(),
})

/** 8:05: the hours as they are, the minutes in two digits. */
export function clockText(hours: unknown, minutes: unknown): string {
  return `${Number(hours) || 0}:${String(Number(minutes) || 0).padStart(2, '0')}`
}

/** The text of stored markup, for a list that shows it unformatted. */
export function plainText(html: unknown): string {
  if (typeof html !== 'string' || html === '') return ''
  return new DOMParser().parseFromString(html, 'text/html').body.textContent ?? ''
}

/**
 * The requirements to send: the stored ones first, then the job types typed into
 * for the first time, each with the number in its field (none for a cleared one).
 */
export function requirementsOf(values: Map<string, string | number | null>): JobTypeRequirement[] {
  return [...values].map(([jobTypeId, typed]) => {
    const n = typed === '' || typed === null ? NaN : Number(typed)
    return { jobTypeId, amount: Number.isFinite(n) ? n : null }
  })
}

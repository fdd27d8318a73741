// Field schemas that many forms share. Records come from the back end with null
// for a missing value, and the form dialog writes those as the empty text, so
// every field reads an empty value as "none" before it is checked.
import * as z from 'zod'

export const blankAsNone = (value: unknown) => (value === '' || value === null ? undefined : value)
const asText = (value: unknown) =>
  value === null ? undefined : typeof value === 'number' ? String(value) : value

export function optionalText() {
  return z.preprocess(asText, z.string().optional()).optional()
}
export function requiredNumber(inner: z.ZodNumber = z.number()) {
  return z.preprocess(blankAsNone, inner)
}
export function optionalNumber(inner: z.ZodNumber = z.number()) {
  return z.preprocess(blankAsNone, inner.optional()).optional()
}
/** A number the form starts with `value` for, and that an emptied field falls back to. */
export function defaultedNumber(value: number, inner: z.ZodNumber = z.number()) {
  return z.preprocess(blankAsNone, inner.default(value))
}
/** One of the values; a missing choice reads "Kötelező" like any other missing value. */
export function requiredChoice<const T extends readonly [string, ...string[]]>(values: T) {
  return z.enum(values, {
    error: (issue) => (issue.input === undefined ? 'Kötelező' : undefined),
  })
}
export function optionalChoice<const T extends readonly [string, ...string[]]>(values: T) {
  return z.preprocess(blankAsNone, z.enum(values).optional()).optional()
}
/** A name that must not be left empty. */
export function requiredName() {
  return z.string().min(1, 'Kötelező')
}

const STORED_DAY = /^(\d{4})-(\d{2})-(\d{2})/

/**
 * The calendar day a date field holds, as a local midnight: the day chosen in the
 * calendar, or the day a loaded record names (its first ten characters), so a
 * stored "2026-04-01" is 1 April in every time zone. Undefined for no day.
 */
export function dayOfValue(value: unknown): Date | undefined {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? undefined : value
  if (typeof value !== 'string') return undefined
  const match = STORED_DAY.exec(value.trim())
  if (!match) return undefined
  const [y, m, d] = [Number(match[1]), Number(match[2]), Number(match[3])]
  const day = new Date(y, m - 1, d)
  return day.getMonth() === m - 1 && day.getDate() === d ? day : undefined
}

const two = (n: number) => String(n).padStart(2, '0')
/** The day as it is sent: "YYYY-MM-DD", never shifted by the station's time zone. */
const dayText = (day: Date) =>
  `${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}`
const asDay = (value: unknown) =>
  blankAsNone(value) === undefined ? undefined : (dayOfValue(value) ?? value)

/** A calendar day that must be given; the form sends it as "YYYY-MM-DD". */
export function requiredDay() {
  return z.preprocess(asDay, z.date()).transform(dayText)
}
/** A calendar day that may be left empty; the form sends it as "YYYY-MM-DD" when given. */
export function optionalDay() {
  return z
    .preprocess(asDay, z.date().optional())
    .transform((day) => (day ? dayText(day) : undefined))
    .optional()
}

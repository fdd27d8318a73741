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

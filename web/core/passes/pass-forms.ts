// The form schemas of the pass dialogs. The form dialog writes a missing value as
// the empty text, so each field reads an empty value as "none" before it is checked.
import * as z from 'zod'
import { dayPreset, localCalendarDay, quickPickInstant } from '@/core/devices/expiry'

const blankAsNone = (value: unknown) => (value === '' || value === null ? undefined : value)

/** A balance correction: how much, in the pass's unit, and why. */
export const passBalanceSchema = z.object({
  amount: z.preprocess(blankAsNone, z.number()),
  reason: z.preprocess(blankAsNone, z.string().trim().min(1, 'Kötelező')),
})

/** The last valid day, sent as that day's 00:00 UTC (as a device's); no day sends nothing. */
export { deviceExpirationSchema as passExpirationSchema } from '@/core/devices/device-forms'

export const passChangeTypeSchema = z.object({
  passTypeId: z.preprocess(blankAsNone, z.union([z.string(), z.number()]).optional()).optional(),
  price: z.preprocess(blankAsNone, z.number().min(0).optional()).optional(),
})

/**
 * The form preset of a shortcut "in N days": the calendar day staff count from today
 * on the wall calendar, also in the first hours after local midnight.
 */
export function expiryShortcut(now: Date, days: number): Date {
  return dayPreset(localCalendarDay(quickPickInstant(now, days)))
}

// The form schemas of the cash dialogs. An emptied number field holds the empty
// text, which reads as a missing value.
import * as z from 'zod'

const blankAsNone = (value: unknown) => (value === '' || value === null ? undefined : value)

export const CASH_MOVEMENT_TYPES = ['in', 'out', 'safe_deposit'] as const

export const cashMovementSchema = z.object({
  cashRegisterId: z.string().optional(),
  type: z.enum(CASH_MOVEMENT_TYPES),
  amount: z.preprocess(blankAsNone, z.number().min(0)),
  comment: z.string().min(5),
})

/** A payout of 0 up to the amount the back end allows, 0 to start with. */
export function salaryPayoutSchema(maxAmount: number) {
  return z.object({
    amount: z.preprocess(blankAsNone, z.number().min(0).max(maxAmount)).default(0),
  })
}

// The marketing section's forms: their fields in the order shown.
import * as z from 'zod'
import type { FieldConfigs } from '@/core/forms'
import {
  blankAsNone,
  optionalNumber,
  optionalText,
  requiredChoice,
  requiredName,
  requiredNumber,
} from '@/core/forms/field-schemas'

/** A text the form must not leave empty; a stored number reads as its digits. */
function requiredText() {
  return z.preprocess(
    (v) => (v === null ? undefined : typeof v === 'number' ? String(v) : v),
    z.string({ error: 'Kötelező' }).min(1, 'Kötelező'),
  )
}

function optionalFlag() {
  return z.preprocess(blankAsNone, z.boolean().optional()).optional()
}

export const campaignSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  start: requiredText(),
  end: requiredText(),
  maxClaimPerUser: requiredText(),
  onlyUsers: optionalFlag(),
  onlyResellers: optionalFlag(),
  allowStudios: optionalFlag(),
  allowStorefronts: optionalFlag(),
  allowMobile: optionalFlag(),
  excludeDiscounted: optionalFlag(),
})

export const SMTP_FIELDS: FieldConfigs = {
  // Masked, with no way to show it: the password never appears on screen.
  smtpPassword: { inputProps: { type: 'password', autocomplete: 'new-password' } },
  smtpFromEmail: { inputProps: { type: 'email', autocomplete: 'off' } },
}

export const smtpSchema = z.object({
  smtpHost: requiredText(),
  smtpUser: requiredText(),
  smtpPassword: requiredText(),
  smtpFromName: requiredText(),
  smtpFromEmail: z
    .string({ error: 'Kötelező' })
    .trim()
    .min(1, 'Kötelező')
    .pipe(z.email('Érvénytelen email')),
})

export const COUPON_KINDS = ['percent', 'amount'] as const

export const couponTypeSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  codePattern: requiredText(),
  type: requiredChoice(COUPON_KINDS),
  amount: requiredNumber(z.number().min(0)),
  price: requiredNumber(z.number().min(0)),
  validUntil: requiredNumber(),
  maxDiscount: optionalNumber(),
  maxUsage: optionalNumber(),
  minSubtotal: optionalNumber(),
})

export const GAME_KINDS = ['scratch', 'wheel', 'balloons'] as const

export const gameSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  type: requiredChoice(GAME_KINDS),
  start: requiredText(),
  end: requiredText(),
  activationCode: optionalText(),
  maxActivations: requiredNumber(z.number().min(1)),
  validFor: requiredNumber(z.number().min(1)),
  mobileEnabled: optionalFlag(),
  kioskEnabled: optionalFlag(),
})

export const PRIZE_KINDS = ['barcode', 'qrcode', 'string', 'nothing'] as const

export const chanceSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  type: requiredChoice(PRIZE_KINDS),
  value: optionalText(),
  chance: requiredNumber(),
})

export const levelSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  threshold: requiredNumber(),
})

export const newsSchema = z.object({
  name: requiredName(),
  description: optionalText(),
})

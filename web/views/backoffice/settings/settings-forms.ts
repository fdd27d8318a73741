// The form schemas of the settings dialogs, fields in the order shown.
import * as z from 'zod'
import {
  blankAsNone,
  defaultedNumber,
  optionalNumber,
  optionalText,
  requiredChoice,
  requiredName,
  requiredNumber,
} from '@/core/forms/field-schemas'
import type { FieldConfigs } from '@/core/forms'
import { TIME_ZONES } from './time-zones'

export const DEFAULT_TIMEZONE = 'Europe/Budapest'

const optionalSwitch = () => z.preprocess(blankAsNone, z.boolean().optional()).optional()
const wholeMinutes = (value: number) => defaultedNumber(value, z.number().int().min(0))
const shownAsText = (value: unknown) => (typeof value === 'number' ? String(value) : value)
/** A decimal rate typed with a point or a comma. */
const requiredDecimal = () =>
  z.preprocess(
    (v) => blankAsNone(shownAsText(v)),
    z
      .string({ error: (issue) => (issue.input === undefined ? 'Kötelező' : undefined) })
      .regex(/^\s*-?\d+([.,]\d+)?\s*$/),
  )

export const RESELL_PRICING_SCHEMAS = [
  'base_price',
  'purchase_price',
  'resell_price',
  'pricing_plan_price',
] as const

export const studioSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  address: requiredName(),
  currencyCode: optionalText(),
  timezone: z.preprocess(
    blankAsNone,
    z.enum(TIME_ZONES as [string, ...string[]]).default(DEFAULT_TIMEZONE),
  ),
  subcompanyId: optionalText(),
  pricingPlanId: optionalText(),
  passAssignPrice: optionalNumber(),
  minuteBasePrice: optionalNumber(),
  minimumMinutes: wholeMinutes(0),
  passMinimumMinutes: wholeMinutes(8),
  maxCashierSessionDiff: optionalNumber(),
  resellPricingSchema: requiredChoice(RESELL_PRICING_SCHEMAS),
  latitude: optionalText(),
  longitude: optionalText(),
  mobileEnabled: optionalSwitch(),
  automaticProductIssueInModal: optionalSwitch(),
})

export const STUDIO_FIELDS: FieldConfigs = {
  timezone: { disableLabelFormatter: true, inputProps: { placeholder: DEFAULT_TIMEZONE } },
  minimumMinutes: { inputProps: { step: 1, min: 0 } },
  passMinimumMinutes: { inputProps: { step: 1, min: 0 } },
  mobileEnabled: { component: 'switch' },
  automaticProductIssueInModal: { component: 'switch' },
}

export const loyaltySchema = z.object({
  pointEarnRate: requiredDecimal(),
  resellerPointEarnRate: requiredDecimal(),
})

export const telegramSchema = z.object({
  botToken: requiredName(),
  chatId: requiredName(),
})

export const TELEGRAM_EXAMPLE_TOKEN = '123456:ABC…'
export const TELEGRAM_EXAMPLE_CHAT = '-1001234567890'

// The token is a secret: typed masked, with nothing that would show it in clear.
export const TELEGRAM_FIELDS: FieldConfigs = {
  botToken: {
    inputProps: { type: 'password', autocomplete: 'off', placeholder: TELEGRAM_EXAMPLE_TOKEN },
  },
  chatId: { inputProps: { autocomplete: 'off', placeholder: TELEGRAM_EXAMPLE_CHAT } },
}

export const lockerSchema = z.object({
  lockerCode: optionalText(),
  lockerDescription: optionalText(),
})

export const LOCKER_FIELDS: FieldConfigs = {
  lockerDescription: { component: 'textarea' },
}

export const kioskSchema = z.object({
  kioskTwentyFourSeven: z.preprocess(blankAsNone, z.boolean().default(false)),
})

export const KIOSK_FIELDS: FieldConfigs = {
  kioskTwentyFourSeven: { component: 'switch' },
}

export const mobileAppSchema = z.object({
  subcompanyId: optionalText(),
})

export const PASS_TYPE_KINDS = ['minutes', 'money', 'occasion', 'unlimited_occasion'] as const

export const passTypeSchema = z.object({
  name: requiredName(),
  category: optionalText(),
  description: optionalText(),
  type: requiredChoice(PASS_TYPE_KINDS),
  order: optionalNumber(z.number().min(0)),
  originalSeconds: requiredNumber(z.number().min(0)),
  validFor: requiredNumber(z.number().min(1)),
  activateAutomatically: z.preprocess(blankAsNone, z.boolean().default(true)),
  mergeable: optionalSwitch(),
  mobileOnly: optionalSwitch(),
  renewable: optionalNumber(),
})

export const PASS_TYPE_FIELDS: FieldConfigs = {
  activateAutomatically: { component: 'switch' },
  mergeable: { component: 'switch' },
  mobileOnly: { component: 'switch' },
}

export const passTypeUsageSchema = z.object({
  allowFromTime: optionalText(),
  allowToTime: optionalText(),
  allowFromTimeWeekend: optionalText(),
  allowToTimeWeekend: optionalText(),
  weekendOnly: optionalSwitch(),
  oncePerDayOnly: optionalSwitch(),
})

export const PASS_TYPE_USAGE_FIELDS: FieldConfigs = {
  weekendOnly: { component: 'switch' },
  oncePerDayOnly: { component: 'switch' },
}

/** A settings dialog that is nothing but an edit form over one service's pair of calls. */
export interface FormDialog {
  service: string
  getMethod: string
  method: string
  schema: z.ZodType
  fieldConfig?: FieldConfigs
  title: string
  description: string
  successDescriptionKey?: string
}

/**
 * The Telegram bot (the token masked), the key box (empty texts saved as null), the
 * kiosk's round-the-clock switch and, company-wide, the mobile app's subcompany.
 */
export const FORM_DIALOGS = {
  telegram: {
    service: 'studioApiService',
    getMethod: 'getTelegramSettings',
    method: 'updateTelegramSettings',
    schema: telegramSchema,
    fieldConfig: TELEGRAM_FIELDS,
    title: 'settings.telegram.studio.title',
    description: 'settings.telegram.studio.description',
  },
  locker: {
    service: 'studioApiService',
    getMethod: 'getLockerSettings',
    method: 'updateLockerSettings',
    schema: lockerSchema,
    fieldConfig: LOCKER_FIELDS,
    title: 'settings.lockerSettingsModal.title',
    description: 'settings.lockerSettingsModal.description',
    successDescriptionKey: 'settings.lockerSettingsModal.success.description',
  },
  kiosk: {
    service: 'studioApiService',
    getMethod: 'getKioskSettings',
    method: 'updateKioskSettings',
    schema: kioskSchema,
    fieldConfig: KIOSK_FIELDS,
    title: 'settings.kioskSettingsModal.title',
    description: 'settings.kioskSettingsModal.description',
    successDescriptionKey: 'settings.kioskSettingsModal.success.description',
  },
  mobileApp: {
    service: 'companyApiService',
    getMethod: 'getMobileAppSubcompany',
    method: 'updateMobileAppSubcompany',
    schema: mobileAppSchema,
    title: 'settings.mobileAppSettingsModal.title',
    description: 'settings.mobileAppSettingsModal.description',
    successDescriptionKey: 'settings.mobileAppSettingsModal.success.description',
  },
} as const satisfies Record<string, FormDialog>

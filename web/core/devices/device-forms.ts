// The form schemas of the device dialogs.
import * as z from 'zod'
import {
  blankAsNone,
  optionalNumber,
  optionalText,
  requiredChoice,
  requiredName,
  requiredNumber,
} from '@/core/forms/field-schemas'
import type { Device } from './device'
import { BED_TYPES, DeviceType } from './device-types'
import { expiryIso } from './expiry'

export const deviceInfoSchema = z.object({
  serialNumber: optionalText(),
  manufacturer: optionalText(),
  model: optionalText(),
  lampManufacturer: optionalText(),
  lampModel: optionalText(),
})

export const COMMUNICATION_TYPES = ['serial', 'network'] as const

export const deviceConfigureSchema = z.object({
  name: optionalText(),
  description: optionalText(),
  placeNumber: requiredNumber(),
  tanningBedType: optionalText(),
  intensity: requiredNumber(z.number().min(1).max(5)),
  preparationSeconds: requiredNumber(),
  coolingSeconds: requiredNumber(),
  cleaningSeconds: requiredNumber(),
  legacyCommunicationType: z.preprocess(blankAsNone, requiredChoice(COMMUNICATION_TYPES)),
  legacyIp: optionalText(),
  legacyPort: optionalText(),
  legacyBrowningPin: optionalText(),
  legacyButtonPin: optionalText(),
  legacyCoolingPin: optionalText(),
  legacyExtraPin: optionalText(),
  legacyExtraPinDelaySeconds: optionalText(),
})

export const devicePricingSchema = z.object({
  minutePrice: optionalNumber(z.number().min(0)),
})

/**
 * The terminal look-up's choice reaches the save on its own; when the user keeps
 * the current terminal, the save sends that one instead of dropping the binding.
 */
export const deviceTerminalSchema = z
  .looseObject({ terminalId: optionalText() })
  .transform((values) => {
    const current = (values.terminal as Device | null | undefined)?.id
    return { terminalId: values.terminalId || current || null }
  })

export const deviceRunningSecondsSchema = z.object({
  runningHours: requiredNumber(),
})

export const deviceExpirationSchema = z.object({
  expiresAt: z
    .date()
    .transform((day) => expiryIso(day))
    .optional(),
})

export const tanningBedCreateSchema = z.object({
  name: z.string().min(2).max(50),
  type: requiredChoice(BED_TYPES as unknown as readonly [string, ...string[]]),
})

export const CASH_REGISTER_TYPES = [DeviceType.CASH_REGISTER, DeviceType.SAFE] as const

export const cashRegisterCreateSchema = z.object({
  name: requiredName(),
  type: requiredChoice(CASH_REGISTER_TYPES).default(DeviceType.CASH_REGISTER),
  resetCashBalanceEachMorning: z.boolean().optional(),
})

/** What the cash register form starts with at each opening. */
export const CASH_REGISTER_DEFAULTS = Object.freeze({
  type: DeviceType.CASH_REGISTER,
  resetCashBalanceEachMorning: false,
})

export const fireExtinguisherCreateSchema = z.object({
  name: requiredName(),
})

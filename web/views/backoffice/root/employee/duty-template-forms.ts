// The duty template form: its fields in the order shown.
import * as z from 'zod'
import { optionalText, requiredName } from '@/core/forms/field-schemas'

const optionalSwitch = () =>
  z.preprocess((v) => (v === '' || v === null ? undefined : v), z.boolean().optional()).optional()

export const dutyTemplateSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  question: optionalText(),
  questionDescription: optionalText(),
  reworkable: optionalSwitch(),
  pictureNeeded: optionalSwitch(),
  jobTypeIds: z.array(z.union([z.string(), z.number()])).optional(),
  jobTypeId: optionalText(),
})

export const DUTY_TEMPLATE_FIELDS = {
  reworkable: { component: 'switch' },
  pictureNeeded: { component: 'switch' },
} as const

// The document type form: its fields in the order shown.
import * as z from 'zod'
import { optionalText, requiredChoice, requiredName } from '@/core/forms/field-schemas'

export const DOCUMENT_TARGETS = ['subcompany', 'studio', 'employee'] as const

export const documentTypeSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  target: requiredChoice(DOCUMENT_TARGETS),
  visibleForEmployees: z
    .preprocess((v) => (v === '' || v === null ? undefined : v), z.boolean().optional())
    .optional(),
})

export const DOCUMENT_TYPE_FIELDS = { visibleForEmployees: { component: 'switch' } } as const

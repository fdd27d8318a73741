// How the subcompany screens show and write a subcompany: its details rows and the
// schemas of its base data, invoicing account and card-payment dialogs.
import * as z from 'zod'
import type { ContentRow } from '@/core/components/content-rows'
import type { FieldConfigs } from '@/core/forms'
import { optionalText, requiredName } from '@/core/forms/field-schemas'
import type { Id } from '@/services/models'

export interface Subcompany {
  id?: Id | null
  name?: string | null
  address?: string | null
  taxId?: string | null
  contactName?: string | null
  contactEmail?: string | null
  contactPhone?: string | null
  [field: string]: unknown
}

const BASE_FIELDS = ['name', 'address', 'taxId', 'contactName', 'contactEmail', 'contactPhone']

export const SUBCOMPANY_ROWS: ContentRow[] = BASE_FIELDS.map((property) => ({
  property,
  title: `subcompanies.${property}.title`,
  description: `subcompanies.${property}.description`,
}))

export const subcompanySchema = z.object({
  name: requiredName(),
  address: requiredName(),
  taxId: requiredName(),
  contactName: optionalText(),
  contactEmail: optionalText(),
  contactPhone: optionalText(),
})

// Written only: the stored pair is never read back, so the form always starts empty.
export const billingoSchema = z.object({
  billingoApiKey: requiredName(),
  billingoDefaultBlockId: requiredName(),
})

export const vivaSchema = z.object({
  vivaClientId: optionalText(),
  vivaClientSecret: optionalText(),
  vivaSourceCode: optionalText(),
  vivaAuthUrl: optionalText(),
  vivaOrderUrl: optionalText(),
  vivaCheckoutBaseUrl: optionalText(),
})

// Credentials are typed masked, with no way to show them in clear, and never offered
// to the browser's form memory.
const SECRET = { type: 'password', autocomplete: 'new-password' }

export const BILLINGO_FIELDS: FieldConfigs = {
  billingoApiKey: { inputProps: SECRET },
  billingoDefaultBlockId: { inputProps: { autocomplete: 'off' } },
}

export const VIVA_FIELDS: FieldConfigs = {
  vivaClientSecret: { inputProps: SECRET },
}

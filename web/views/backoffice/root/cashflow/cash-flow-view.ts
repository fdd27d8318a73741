// How the finance screens write and show their records: the form schemas of the
// one-off bill, the two kinds of template and the ledger correction, the details
// rows of the templates, and the ledger's confirmation marks.
import { h } from 'vue'
import * as z from 'zod'
import RichTextView from '@/core/components/RichTextView.vue'
import type { ContentRow } from '@/core/components/content-rows'
import type { CellContext } from '@/core/components/table-types'
import {
  defaultedNumber,
  optionalNumber,
  optionalText,
  requiredChoice,
  requiredName,
  requiredNumber,
} from '@/core/forms/field-schemas'
import { DataTableUtils } from '@/lib/data-table-utils'
import { UserHelper, type Person } from '@/lib/user-helper'
import {
  registerCheck,
  terminalCheck,
  type CashFlowTransaction,
  type CheckMark,
} from '@/core/sales/cash-flow'

/** The VAT rate a new bill or template starts with. */
export const DEFAULT_TAX = 27
/** The values a new bill's form shows before anything is typed. */
export const TAX_PRESET: Readonly<Record<string, unknown>> = Object.freeze({ tax: DEFAULT_TAX })

export const BILL_TEMPLATE_TYPES = ['electricity', 'other'] as const

const amount = () => z.number().min(0)
// The back end takes a whole day of the month; an empty field means none.
const dayOfMonth = () => optionalNumber(z.number().int().min(1).max(31))

export const oneOffBillSchema = z.object({
  studioId: optionalText(),
  amount: requiredNumber(amount()),
  tax: defaultedNumber(DEFAULT_TAX, z.number().min(0)),
  comment: requiredName(),
})

export const billTemplateSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  studioId: optionalText(),
  userId: optionalText(),
  generateDayOfMonth: dayOfMonth(),
  type: requiredChoice(BILL_TEMPLATE_TYPES),
  amount: requiredNumber(amount()),
  tax: defaultedNumber(DEFAULT_TAX, z.number().min(0)),
})

export const rentingIncomeTemplateSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  studioId: optionalText(),
  userId: optionalText(),
  generateDayOfMonth: dayOfMonth(),
  amount: optionalNumber(amount()),
})

export const transactionSchema = z.object({
  amount: requiredNumber(),
  note: optionalText(),
})

export const money = (value: unknown) => DataTableUtils.formatCurrency(Number(value) || 0)

/** A person's full name, or `fallback` when there is no person. */
export function personName(person: unknown, fallback: string): string {
  return person && typeof person === 'object' ? UserHelper.getFullName(person as Person) : fallback
}

function rows(entity: string, person: string): ContentRow[] {
  const row = (property: string, formatter?: ContentRow['formatter']): ContentRow => ({
    property,
    title: `${entity}.${property}.title`,
    description: `${entity}.${property}.description`,
    ...(formatter ? { formatter } : {}),
  })
  return [
    row('name'),
    { ...row('description'), richText: true },
    row('studio.name'),
    {
      // Without a person the row names the guest, as the front desk does.
      ...row(person, (value) => UserHelper.getFullName(value as Person | null | undefined)),
      title: `${entity}.userId.title`,
      description: `${entity}.userId.description`,
    },
    row('generateDayOfMonth'),
    ...(entity === 'billTemplates' ? [row('type')] : []),
    row('amount', money),
  ]
}

export const BILL_TEMPLATE_ROWS = rows('billTemplates', 'user')
export const RENTING_INCOME_TEMPLATE_ROWS = rows('rentingIncomeTemplates', 'payer')

/** The ledger's two confirmation columns: the fiscal register's, then the card terminal's. */
export function ledgerMarks(tx: CashFlowTransaction): [register: CheckMark, terminal: CheckMark] {
  return [registerCheck(tx), terminalCheck(tx)]
}

/** Stored rich text in a list cell, only through the sanitising view; empty when there is none. */
export function descriptionCell({ getValue }: CellContext) {
  const html = getValue()
  return typeof html === 'string' && html.trim() !== '' ? h(RichTextView, { html }) : ''
}

export const moneyCell = ({ getValue }: CellContext) => money(getValue())

/** What tells the two kinds of template apart on screen. */
export interface TemplateKind {
  service: 'billTemplateApiService' | 'rentingIncomeTemplateApiService'
  schema: z.ZodType
  title: string
  description: string
  rows: ContentRow[]
  /** What a new template's form starts with. */
  preset?: Readonly<Record<string, unknown>>
}

export const BILL_TEMPLATE: TemplateKind = {
  service: 'billTemplateApiService',
  schema: billTemplateSchema,
  title: 'billTemplates.modal.title',
  description: 'billTemplates.modal.description',
  rows: BILL_TEMPLATE_ROWS,
  preset: TAX_PRESET,
}

export const RENTING_INCOME_TEMPLATE: TemplateKind = {
  service: 'rentingIncomeTemplateApiService',
  schema: rentingIncomeTemplateSchema,
  title: 'rentingIncomeTemplates.modal.title',
  description: 'rentingIncomeTemplates.modal.description',
  rows: RENTING_INCOME_TEMPLATE_ROWS,
}

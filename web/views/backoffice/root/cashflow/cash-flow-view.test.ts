// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { CashFlowTransaction } from '@/core/sales/cash-flow'
import {
  billTemplateSchema,
  ledgerMarks,
  oneOffBillSchema,
  rentingIncomeTemplateSchema,
} from './cash-flow-view'

describe('ledger marks', () => {
  it.each<[string, CashFlowTransaction, [string, string]]>([
    [
      'a card pass sale confirmed by the register only',
      { type: 'pass_sell', mode: 'card', cmValidated: true, posValidated: false },
      ['passed', 'failed'],
    ],
    [
      'a cash sale: the terminal has nothing to confirm',
      { type: 'product_sell', mode: 'cash', cmValidated: false, posValidated: true },
      ['failed', 'none'],
    ],
    ['a card sale without mode flags', { type: 'minute_sell', mode: 'card' }, ['failed', 'failed']],
    [
      'a withdrawal, whatever its flags',
      { type: 'cash_out', mode: 'cash', cmValidated: true, posValidated: true },
      ['none', 'none'],
    ],
    ['a movement without type', { mode: 'card', cmValidated: true }, ['none', 'none']],
  ])('%s', (_name, tx, marks) => {
    expect(ledgerMarks(tx)).toEqual(marks)
  })
})

describe('bill and template forms', () => {
  const template = { name: 'Villany', type: 'electricity', amount: 100 }

  it.each([
    ['empty', '', true],
    ['1', 1, true],
    ['31', 31, true],
    ['0', 0, false],
    ['32', 32, false],
    ['a fraction', 5.5, false],
  ])('the day of the month %s', (_name, day, accepted) => {
    for (const schema of [billTemplateSchema, rentingIncomeTemplateSchema])
      expect(schema.safeParse({ ...template, generateDayOfMonth: day }).success).toBe(accepted)
  })

  it('an untouched tax is 27; an untouched income amount is left out', () => {
    expect(oneOffBillSchema.parse({ amount: 10, comment: 'x', tax: '' }).tax).toBe(27)
    expect(billTemplateSchema.parse(template).tax).toBe(27)
    const income = rentingIncomeTemplateSchema.parse({ name: 'Bérlet', amount: '' })
    // As sent: the body carries no amount at all.
    expect(JSON.parse(JSON.stringify(income))).toEqual({ name: 'Bérlet' })
  })
})

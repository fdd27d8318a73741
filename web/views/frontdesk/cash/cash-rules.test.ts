// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  canEmptySafe,
  currentRegisters,
  defaultSafeId,
  defaultTargetId,
  firstMessage,
  modeFromQuery,
  monthBounds,
  monthName,
  paidTotal,
  previousMonth,
  transactionFilter,
  typeLabel,
  yearChoices,
  type SafeForm,
} from './cash-rules'

describe('salary months', () => {
  it.each([
    ['February of a leap year', '2028', '2', '2028-02-01', '2028-02-29'],
    ['February of a common year', '2027', '2', '2027-02-01', '2027-02-28'],
    ['March', '2028', '3', '2028-03-01', '2028-03-31'],
    ['April', '2028', '4', '2028-04-01', '2028-04-30'],
    ['December', '2028', '12', '2028-12-01', '2028-12-31'],
  ])('%s runs from the first to the last day', (_case, year, month, from, to) => {
    expect(monthBounds({ year, month })).toEqual({ from, to })
  })

  it.each([
    ['January goes to December of the year before', new Date(2028, 0, 15), '2027', '12'],
    ['March goes to February', new Date(2028, 2, 31), '2028', '2'],
  ])('the previous month: %s', (_case, day, year, month) => {
    expect(previousMonth(day)).toEqual({ year, month })
  })

  it('offers the next year and the two before the last, from the screen’s day', () => {
    expect(yearChoices(new Date(2028, 0, 1))).toEqual(['2029', '2028', '2027', '2026'])
  })

  it('names months in Hungarian', () => {
    expect([monthName('1'), monthName('12')]).toEqual(['január', 'december'])
  })
})

describe('emptying a safe', () => {
  const form: SafeForm = {
    safeId: 'sf-1',
    targetId: 'cr-1',
    amount: 30000,
    comment: 'széf ürítés',
    totalBalance: 30000,
  }

  it.each<[string, Partial<SafeForm>, boolean]>([
    ['the whole total', {}, true],
    ['one forint', { amount: 1 }, true],
    ['a typed amount', { amount: '1500' }, true],
    ['a forint more than the total', { amount: 30001 }, false],
    ['nothing', { amount: 0 }, false],
    ['a negative amount', { amount: -5 }, false],
    ['an empty field', { amount: '' }, false],
    ['an empty safe', { totalBalance: 0, amount: 0 }, false],
    ['a blank comment', { comment: '   ' }, false],
    ['no safe', { safeId: '' }, false],
    ['no register to book to', { targetId: '' }, false],
  ])('%s', (_case, change, allowed) => {
    expect(canEmptySafe({ ...form, ...change })).toBe(allowed)
  })

  it('starts on the default safe and books to the default cash register, else the first', () => {
    const safe = (id: string, isDefault = false) => ({ device: { id, default: isDefault } })
    expect(defaultSafeId({ safes: [safe('a'), safe('b', true)] })).toBe('b')
    expect(defaultSafeId({ safes: [safe('a'), safe('b')] })).toBe('a')
    expect(defaultSafeId({})).toBe('')
    const device = (id: string, type: string, isDefault = false) => ({
      device: { id, type, default: isDefault },
    })
    expect(
      defaultTargetId([
        device('s', 'safe', true),
        device('r1', 'cash_register'),
        device('r2', 'cash_register', true),
      ]),
    ).toBe('r2')
    expect(defaultTargetId([device('s', 'safe', true), device('r1', 'cash_register')])).toBe('r1')
    expect(defaultTargetId([device('s', 'safe')])).toBe('')
  })

  it('reports the back end’s first message, else its own', () => {
    const failure = (message: unknown) => ({ answer: { body: { message } } })
    expect(firstMessage(failure(['kevés', 'más']), 'x')).toBe('kevés')
    expect(firstMessage(failure('nincs'), 'x')).toBe('nincs')
    expect(firstMessage(failure(undefined), 'x')).toBe('x')
    expect(firstMessage(new Error('net'), 'x')).toBe('x')
  })
})

describe('recent cash purchases', () => {
  it('adds the paid amounts and lists each register once', () => {
    const purchase = {
      payments: [
        { paidAmount: 2000, amount: 2500, cashRegister: { id: 'r1', name: 'Recepció' } },
        { amount: 1500, cashRegister: { id: 'r2', name: 'Második' } },
        { paidAmount: null, amount: null, cashRegister: { id: 'r1', name: 'Recepció' } },
      ],
    }
    expect(paidTotal(purchase)).toBe(3500)
    expect(currentRegisters(purchase)).toEqual({
      ids: ['r1', 'r2'],
      names: ['Recepció', 'Második'],
    })
    expect(currentRegisters({ payments: null })).toEqual({ ids: [], names: [] })
  })
})

describe('cash-flow transactions', () => {
  it('labels known types and shows others as they come', () => {
    const t = (key: string) => `<${key.split('.').at(-1)}>`
    expect(typeLabel('minute_sell', t)).toBe('<543>')
    expect(typeLabel('cash_out', t)).toBe('<434>')
    expect(typeLabel('correction', t)).toBe('correction')
    expect(typeLabel(null, t)).toBe('')
  })

  it('asks for one day company-wide only, and for a mode only when one is chosen', () => {
    const day = new Date(2028, 1, 3, 23, 30)
    expect(transactionFilter(true, day, 'card')).toEqual({
      dateFrom: '2028-02-03',
      dateTo: '2028-02-03',
      mode: 'card',
    })
    expect(transactionFilter(false, day, '')).toEqual({})
    expect(transactionFilter(false, day, 'cash')).toEqual({ mode: 'cash' })
  })

  it.each([
    ['card', 'card'],
    ['cash', 'cash'],
    [['card', 'cash'], 'card'],
    [undefined, ''],
    ['other', ''],
  ])('the query mode %j gives %j', (value, mode) => {
    expect(modeFromQuery(value)).toBe(mode)
  })
})

// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  COMMISSION_LIST_RULES,
  columnLabel,
  commissionValue,
  formatCell,
  isHiddenColumn,
  toRows,
  visibleColumns,
} from '@/core/cashier-session/closing-report'
import { counterBalance, counterValid, countTotal, DENOMINATIONS, refusedCount } from './cash-count'
import { refusalText } from './counted-registers'
import { ApiFailure } from '@/services/http-client'

const money = (n: number) =>
  new Intl.NumberFormat('hu-HU', {
    style: 'currency',
    currency: 'HUF',
    maximumFractionDigits: 0,
    minimumFractionDigits: 0,
  }).format(n)

describe('closing report rows and columns', () => {
  it.each<[string, unknown, number]>([
    ['a list', [{ a: 1 }, { a: 2 }], 2],
    ['items with meta', { items: [{ a: 1 }], meta: { totalPages: 1 } }, 1],
    ['data', { data: [{ a: 1 }, { a: 2 }, { a: 3 }] }, 3],
    ['a single record', { a: 1 }, 0],
    ['nothing', null, 0],
  ])('%s', (_name, answer, count) => {
    expect(toRows(answer)).toHaveLength(count)
  })

  it.each([
    ['createdAt', true],
    ['checkoutItemId', true],
    ['discountPercentage', true],
    ['statusCode', true],
    ['placeNumber', true],
    ['paid', true],
    ['startedAt', false],
    ['productName', false],
  ])('%s hidden: %s', (key, hidden) => {
    expect(isHiddenColumn(key)).toBe(hidden)
  })

  it('keeps eight shown keys in the order met, from the first ten rows only', () => {
    const first = Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`k${i}`, i]))
    expect(visibleColumns([{ createdAt: 'x', ...first }])).toEqual(
      Array.from({ length: 8 }, (_, i) => `k${i}`),
    )
    const rows = [...Array.from({ length: 10 }, () => ({ a: 1 })), { late: 1 }]
    expect(visibleColumns(rows)).toEqual(['a'])
  })
})

describe('closing report headings', () => {
  it.each([
    ['net_revenue', 'Nettó Bevétel'],
    ['productCategoryName', 'Termék Category Név'],
    ['runningMinutes', 'Running Perc'],
    ['startedAt', 'Indítás ideje'],
    ['totalAmount', 'Összeg'],
    ['commissionPercent', 'Jutalék százalék'],
  ])('%s reads %s', (key, label) => {
    expect(columnLabel(key)).toBe(label)
  })

  it.each([
    ['salesValue', 'Eladási érték'],
    ['productName', 'Termék'],
    ['totalCommission', 'Összesen Jutalék'],
    ['averagePrice', 'Average Price'],
  ])('the commission tab heads %s with %s', (key, label) => {
    expect(columnLabel(key, COMMISSION_LIST_RULES)).toBe(label)
  })
})

describe('closing report cells', () => {
  it.each<[string, unknown, string]>([
    ['seconds', 5400, '1 óra 30 perc'],
    ['minutes', 90, '1 óra 30 perc'],
    ['totalQuantity', 3, '3 db'],
    ['sessionCount', 3, '3'],
    ['revenue', 12500, money(12500)],
    ['commissionPercent', 12.5, '12,5 %'],
    ['paid', true, 'Igen'],
    ['paid', false, 'Nem'],
    ['device', { name: 'Szolárium 1' }, 'Szolárium 1'],
    ['employee', { fullName: 'Balogh Réka' }, 'Balogh Réka'],
    ['pass', {}, '-'],
    ['note', '', '-'],
    ['note', null, '-'],
    ['price', '1500', '1500'],
    ['name', 'Napolaj', 'Napolaj'],
  ])('%s %j is written %s', (key, value, text) => {
    expect(formatCell(value, key)).toBe(text)
  })

  it('writes a text holding a date as date and time', () => {
    expect(formatCell('2026-03-02T07:05:00', 'startedAt')).toBe('2026-03-02 07:05:00')
    expect(formatCell('2026', 'startedAt')).toBe('2026')
  })

  it('counts only occasioncount as pieces in the review, not in the commission tab', () => {
    expect(formatCell(4, 'occasionCount')).toBe('4 db')
    expect(formatCell(4, 'occasionCount', COMMISSION_LIST_RULES)).toBe('4')
  })
})

describe('commission value of a row', () => {
  it.each<[Record<string, unknown>, number]>([
    [{ commissionTotal: 1200, amount: 5000 }, 1200],
    [{ commissionTotal: null, amount: 5 }, 0],
    [{ commission: '350' }, 350],
    [{ commissionTotal: '', total: 9 }, 0],
    [{ commissionTotal: 'x', total: 9 }, 9],
    [{ name: 'nothing' }, 0],
  ])('%j counts %d', (row, value) => {
    expect(commissionValue(row)).toBe(value)
  })
})

describe('cash count', () => {
  const empty = () =>
    Object.fromEntries(DENOMINATIONS.map((v) => [v, null])) as Record<number, number | null>

  it('3 × 20000, 1 × 500 and 4 × 5 make 60 520 Ft', () => {
    const pieces = { ...empty(), 20000: 3, 500: 1, 5: 4 }
    expect(countTotal(pieces)).toBe(60520)
    expect(money(countTotal(pieces)).replace(/\s/g, ' ')).toBe('60 520 Ft')
  })

  it('is complete in count mode only with every denomination filled, 0 included', () => {
    const zeros = Object.fromEntries(DENOMINATIONS.map((v) => [v, 0]))
    expect(counterValid('count', zeros, null)).toBe(true)
    expect(counterBalance('count', zeros, null)).toBe(0)
    expect(counterValid('count', { ...zeros, 50: null }, null)).toBe(false)
    expect(counterValid('amount', zeros, null)).toBe(false)
    expect(counterValid('amount', empty(), 0)).toBe(true)
    expect(counterValid(null, zeros, 10)).toBe(false)
    expect(counterBalance('amount', zeros, null)).toBe(0)
  })

  it.each<[string, unknown, boolean]>([
    ['a 400 refusal', new ApiFailure('answer', 'x', answer(400)), true],
    ['a 409 refusal', new ApiFailure('answer', 'x', answer(409)), true],
    ['401', new ApiFailure('answer', 'x', answer(401)), false],
    ['403', new ApiFailure('answer', 'x', answer(403)), false],
    ['500', new ApiFailure('answer', 'x', answer(500)), false],
    ['no answer', new ApiFailure('transport', 'x'), false],
    ['the ownership gate', new ApiFailure('ownership', 'x'), false],
    ['a plain error', new Error('x'), false],
  ])('%s forces a recount: %s', (_name, failure, forced) => {
    expect(refusedCount(failure)).toBe(forced)
  })

  it.each<[string, unknown, string | null]>([
    [
      'a count that differs from the last close',
      said(400, 'A nyitó egyenleg eltér.'),
      'A nyitó egyenleg eltér.',
    ],
    [
      'a session already open',
      said(400, 'A stúdióban már van nyitott kassza.'),
      'A stúdióban már van nyitott kassza.',
    ],
    ['a refusal in several lines', said(409, ['Első ok.', 'Második ok.']), 'Első ok., Második ok.'],
    ['a refusal with no message', said(400, []), ''],
    ['a server failure', said(500, 'belső hiba'), null],
    ['no answer', new ApiFailure('transport', 'x'), null],
    ['the ownership gate', new ApiFailure('ownership', 'x'), null],
  ])(
    'any refused opening or close asks for the recount, with its reason: %s',
    (_name, failure, text) => {
      expect(refusalText(failure)).toBe(text)
    },
  )
})

function said(status: number, message: string | string[]) {
  return new ApiFailure('answer', 'x', answer(status, message))
}

function answer(status: number, message: string | string[] | undefined = ['x']) {
  return { status, statusText: '', headers: {}, body: { statusCode: status, message } }
}

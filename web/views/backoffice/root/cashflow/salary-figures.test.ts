// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  hoursText,
  payoutAbovePayable,
  payoutAmount,
  payoutPrefill,
  periodFigures,
  type SalarySession,
  type SessionLists,
} from './salary-figures'

const START = '2026-03-02T07:00:00.000Z'
const after = (minutes: number) => new Date(Date.parse(START) + minutes * 60000).toISOString()
const session = (id: string, minutes: number | null, extra: Partial<SalarySession> = {}) => ({
  id,
  startedAt: START,
  endedAt: minutes === null ? null : after(minutes),
  ...extra,
})
const lists = (entries: [string, Partial<SessionLists>][]) =>
  new Map(
    entries.map(([id, l]) => [
      id,
      { checkouts: [], cashMovements: [], salaries: [], ...l } as SessionLists,
    ]),
  )

describe('salary figures of a period', () => {
  it.each([
    ['440 minutes at 2000 Ft', [session('a', 440)], 2000, '7.3', 14600],
    // 7.4 × 1999 = 14 792.6: the awarded salary is a whole forint amount
    ['445 minutes at 1999 Ft', [session('a', 445)], 1999, '7.4', 14793],
    [
      'two sessions summed before rounding',
      [session('a', 200), session('b', 245)],
      1000,
      '7.4',
      7400,
    ],
    ['an open session counts nothing', [session('a', 300), session('b', null)], 2000, '5.0', 10000],
    ['an end before the start counts its length', [session('a', -90)], 1000, '1.5', 1500],
    ['no sessions', [], 2000, '0.0', 0],
  ])('%s', (_name, sessions, rate, hours, awarded) => {
    const f = periodFigures({ sessions }, new Map(), rate)
    expect(hoursText(f.hours)).toBe(hours)
    expect(f.awarded).toBe(awarded)
    expect(f.payable).toBe(awarded)
  })

  it('sums the sessions’ lists, commissions, deficits and deviations by their size', () => {
    const f = periodFigures(
      {
        sessions: [
          session('a', 240, {
            commissionTotal: 500,
            deficitTotal: 100,
            openingDelayMinutes: -4,
            closingDelayMinutes: 3,
          }),
          session('b', 240, { commissionTotal: 250, openingDelayMinutes: 2 }),
        ],
        averageCleaningDurationMinutes: 12,
      },
      lists([
        [
          'a',
          {
            checkouts: [{ subtotal: 10000, discount: 500 }, { subtotal: 6000 }],
            cashMovements: [{ amount: 2000 }],
            salaries: [{ amount: 3000 }],
          },
        ],
        ['b', { checkouts: [{ subtotal: 4000, discount: 100 }], salaries: [{ amount: 1000 }] }],
      ]),
      1500,
    )
    expect(f).toMatchObject({
      sessions: 2,
      hours: 8,
      awarded: 12000,
      paid: 4000,
      payable: 8000,
      turnover: 20000,
      transactions: 3,
      discount: 600,
      turnoverPerHour: 2500,
      commission: 750,
      deficit: 100,
      openingDeviation: 6,
      closingDeviation: 3,
      averageCleaning: 12,
    })
  })

  it.each([
    ['paid above awarded', 5000, -2600, 0],
    ['paid exactly the awarded', 2400, 0, 0],
    ['something left', 400, 2000, 2000],
  ])('%s: payable and prefill', (_name, paid, payable, prefill) => {
    const f = periodFigures(
      { sessions: [session('a', 60)] },
      lists([['a', { salaries: [{ amount: paid }] }]]),
      2400,
    )
    expect(f.payable).toBe(payable)
    expect(payoutPrefill(f.payable)).toBe(prefill)
  })
})

describe('payout amount', () => {
  it.each([
    ['a number', '1500', 1500],
    ['a typed number value', 99.5, 99.5],
    ['empty', '', undefined],
    ['zero', '0', undefined],
    ['negative', '-5', undefined],
    ['too large to hold', '1e400', undefined],
    ['no number', 'abc', undefined],
  ])('%s', (_name, typed, amount) => {
    expect(payoutAmount(typed)).toBe(amount)
  })
})

describe('a payout above the payable amount', () => {
  it.each([
    [5000, 5000, false],
    [4999, 5000, false],
    [5001, 5000, true],
    [1, 0, true],
    [1, -200, true],
  ])('%i of a payable %i is refused: %s', (amount, payable, refused) => {
    expect(payoutAbovePayable(amount, payable)).toBe(refused)
  })
})

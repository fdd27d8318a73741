// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  emptyTerminalReport,
  newestFirst,
  paymentLabel,
  paymentStatusTone,
  subcompanyPayments,
  terminalPayments,
  terminalTotals,
} from './terminal-transactions'

describe('card-terminal payments', () => {
  it('sorts newest first, keeps equal times in their order and puts a missing time last', () => {
    const sorted = newestFirst([
      { paymentId: 'none' },
      { paymentId: 'old', createdAt: '2026-03-01T08:00:00Z' },
      { paymentId: 'same-1', createdAt: '2026-03-02T08:00:00Z' },
      { paymentId: 'empty', createdAt: '' },
      { paymentId: 'same-2', createdAt: '2026-03-02T08:00:00Z' },
    ])
    expect(sorted.map((p) => p.paymentId)).toEqual(['same-1', 'same-2', 'old', 'none', 'empty'])
  })

  it('gives each payment its group’s terminal, and its own subcompany before its group’s', () => {
    const byTerminal = terminalPayments(
      {
        ...emptyTerminalReport(),
        items: [
          { terminalId: 't1', terminalName: '', items: [{ paymentId: 'a', terminalId: 'x' }] },
          { terminalId: 't2', terminalName: 'Pult' },
        ],
      },
      'Ismeretlen terminál',
    )
    expect(byTerminal).toEqual([
      { paymentId: 'a', terminalId: 't1', terminalName: 'Ismeretlen terminál' },
    ])
    const bySubcompany = subcompanyPayments(
      {
        items: [
          {
            subcompanyId: 's1',
            subcompanyName: '',
            items: [
              { paymentId: 'own', subcompanyId: 's9', subcompanyName: 'Saját' },
              { paymentId: 'group' },
            ],
          },
        ],
        total: {},
      },
      'Ismeretlen cégcsoport',
    )
    expect(bySubcompany.map((p) => [p.paymentId, p.subcompanyId, p.subcompanyName])).toEqual([
      ['own', 's9', 'Saját'],
      ['group', 's1', 'Ismeretlen cégcsoport'],
    ])
  })

  it('reads the totals from `total` when the answer has it, else from its top level', () => {
    const totals = { terminalCount: 2, transactionCount: 5, paidAmount: 900 }
    expect(terminalTotals({ items: [], total: totals })).toBe(totals)
    const flat = { items: [], ...totals }
    expect(terminalTotals(flat)).toBe(flat)
  })

  it.each([
    ['PAID', 'PAID', 'green'],
    ['awaiting_confirmation', 'Awaiting confirmation', 'muted'],
    ['in_progress', 'In progress', 'muted'],
    ['Cancelled', 'Cancelled', 'red'],
    ['', '-', 'muted'],
    [null, '-', 'muted'],
  ])('status %o reads %s in %s', (status, label, tone) => {
    expect(paymentLabel(status)).toBe(label)
    expect(paymentStatusTone(status)).toBe(tone)
  })
})

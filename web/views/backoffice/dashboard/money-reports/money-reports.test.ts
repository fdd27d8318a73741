// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { formatReportMoney, formatReportPercent } from '../reports'
import {
  cashMovementFigures,
  cashMovementRows,
  commissionFigures,
  commissionItemRows,
  emailKind,
  emailRows,
  formatSuccessRate,
  moneyByName,
  type CashMovementsReport,
} from './money-reports'

// Labels by key, so the tests read which text a row asks for.
const t = (key: string) => `<${key.split('.').pop()}>`

describe('commission figures', () => {
  it('averages the total over the listed employees without rounding first', () => {
    const figures = commissionFigures({
      items: [{ salesCount: 2 }, { salesCount: undefined }, { salesCount: 5 }],
      byEmployee: [{}, {}, {}],
      total: 1000,
    })
    expect(figures).toMatchObject({ employees: 3, units: 7 })
    expect(figures.average).toBeCloseTo(333.333, 3)
    expect(formatReportMoney(figures.average)).toBe(formatReportMoney(333))
  })

  it('counts no employees and a zero average without per-employee entries', () => {
    expect(commissionFigures({ items: [], byEmployee: [], total: 500 })).toEqual({
      total: 500,
      employees: 0,
      units: 0,
      average: 0,
    })
  })

  it.each([
    [12.5, '12,5%'],
    [0, '0%'],
    [null, '0%'],
  ])('shows the rate %j as %s', (rate, text) => {
    expect(formatReportPercent(rate)).toBe(text)
    expect(
      commissionItemRows({ items: [{ commissionPercentage: rate }], byEmployee: [], total: 0 })[0]!
        .commissionPercentage,
    ).toBe(text)
  })
})

describe('cash movement figures', () => {
  const report: CashMovementsReport = {
    items: [
      { type: 'safe_deposit', amount: 5000, date: '2026-03-02T08:00:00Z', studioId: 's-1' },
      { type: 'out', amount: 2000, employeeName: 'Kiss Anna', comment: 'Posta' },
      { type: 'x', amount: 1000 },
    ],
    byStudio: [],
    total: 9000,
  }

  it('takes the total as given and sums the kinds from the movements', () => {
    const figures = cashMovementFigures(report)
    expect([
      formatReportMoney(figures.total),
      String(figures.count),
      formatReportMoney(figures.withdrawals),
      formatReportMoney(figures.safeDeposits),
    ]).toEqual([formatReportMoney(9000), '3', formatReportMoney(3000), formatReportMoney(5000)])
  })

  it('labels a safe deposit green and every other type an amber withdrawal, missing fields "-"', () => {
    const rows = cashMovementRows(report, t)
    expect(rows.map((r) => [r.type, r.tone])).toEqual([
      ['<435>', 'green'],
      ['<683>', 'amber'],
      ['<683>', 'amber'],
    ])
    expect(rows[2]).toMatchObject({ date: '-', studioName: '-', employeeName: '-', comment: '-' })
    expect(rows.map((r) => r.key)).toEqual([
      '2026-03-02T08:00:00Z-s-1-5000-safe_deposit',
      '--2000-out',
      '--1000-x',
    ])
  })
})

describe('e-mail figures', () => {
  it.each([
    [2, 3, '66,7%'],
    [1, 8, '12,5%'],
    [3, 3, '100%'],
    [0, 0, '0%'],
    [5, 0, '0%'],
  ])('%j processed of %j is a rate of %s', (processed, count, text) => {
    expect(formatSuccessRate({ count, processed, queued: 0, failed: 0 })).toBe(text)
  })

  it('names the known kinds with their fixed colours and an unknown kind with nothing', () => {
    expect(emailKind('password_reset', t)).toEqual({ label: '<824>', tone: 'sky' })
    expect(emailKind('pass_usage', t).label).toBe('<577>')
    expect(emailKind('newsletter', t)).toEqual({
      label: '',
      tone: 'muted',
    })
    expect(emailKind('constructor', t).label).toBe('')
    const [row] = emailRows(
      {
        items: [{ type: 'user', count: 4 }],
        total: { count: 4, processed: 0, queued: 0, failed: 0 },
      },
      t,
    )
    expect(row).toMatchObject({ type: 'user', label: '<826>', count: '4', failed: '0' })
  })
})

describe('money by name', () => {
  it('keeps the answer’s order and counts a missing amount as zero', () => {
    const { chart, table } = moneyByName(
      [{ n: 'Buda', v: 600 }, { n: 'Pest' }] as { n: string; v?: number }[],
      { key: 'studioName', label: 'Üzlet', of: (e) => e.n },
      { key: 'total', label: 'Összesen', series: 'Összesen', of: (e) => e.v },
    )
    expect(chart).toEqual({
      rows: [
        { studioName: 'Buda', Összesen: 600 },
        { studioName: 'Pest', Összesen: 0 },
      ],
      categories: ['Összesen'],
    })
    expect(table.rows).toEqual([
      { studioName: 'Buda', total: formatReportMoney(600) },
      { studioName: 'Pest', total: formatReportMoney(0) },
    ])
  })
})

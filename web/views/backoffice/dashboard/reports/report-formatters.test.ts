// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { DataTableUtils } from '@/lib/data-table-utils'
import {
  formatReportAxisMoney,
  formatReportCount,
  formatReportDateTime,
  formatReportDecimal,
  formatReportLongDate,
  formatReportMoney,
  formatReportShortDate,
  reportSignTone,
} from './report-formatters'

// Intl puts its own spaces (U+00A0) into hu-HU numbers: compare with its output, never typed blanks.
const number = (n: number) => new Intl.NumberFormat('hu-HU').format(n)

describe('report formatters', () => {
  it.each([
    [formatReportMoney, 12500, DataTableUtils.formatCurrency(12500)],
    [formatReportMoney, null, DataTableUtils.formatCurrency(0)],
    [formatReportMoney, undefined, DataTableUtils.formatCurrency(0)],
    [formatReportAxisMoney, 1234567.6, `${number(1234568)} Ft`],
    [formatReportAxisMoney, undefined, '0 Ft'],
    [formatReportCount, 1234.5, number(1234.5)],
    [formatReportCount, null, '0'],
    [formatReportDecimal, 7.125, '7,13'],
    [formatReportDecimal, 12, '12'],
    [formatReportDecimal, 0.5, '0,5'],
    [formatReportDecimal, null, '0'],
  ])('%o(%j)', (format, value, text) => {
    expect(format(value)).toBe(text)
  })

  it('shows a bare calendar date as midnight UTC in the station zone, "-" without text', () => {
    const midnight = new Date('2025-03-05')
    expect(formatReportShortDate('2025-03-05')).toBe(
      new Intl.DateTimeFormat('hu-HU', { month: 'short', day: 'numeric' }).format(midnight),
    )
    expect(formatReportLongDate('2025-03-05')).toBe(
      new Intl.DateTimeFormat('hu-HU', { year: 'numeric', month: 'long', day: 'numeric' }).format(
        midnight,
      ),
    )
    expect([formatReportShortDate(''), formatReportLongDate(null)]).toEqual(['-', '-'])
  })

  it('shows a record time as date and clock time, "-" without one', () => {
    const at = '2026-03-02T18:05:00.000Z'
    expect(formatReportDateTime(at)).toBe(DataTableUtils.dateTimeFormatter(at))
    expect([
      formatReportDateTime(''),
      formatReportDateTime(null),
      formatReportDateTime('x'),
    ]).toEqual(['-', '-', '-'])
  })

  it.each([
    [-1500, 'red'],
    [200, 'green'],
    [0, 'muted'],
    [null, 'muted'],
  ])('tones the signed amount %o %s', (value, tone) => {
    expect(reportSignTone(value)).toBe(tone)
  })
})

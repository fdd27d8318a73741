// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { DataTableUtils } from '@/lib/data-table-utils'
import { revenueChartRows, revenueSeries, revenueTableRows } from './revenue-history'

describe('revenue history', () => {
  const rows = [
    { name: 'jan', A: 1 },
    { name: 'feb', B: 2, A: 3 },
  ]

  it('takes the series in order of first appearance and counts a missing value 0', () => {
    const series = revenueSeries(rows)
    expect(series).toEqual(['A', 'B'])
    expect(revenueChartRows(rows, series)).toEqual([
      { name: 'jan', A: 1, B: 0 },
      { name: 'feb', A: 3, B: 2 },
    ])
    expect(revenueTableRows(rows, series)[0]).toEqual({
      name: 'jan',
      A: DataTableUtils.formatCurrency(1),
      B: DataTableUtils.formatCurrency(0),
    })
    expect(revenueTableRows(rows, series)[0]!.B).toBe(`0\u00a0Ft`)
  })

  it('shows "-" for a period without a label', () => {
    expect(revenueTableRows([{ name: '', A: 5 }], ['A'])[0]!.name).toBe('-')
  })
})

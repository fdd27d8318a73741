// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { formatReportMoney } from '../reports'
import { balanceRows, revenueRows } from './business-summary'

describe('store overview tables', () => {
  it('lists one row per register and a studio without registers as one row of its own', () => {
    const rows = balanceRows(
      {
        items: [
          {
            studioId: 'a',
            studioName: 'Buda',
            balance: 300,
            registers: [
              { deviceId: 'r1', deviceName: 'Első', balance: 100 },
              { deviceId: 'r2', deviceName: 'Második', balance: 200 },
            ],
          },
          { studioId: 'b', studioName: 'Pest', balance: 50, registers: [] },
          { studioId: 'c', studioName: 'Győr', balance: 0 },
        ],
        total: 350,
      },
      'Összes kassza',
    )
    expect(rows.map((r) => [r.key, r.studioName, r.registerName, r.balance])).toEqual([
      ['a-r1', 'Buda', 'Első', formatReportMoney(100)],
      ['a-r2', 'Buda', 'Második', formatReportMoney(200)],
      ['b', 'Pest', 'Összes kassza', formatReportMoney(50)],
      ['c', 'Győr', 'Összes kassza', formatReportMoney(0)],
    ])
  })

  it.each([
    [
      'ends with the total when there are studios',
      [{ studioName: 'Buda', value: 12500 }],
      [
        { studioName: 'Buda', value: formatReportMoney(12500) },
        { studioName: 'Összesen', value: formatReportMoney(12500) },
      ],
    ],
    ['has no total row without studios', [], []],
  ])('the revenue list %s', (_case, items, rows) => {
    expect(revenueRows({ items, total: 12500 }, 'Összesen')).toEqual(rows)
  })
})

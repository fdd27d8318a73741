// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { createCatalogues, loadTextGroups } from '@/core/i18n'
import { formatReportShortDate } from '../reports'
import { bedName, formatReportDuration, pivotDailyRows, toDailyRows } from './daily-overview'

// These texts come with their screens, as on the page.
await loadTextGroups('dashboard-reports')

const { t } = createCatalogues().global
const day = (text: string) => formatReportShortDate(text)

describe('daily rows', () => {
  it('pivots the entries into one row per date, in first-date order', () => {
    const rows = pivotDailyRows(
      [
        { date: '2026-03-02', type: 'cash', value: 100 },
        { date: '2026-03-01', type: 'card', value: 50 },
        { date: '2026-03-02', type: 'card', value: 20 },
        // A later entry of the same day and series wins.
        { date: '2026-03-02', type: 'cash', value: 300 },
        { date: '2026-03-01', type: 'total' },
      ],
      'value',
      'type',
      ['cash', 'card', 'total'],
    )
    expect(rows).toEqual([
      { date: day('2026-03-02'), cash: 300, card: 20, total: 0 },
      { date: day('2026-03-01'), cash: 0, card: 50, total: 0 },
    ])
  })

  it('turns each entry into a row of numbers, a missing one 0', () => {
    expect(
      toDailyRows([{ date: '2026-03-01', value: 4 }, { date: '2026-03-02' }], ['value']),
    ).toEqual([
      { date: day('2026-03-01'), value: 4 },
      { date: day('2026-03-02'), value: 0 },
    ])
    expect(toDailyRows(undefined, ['value'])).toEqual([])
  })
})

describe('tanning bed names', () => {
  it.each([
    [{ placeNumber: 1 }, '1-es gép'],
    [{ placeNumber: 3 }, '3-as gép'],
    [{ placeNumber: 5 }, '5-ös gép'],
    [{ placeNumber: 6 }, '6-es gép'],
    [{ placeNumber: 8 }, '8-es gép'],
    [{ placeNumber: 2, label: 'Turbo' }, 'Turbo-es gép'],
    [{ placeNumber: 7, label: '' }, '7-es gép'],
  ])('%o reads %s', (entry, name) => {
    expect(bedName(entry, t)).toBe(name)
  })
})

describe('durations', () => {
  it.each([
    [45, '45 mp'],
    [61, '1 p 01 mp'],
    [600, '10 p 00 mp'],
    [-5, '0 mp'],
    [null, '0 mp'],
  ])('%o seconds read %s', (seconds, text) => {
    expect(formatReportDuration(seconds)).toBe(text)
  })
})

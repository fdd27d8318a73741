// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { blockerOf, coverage, monthColumns } from './worktime-month'

describe('the month of the rota', () => {
  it.each([
    [2024, 2, 29],
    [2025, 2, 28],
    [2025, 3, 31],
  ])('%i-%i has %i day columns', (year, month, days) => {
    expect(monthColumns(year, month)).toHaveLength(days)
  })

  it('heads 1 March 2025 as a shaded Saturday', () => {
    expect(monthColumns(2025, 3)[0]).toEqual({ day: 1, weekday: 6, weekend: true })
  })

  it.each([
    ['10:00-14:00', [10, 0, 14, 0], { from: 28.57, to: 57.14 }],
    ['05:00-07:00, cut at 06:00', [5, 0, 7, 0], { from: 0, to: 7.14 }],
    ['19:00-22:00, cut at 20:00', [19, 0, 22, 0], { from: 92.86, to: 100 }],
  ])('covers %s', (_case, [fromHours, fromMinutes, toHours, toMinutes], segment) => {
    expect(coverage({ fromHours, fromMinutes, toHours, toMinutes })).toEqual(segment)
  })

  it('is blocked by the same employee at another studio that day only', () => {
    const shifts = [
      { id: '1', day: 4, studio: { id: 'B' }, employee: { id: 'X' } },
      { id: '2', day: 5, studio: { id: 'A' }, employee: { id: 'X' } },
      { id: '3', day: 5, studio: { id: 'B' }, employee: { id: 'X' } },
    ]
    expect(blockerOf(shifts, 'X', { day: 5, studioId: 'A' })?.id).toBe('3')
    expect(blockerOf(shifts, 'X', { day: 5, studioId: 'B' })?.id).toBe('2')
    expect(blockerOf(shifts, 'Y', { day: 5, studioId: 'A' })).toBeUndefined()
    expect(blockerOf(shifts, 'X', { day: 6, studioId: 'A' })).toBeUndefined()
  })
})

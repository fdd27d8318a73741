// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { contentLines } from '@/core/components/content-rows'
import { EMPLOYEE_ROWS, roleLabel, studiosText, weeklyHoursText } from './employee-view'

const MAIN = { id: 's-m', name: 'INTERNAL_MAIN_STORE' }
const BUDA = { id: 's-2', name: 'Buda' }

describe('how an employee reads', () => {
  it.each([
    [
      'all its studios, internal ones by their text',
      { studios: [MAIN, BUDA], studio: BUDA },
      'Központi raktár, Buda',
    ],
    ['the default studio without a list', { studios: [], studio: MAIN }, 'Központi raktár'],
    ['nothing without either', { studios: null, studio: null }, ''],
  ])('the studio column shows %s', (_case, employee, text) => {
    expect(studiosText(employee)).toBe(text)
  })

  it.each([
    [40, '40óra'],
    [0, '-'],
    [null, '-'],
  ])('%s weekly hours read %j', (hours, text) => {
    expect(weeklyHoursText(hours)).toBe(text)
  })

  it.each([
    ['manager', 'menedzser'],
    ['studio_manager', 'üzletvezető'],
    ['sales', 'értékesítő'],
  ])('the role %s reads %j', (type, text) => {
    expect(roleLabel(type)).toBe(text)
  })

  it('shows "–" in the details for an empty value, 0 hours and a missing job type', () => {
    const employee = { weeklyWorkingHours: 0, jobType: null, studios: [], newbie: false }
    const shown = (property: string) =>
      contentLines(
        employee,
        EMPLOYEE_ROWS.find((r) => r.property === property)!,
      )
    expect(shown('weeklyWorkingHours')).toEqual(['–'])
    expect(shown('jobType.name')).toEqual(['–'])
    expect(shown('studios')).toEqual(['–'])
    expect(shown('studio.name')).toEqual(['–'])
    expect(shown('newbie')).toEqual(['nem'])
  })
})

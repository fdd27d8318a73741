// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  addSheetShift,
  emptySheetForm,
  removeSheetShifts,
  sheetClock,
  sheetStudios,
} from './attendance-sheet'
import { cellShifts, type Shift } from './worktime-editor'

const A = { id: 's-a', name: 'Belváros' }
const B = { id: 's-b', name: 'Buda' }
const E = { id: 'e-1', user: { firstName: 'Réka', lastName: 'Balogh' } }
const F = { id: 'e-2', user: { firstName: 'Dóra', lastName: 'Kiss' } }
const JOB = { id: 'jt-1', name: 'Recepciós', color: 'blue-600' }
const at = (studio: typeof A, day: number) => ({ studio, year: 2025, month: 3, day })

describe('the attendance sheet', () => {
  it('leaves out the internal stores wherever the marker stands', () => {
    const rows = sheetStudios([
      A,
      { id: 'x', name: 'INTERNAL_MAIN_STORE' },
      { id: 'y', name: 'Raktár INTERNAL_' },
      B,
    ])
    expect(rows.map((s) => s.id)).toEqual(['s-a', 's-b'])
  })

  it('adds the form as a shift at the end of its cell, and keeps the form', () => {
    const form = { ...emptySheetForm(), employeeId: 'e-1', jobTypeId: 'jt-1' }
    Object.assign(form, { fromHours: '0', fromMinutes: '0', toHours: '6', toMinutes: '30' })
    let list: Shift[] = []
    list = addSheetShift(list, at(A, 4), form, [E, F], [JOB])
    list = addSheetShift(list, at(A, 4), { ...emptySheetForm(), fromHours: '8' }, [E], [JOB])
    const [first, second] = cellShifts(list, 's-a', 4)
    expect(first).toMatchObject({
      employee: E,
      jobType: JOB,
      year: 2025,
      month: 3,
      fromHours: 0,
      toMinutes: 30,
    })
    expect(sheetClock(first!.fromHours, first!.fromMinutes)).toBe('0:00')
    // Nothing chosen: no employee, no job type.
    expect(second).toMatchObject({ employee: null, jobType: null, fromHours: 8 })
    expect(form.employeeId).toBe('e-1')
  })

  it("removes every shift of the employee in that studio's day, and only those", () => {
    const form = { ...emptySheetForm(), employeeId: 'e-1', fromHours: '8', fromMinutes: '0' }
    let list: Shift[] = []
    list = addSheetShift(list, at(A, 4), form, [E, F], [])
    list = addSheetShift(list, at(A, 4), { ...form, fromHours: '14' }, [E, F], [])
    list = addSheetShift(list, at(A, 4), { ...form, employeeId: 'e-2' }, [E, F], [])
    list = addSheetShift(list, at(A, 5), form, [E, F], [])
    list = addSheetShift(list, at(B, 4), form, [E, F], [])
    const left = removeSheetShifts(list, 'e-1', 's-a', 4)
    expect(left.map((s) => [s.employee?.id, s.studio.id, s.day])).toEqual([
      ['e-2', 's-a', 4],
      ['e-1', 's-a', 5],
      ['e-1', 's-b', 4],
    ])
  })
})

// The attendance sheet's local list: shifts sketched into a studio's day and taken
// out again stay on the page; nothing here is sent to the back end.
import type { Id } from '@/services/models'
import type { RotaEmployee, RotaJobType, RotaStudio, Shift } from './worktime-editor'

/** The studios shown as rows: the internal stores are left out. */
export const sheetStudios = (studios: readonly RotaStudio[]) =>
  studios.filter((s) => !String(s.name ?? '').includes('INTERNAL_'))

export interface SheetForm {
  employeeId: string
  fromHours: string
  fromMinutes: string
  toHours: string
  toMinutes: string
  jobTypeId: string
}

export const emptySheetForm = (): SheetForm => ({
  employeeId: '',
  fromHours: '',
  fromMinutes: '',
  toHours: '',
  toMinutes: '',
  jobTypeId: '',
})

/** 8:00: the hour as it is, the minutes in two digits. */
export const sheetClock = (hours: unknown, minutes: unknown) =>
  `${Number(hours) || 0}:${String(Number(minutes) || 0).padStart(2, '0')}`

/** Appends the form's shift to a studio's day; the form itself stays as it is. */
export function addSheetShift(
  shifts: readonly Shift[],
  at: { studio: RotaStudio; year: number; month: number; day: number },
  form: SheetForm,
  employees: readonly RotaEmployee[],
  jobTypes: readonly RotaJobType[],
): Shift[] {
  const employee = employees.find((e) => String(e.id) === form.employeeId) ?? null
  const jobType = jobTypes.find((j) => String(j.id) === form.jobTypeId) ?? null
  return [
    ...shifts,
    {
      studio: at.studio,
      year: at.year,
      month: at.month,
      day: at.day,
      employee,
      jobType,
      fromHours: Number.parseInt(form.fromHours, 10),
      fromMinutes: Number.parseInt(form.fromMinutes, 10),
      toHours: Number.parseInt(form.toHours, 10),
      toMinutes: Number.parseInt(form.toMinutes, 10),
    },
  ]
}

/** Takes every shift of the employee in that studio's day off the sheet. */
export function removeSheetShifts(
  shifts: readonly Shift[],
  employeeId: Id,
  studioId: Id,
  day: number,
): Shift[] {
  return shifts.filter(
    (s) =>
      !(
        String(s.employee?.id ?? '') === String(employeeId) &&
        String(s.studio?.id ?? '') === String(studioId) &&
        s.day === day
      ),
  )
}

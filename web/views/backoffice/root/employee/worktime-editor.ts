// The monthly rota's records and what the editor does with them without a page:
// the fill from the studios' shift types, removal by a card's place, the save
// body, the colours of a card, and the candidates a search leaves.
import type { Id } from '@/services/models'
import { WEEKDAY_FLAGS } from '@/views/backoffice/settings/shift-type-forms'
import type { RotaShift } from './worktime-month'

export interface RotaCompany {
  id?: Id | null
  name?: string | null
}

export interface RotaStudio {
  id: Id
  name?: string | null
  address?: string | null
  subcompany?: RotaCompany | null
  [field: string]: unknown
}

export interface RotaEmployee {
  id: Id
  user?: { firstName?: string | null; lastName?: string | null; fullName?: string | null } | null
  badge?: { id?: Id | null } | null
  subcompany?: RotaCompany | null
  [field: string]: unknown
}

export interface RotaJobType {
  id: Id
  name?: string | null
  color?: string | null
  [field: string]: unknown
}

export interface RotaShiftType {
  id?: Id
  name?: string | null
  fromHours?: number | null
  fromMinutes?: number | null
  toHours?: number | null
  toMinutes?: number | null
  jobTypeRequirements?: Array<{ jobTypeId: Id; amount: number | null }> | null
  [field: string]: unknown
}

export interface Shift extends RotaShift {
  id?: Id | null
  studio: RotaStudio
  year: number
  month: number
  day: number
  fromHours: number
  fromMinutes: number
  toHours: number
  toMinutes: number
  employee: RotaEmployee | null
  jobType: RotaJobType | null
  status?: string | null
  news?: { id?: Id | null } | null
}

export interface ShiftSaveItem {
  id?: Id
  employeeId?: Id
  studioId: Id
  day: number
  fromHours: number
  fromMinutes: number
  toHours: number
  toMinutes: number
  jobTypeId?: Id
}

export interface Times {
  fromHours: number
  fromMinutes: number
  toHours: number
  toMinutes: number
}

/** What a studio's rows are built from: its shift types and its job types. */
export interface StudioSetup {
  types: RotaShiftType[]
  jobTypes: RotaJobType[]
}

const same = (a: Id | null | undefined, b: Id | null | undefined) =>
  a !== undefined && a !== null && b !== undefined && b !== null && String(a) === String(b)

/** 08:00: two-digit hours and minutes. */
export function clock(hours: unknown, minutes: unknown): string {
  const two = (v: unknown) => String(Number(v) || 0).padStart(2, '0')
  return `${two(hours)}:${two(minutes)}`
}

type LooseTimes = { [K in keyof Times]?: number | null }

export const timesOf = (s: LooseTimes): Times => ({
  fromHours: Number(s.fromHours) || 0,
  fromMinutes: Number(s.fromMinutes) || 0,
  toHours: Number(s.toHours) || 0,
  toMinutes: Number(s.toMinutes) || 0,
})

export const sameTimes = (a: LooseTimes, b: LooseTimes) => {
  const x = timesOf(a)
  const y = timesOf(b)
  return (
    x.fromHours === y.fromHours &&
    x.fromMinutes === y.fromMinutes &&
    x.toHours === y.toHours &&
    x.toMinutes === y.toMinutes
  )
}

export const timeRange = (s: LooseTimes, joiner = ' - ') =>
  `${clock(s.fromHours, s.fromMinutes)}${joiner}${clock(s.toHours, s.toMinutes)}`

const inCell = (s: Shift, studioId: Id, day: number) =>
  same(s.studio?.id, studioId) && s.day === day

export function cellShifts(shifts: readonly Shift[], studioId: Id, day: number): Shift[] {
  return shifts.filter((s) => inCell(s, studioId, day))
}

export function newShift(
  studio: RotaStudio,
  month: { year: number; month: number },
  day: number,
  times: Times,
  jobType: RotaJobType | null,
): Shift {
  return {
    studio,
    year: month.year,
    month: month.month,
    day,
    ...times,
    employee: null,
    jobType,
    status: 'draft',
    news: null,
  }
}

/** The list without the card at `position` (0 for the first) of one studio's day; the rest keep their order. */
export function withoutCard(
  shifts: readonly Shift[],
  studioId: Id,
  day: number,
  position: number,
): Shift[] {
  let seen = -1
  return shifts.filter((s) => !(inCell(s, studioId, day) && ++seen === position))
}

export function saveItems(shifts: readonly Shift[]): ShiftSaveItem[] {
  return shifts.map((s) => {
    const given = (v: Id | null | undefined) => v !== undefined && v !== null && v !== ''
    return {
      ...(given(s.id) ? { id: s.id! } : {}),
      ...(given(s.employee?.id) ? { employeeId: s.employee!.id } : {}),
      studioId: s.studio.id,
      day: s.day,
      ...timesOf(s),
      ...(given(s.jobType?.id) ? { jobTypeId: s.jobType!.id } : {}),
    }
  })
}

const flagOf = (weekday: number) => WEEKDAY_FLAGS[(weekday + 6) % 7]!

/**
 * The list with what the studios' shift types still need, day by day: for each
 * requirement of a type enabled that weekday, as many new shifts with the type's
 * times and job type as the day's shifts of those times and that job type lack.
 * What a day holds beyond a requirement stays.
 */
export function fillFromShiftTypes(
  shifts: readonly Shift[],
  studios: readonly RotaStudio[],
  setupOf: (studioId: Id) => StudioSetup | undefined,
  month: { year: number; month: number },
  days: ReadonlyArray<{ day: number; weekday: number }>,
): Shift[] {
  const out = [...shifts]
  for (const studio of studios) {
    const setup = setupOf(studio.id)
    if (!setup) continue
    for (const { day, weekday } of days) {
      const existing = cellShifts(shifts, studio.id, day)
      for (const type of setup.types) {
        if (type[flagOf(weekday)] === false) continue
        const listed = type.jobTypeRequirements ?? []
        const requirements =
          listed.length > 0
            ? listed.map((r) => ({
                jobTypeId: r.jobTypeId as Id | null,
                amount: Number(r.amount) || 0,
              }))
            : [{ jobTypeId: null, amount: 1 }]
        for (const { jobTypeId, amount } of requirements) {
          const matching = existing.filter(
            (s) =>
              sameTimes(s, type) &&
              (jobTypeId === null
                ? s.jobType === null || s.jobType === undefined
                : same(s.jobType?.id, jobTypeId)),
          ).length
          const jobType =
            jobTypeId === null ? null : (setup.jobTypes.find((j) => same(j.id, jobTypeId)) ?? null)
          for (let i = matching; i < amount; i++)
            out.push(newShift(studio, month, day, timesOf(type), jobType))
        }
      }
    }
  }
  return out
}

export type CardTone = 'red' | 'yellow' | 'blue' | 'green'

/** Assigned to someone of another company than the studio's (or of none): the card warns. */
export function wrongCompany(shift: Shift): boolean {
  if (!shift.employee) return false
  return !same(shift.employee.subcompany?.id, shift.studio?.subcompany?.id)
}

/** The avatar's colour: yellow open, blue assigned, green accepted. */
export function avatarTone(shift: Shift): Exclude<CardTone, 'red'> {
  if (!shift.employee) return 'yellow'
  return shift.status === 'approved' ? 'green' : 'blue'
}

export function cardTone(shift: Shift): CardTone {
  return wrongCompany(shift) ? 'red' : avatarTone(shift)
}

const OPENING_DAYS = [
  'Sunday',
  'Monday',
  'Tuesday',
  'Wednesday',
  'Thursday',
  'Friday',
  'Saturday',
] as const

/** The studio's opening and closing on a weekday (0 = Sunday); none when it has no opening hour or 0. */
export function openingOn(
  studio: RotaStudio,
  weekday: number,
): { open: string; close: string } | null {
  const name = OPENING_DAYS[weekday]!
  const openHour = Number(studio[`openHour${name}`]) || 0
  if (openHour === 0) return null
  return {
    open: clock(openHour, studio[`openMinute${name}`]),
    close: clock(studio[`closeHour${name}`], studio[`closeMinute${name}`]),
  }
}

export interface Candidate {
  id: Id
  user?: { firstName?: string | null; lastName?: string | null; fullName?: string | null } | null
  subcompany?: { name?: string | null } | null
  [field: string]: unknown
}

export interface ShiftCandidates {
  available: Candidate[]
  studioEmployees: Candidate[]
  others: Candidate[]
}

export const CANDIDATE_GROUPS = ['available', 'studioEmployees', 'others'] as const

export const NO_CANDIDATES: ShiftCandidates = { available: [], studioEmployees: [], others: [] }

/** The candidates whose full name holds the search text, case ignored; all of them for no text. */
export function searched(list: readonly Candidate[] | undefined, search: string): Candidate[] {
  const needle = search.toLowerCase()
  return (list ?? []).filter(
    (c) =>
      needle === '' ||
      String(c.user?.fullName ?? '')
        .toLowerCase()
        .includes(needle),
  )
}

/** The employee's first shift of the day in the month's list, at any studio. */
export function shiftOfDay(
  shifts: readonly Shift[],
  employeeId: Id,
  day: number,
): Shift | undefined {
  return shifts.find((s) => same(s.employee?.id, employeeId) && s.day === day)
}

/** An addition by hand needs a start and an end. */
export interface AddForm {
  jobTypeId: string
  fromHours: string
  fromMinutes: string
  toHours: string
  toMinutes: string
}

export const emptyAddForm = (): AddForm => ({
  jobTypeId: '',
  fromHours: '',
  fromMinutes: '',
  toHours: '',
  toMinutes: '',
})

export function addFormTimes(form: AddForm): Times | null {
  const values = [form.fromHours, form.fromMinutes, form.toHours, form.toMinutes]
  if (values.some((v) => v === '')) return null
  const [fromHours, fromMinutes, toHours, toMinutes] = values.map(Number) as [
    number,
    number,
    number,
    number,
  ]
  return { fromHours, fromMinutes, toHours, toMinutes }
}

/**
 * Ids the answer gave to shifts that were sent without one, taken over where the
 * answer lists the sent shifts in their order, so a later save sends them as the
 * stored shifts they are instead of as new ones.
 */
export function adoptIds(sent: readonly Shift[], answer: readonly Shift[]): void {
  if (sent.length !== answer.length) return
  sent.forEach((s, i) => {
    const stored = answer[i]!
    if (
      (s.id === undefined || s.id === null) &&
      stored.id &&
      inCell(stored, s.studio.id, s.day) &&
      sameTimes(s, stored)
    )
      s.id = stored.id
  })
}

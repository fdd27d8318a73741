// The employee's own month: the calendar items of the own shifts, and the
// availability answers given per offered shift, which the page keeps until saved.
import type { Id } from '@/services/models'

export interface OwnShift {
  id?: Id
  year: number
  month: number
  day: number
  fromHours: number
  fromMinutes: number
  toHours: number
  toMinutes: number
  status?: 'draft' | 'approved' | string | null
  studio?: { name?: string | null; address?: string | null } | null
}

export interface OfferedShift {
  id: Id
  day: number
  fromHours: number
  fromMinutes: number
  toHours: number
  toMinutes: number
}

export interface AvailabilityAnswer {
  shift: { id: Id; day: number }
  available: boolean | null
}

const two = (n: number) => String(n).padStart(2, '0')

/** 8:00: the hour as it is, the minutes in two digits. */
export const clockTime = (hours: number, minutes: number) => `${hours}:${two(minutes)}`

/** An item's ground and the colour of the words on it. */
export interface ItemColours {
  ground: string
  words: string
}

// A draft stays yellow and a shift green, each with words that read 4.5:1 on it: white
// would not on the yellow, nor on the lighter green.
export const DRAFT_COLOURS: ItemColours = { ground: '#eab308', words: '#422006' }
export const APPROVED_COLOURS: ItemColours = { ground: '#15803d', words: '#ffffff' }

export interface CalendarItem {
  start: string
  allDay: true
  title: string
  /** The studio's name, shown under the time as text. */
  studio: string
  tooltip: string
  colours: ItemColours
}

export function calendarItems(shifts: readonly OwnShift[]): CalendarItem[] {
  return shifts.map((s) => ({
    start: `${s.year}-${two(s.month)}-${two(s.day)}`,
    allDay: true,
    title: `${clockTime(s.fromHours, s.fromMinutes)} - ${clockTime(s.toHours, s.toMinutes)}`,
    studio: s.studio?.name ?? '',
    tooltip: s.studio?.address ?? '',
    colours: s.status === 'draft' ? DRAFT_COLOURS : APPROVED_COLOURS,
  }))
}

/** Which line the schedule shows under the calendar. */
export function acceptanceState(shifts: readonly OwnShift[]): 'accept' | 'allAccepted' | 'none' {
  if (shifts.some((s) => s.status === 'draft')) return 'accept'
  return shifts.length > 0 ? 'allAccepted' : 'none'
}

/** 08:00  –  14:00, as an offered shift's badge shows it. */
export const offeredRange = (s: OfferedShift) =>
  `${two(s.fromHours)}:${two(s.fromMinutes)}  –  ${two(s.toHours)}:${two(s.toMinutes)}`

/** A day is answered once it has at least as many given answers as offered shifts. */
export function dayAnswered(
  day: number,
  offered: readonly OfferedShift[],
  answers: readonly AvailabilityAnswer[],
): boolean {
  const asked = offered.filter((s) => Number(s.day) === day).length
  const given = answers.filter((a) => Number(a.shift.day) === day && a.available !== null).length
  return given >= asked
}

export function answerOf(
  shift: OfferedShift,
  answers: readonly AvailabilityAnswer[],
): AvailabilityAnswer | undefined {
  return answers.find(
    (a) => Number(a.shift.day) === Number(shift.day) && String(a.shift.id) === String(shift.id),
  )
}

/** Sets the answer of one offered shift, adding one when it has none yet. */
export function answer(
  answers: AvailabilityAnswer[],
  shift: OfferedShift,
  available: boolean,
): AvailabilityAnswer[] {
  const found = answerOf(shift, answers)
  if (found) {
    found.available = available
    return answers
  }
  return [...answers, { shift: { id: shift.id, day: Number(shift.day) }, available }]
}

/** What the save sends: every answer, loaded and new, in order. */
export const answersPayload = (answers: readonly AvailabilityAnswer[]) =>
  answers.map((a) => ({ available: a.available, shiftId: a.shift.id }))

/** The days of a month, 1 to its last. */
export function monthDays(year: number, month: number): number[] {
  const count = new Date(year, month, 0).getDate()
  return Array.from({ length: count }, (_, i) => i + 1)
}

// What the monthly rota computes without a page: the month's day columns, where
// a shift lies on the 06:00-20:00 coverage track, and which shift of the same
// employee elsewhere that day keeps a candidate off a shift.
import type { Id } from '@/services/models'

export interface DayColumn {
  day: number
  /** 0 = Sunday ... 6 = Saturday, of the local calendar date. */
  weekday: number
  weekend: boolean
}

/** The days of a month (1-12), each with its weekday. */
export function monthColumns(year: number, month: number): DayColumn[] {
  const count = new Date(year, month, 0).getDate()
  return Array.from({ length: count }, (_, i) => {
    const weekday = new Date(year, month - 1, i + 1).getDay()
    return { day: i + 1, weekday, weekend: weekday === 0 || weekday === 6 }
  })
}

const TRACK_START = 6 * 60
const TRACK_MINUTES = 14 * 60

const onTrack = (h: number, m: number) => {
  const at = ((h * 60 + m - TRACK_START) / TRACK_MINUTES) * 100
  return Math.round(Math.min(100, Math.max(0, at)) * 100) / 100
}

/** A shift's segment on the coverage track in per cent of its width; what lies outside is cut off. */
export function coverage(shift: {
  fromHours?: number | null
  fromMinutes?: number | null
  toHours?: number | null
  toMinutes?: number | null
}): { from: number; to: number } {
  return {
    from: onTrack(shift.fromHours ?? 0, shift.fromMinutes ?? 0),
    to: onTrack(shift.toHours ?? 0, shift.toMinutes ?? 0),
  }
}

export interface RotaShift {
  id?: Id | null
  day: number
  studio?: { id?: Id | null } | null
  employee?: { id?: Id | null } | null
  [field: string]: unknown
}

/**
 * The first shift of the month that has this employee on the same day at another
 * studio; a second shift at the same studio that day does not block.
 */
export function blockerOf<T extends RotaShift>(
  shifts: readonly T[],
  employeeId: Id,
  staffed: { day: number; studioId: Id },
): T | undefined {
  return shifts.find(
    (s) =>
      String(s.employee?.id ?? '') === String(employeeId) &&
      s.day === staffed.day &&
      String(s.studio?.id ?? '') !== String(staffed.studioId),
  )
}

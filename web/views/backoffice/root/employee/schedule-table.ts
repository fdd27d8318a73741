// One studio's month as the printed schedule's table: a column per distinct start
// and end of its shifts (in the order they first appear), a row per day listing
// who works each of them.
import { UserHelper } from '@/lib/user-helper'
import type { Id } from '@/services/models'
import { sameTimes, timeRange, timesOf, type Shift, type Times } from './worktime-editor'
import type { DayColumn } from './worktime-month'

export interface ScheduleTable {
  head: string[]
  body: string[][]
}

export function scheduleTable(
  shifts: readonly Shift[],
  studioId: Id,
  days: readonly DayColumn[],
  texts: { day: string; dayLabel: (day: DayColumn) => string },
): ScheduleTable {
  const own = shifts.filter((s) => String(s.studio?.id) === String(studioId))
  const pairs: Times[] = []
  for (const s of own) if (!pairs.some((p) => sameTimes(p, s))) pairs.push(timesOf(s))
  const body = days.map((d) => [
    texts.dayLabel(d),
    ...pairs.map((pair) =>
      own
        .filter((s) => s.day === d.day && s.employee && sameTimes(s, pair))
        .map((s) => UserHelper.getFullName(s.employee!.user ?? null))
        .join(', '),
    ),
  ])
  return { head: [texts.day, ...pairs.map((p) => timeRange(p))], body }
}

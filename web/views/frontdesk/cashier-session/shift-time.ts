// The cashier shift badge's running time, as a pure function of the session
// and the current time, so the wording can be checked without a clock.
import type { CashierSession } from '@/services/models'

const SECOND = 1000
const MINUTE = 60 * SECOND
const HOUR = 60 * MINUTE
const DAY = 24 * HOUR

/** When the shift began: the cashier's presence start wins over the session's own start. */
export function shiftStart(session: CashierSession | null | undefined): number {
  const presence = session?.presence as { start?: unknown } | null | undefined
  const start = presence?.start ?? session?.startedAt
  return typeof start === 'string' && start !== '' ? Date.parse(start) : Number.NaN
}

/** "1 nap, 3 óra, 20 mp": each part only when above 0; whole minutes end with "perc ". */
export function shiftDuration(startMs: number, nowMs: number): string {
  if (!Number.isFinite(startMs)) return ''
  let rest = Math.abs(nowMs - startMs)
  const days = Math.floor(rest / DAY)
  rest -= days * DAY
  const hours = Math.floor(rest / HOUR)
  rest -= hours * HOUR
  const minutes = Math.floor(rest / MINUTE)
  rest -= minutes * MINUTE
  const seconds = Math.floor(rest / SECOND)
  return (
    (days > 0 ? `${days} nap, ` : '') +
    (hours > 0 ? `${hours} óra, ` : '') +
    (minutes > 0 ? `${minutes} perc ` : '') +
    (seconds > 0 ? `${seconds} mp` : '')
  )
}

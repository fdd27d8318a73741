// The expiry quick picks: "in 30, 60 or 90 days". The form holds a calendar day
// (as a local midnight); the day stored is the picked moment's day in UTC, sent as
// that day's 00:00 UTC.

export const EXPIRY_QUICK_PICKS = [30, 60, 90] as const

/** The current local time moved on by whole calendar days (the clock time stays). */
export function quickPickInstant(now: Date, days: number): Date {
  const out = new Date(now.getTime())
  out.setDate(out.getDate() + days)
  return out
}

/** The UTC calendar day of a moment, as the local midnight the date field holds. */
export function utcCalendarDay(moment: Date): Date {
  return new Date(moment.getUTCFullYear(), moment.getUTCMonth(), moment.getUTCDate())
}

/** The day the date field holds, as 00:00 UTC of that day in ISO 8601 form. */
export function expiryIso(day: Date): string {
  return new Date(Date.UTC(day.getFullYear(), day.getMonth(), day.getDate())).toISOString()
}

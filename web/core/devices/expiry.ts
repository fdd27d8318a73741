// The expiry quick picks: "in 30, 60 or 90 days". The form holds a calendar day
// (as a local midnight), sent as that day's 00:00 UTC. A device's day is the picked
// moment's day in UTC; a pass's is the local day the staff counted on the calendar.

import { computed, ref } from 'vue'

export const EXPIRY_QUICK_PICKS = [30, 60, 90] as const

/**
 * The form preset of the last shortcut picked, `dayOf` giving the field's value for
 * "now, moved on by N days". It stays while its dialog's host is open, so a reopened
 * form starts from it.
 */
export function useExpiryPreset(now: () => Date, dayOf: (now: Date, days: number) => Date) {
  const picked = ref<Date | null>(null)
  const entity = computed(() => (picked.value ? { expiresAt: picked.value } : undefined))
  function pick(days: number) {
    picked.value = dayOf(now(), days)
  }
  return { entity, pick }
}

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

/** The local calendar day of a moment, as the local midnight the date field holds. */
export function localCalendarDay(moment: Date): Date {
  return new Date(moment.getFullYear(), moment.getMonth(), moment.getDate())
}

/**
 * A day as a form preset that the form dialog turns into the preset moment's UTC day:
 * noon of that local day, which is the same calendar day in UTC in every zone within
 * twelve hours of it, so the dialog keeps the day instead of moving it back across
 * local midnight.
 */
export function dayPreset(day: Date): Date {
  return new Date(day.getFullYear(), day.getMonth(), day.getDate(), 12)
}

/** The day the date field holds, as 00:00 UTC of that day in ISO 8601 form. */
export function expiryIso(day: Date): string {
  return new Date(Date.UTC(day.getFullYear(), day.getMonth(), day.getDate())).toISOString()
}

// The studio's calendar day of a moment: the back end counts days in the studios' time zone.
export const DAY = /^\d{4}-\d{2}-\d{2}$/

const STUDIO_DAY = new Intl.DateTimeFormat('en-CA', {
  timeZone: 'Europe/Budapest',
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
})

/** The YYYY-MM-DD day of a moment in the studios' time zone; empty for no moment. */
export function studioDay(value: unknown): string {
  const d = new Date(String(value ?? ''))
  return Number.isNaN(d.getTime()) ? '' : STUDIO_DAY.format(d)
}

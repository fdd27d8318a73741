// A studio's weekly opening hours as its dialog holds them: 28 two-digit texts, one per
// select, the empty text for a value the studio never had (sent back as null).
export const OPENING_DAYS = [
  { number: 1, name: 'Monday' },
  { number: 2, name: 'Tuesday' },
  { number: 3, name: 'Wednesday' },
  { number: 4, name: 'Thursday' },
  { number: 5, name: 'Friday' },
  { number: 6, name: 'Saturday' },
  { number: 0, name: 'Sunday' },
] as const

export const OPENING_PARTS = ['openHour', 'openMinute', 'closeHour', 'closeMinute'] as const

const twoDigits = (n: number) => String(n).padStart(2, '0')
export const HOUR_TEXTS: readonly string[] = Array.from({ length: 24 }, (_, h) => twoDigits(h))
export const MINUTE_TEXTS: readonly string[] = [0, 15, 30, 45].map(twoDigits)

export type OpeningTexts = Record<string, string>
export type OpeningHours = Record<string, number | null>

export const OPENING_FIELDS: readonly string[] = OPENING_DAYS.flatMap((day) =>
  OPENING_PARTS.map((part) => `${part}${day.name}`),
)

function asWhole(value: unknown): number | null {
  if (value === undefined || value === null || value === '') return null
  const n = Number(value)
  return Number.isInteger(n) && n >= 0 ? n : null
}

/** The select texts of a studio record. */
export function openingTexts(studio: Record<string, unknown>): OpeningTexts {
  const out: OpeningTexts = {}
  for (const field of OPENING_FIELDS) {
    const n = asWhole(studio[field])
    out[field] = n === null ? '' : twoDigits(n)
  }
  return out
}

/** The 28 values to post, as whole numbers; one never chosen is null. */
export function openingBody(texts: OpeningTexts): OpeningHours {
  const out: OpeningHours = {}
  for (const field of OPENING_FIELDS) out[field] = asWhole(texts[field])
  return out
}

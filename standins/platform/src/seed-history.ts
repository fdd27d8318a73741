// The seed's money history (sessions, purchases, the safe's and the registers'
// transactions, the reports' rows) is written on fixed days. Moved by whole
// weeks so that its newest day falls in the week before the stand-in's today,
// it reads as the last weeks of the studios, weekdays kept: today holds only
// what the run books, yesterday and before the history.
import type { Seed } from './store.ts'
import { studioDay } from './studio-day.ts'

/** The collections whose days are the studios' recent history. */
export const HISTORY = [
  'cashier-sessions',
  'cashier-session-checkouts',
  'cashier-session-cash-in-out',
  'safe-transactions',
  'recent-cash-checkouts',
  'cash-register-transactions',
  'checkouts',
  'checkout-payments',
  'checkout-sessions',
  'checkout-preorders',
  'transactions',
  'dashboard',
]

const DAY_MS = 86_400_000
const WEEK_DAYS = 7
const DATED = /^(\d{4}-\d{2}-\d{2})(T\d{2}:\d{2}(?::\d{2}(?:\.\d{1,3})?)?(?:Z|[+-]\d{2}:\d{2})?)?$/

function eachText(value: unknown, visit: (text: string) => string): unknown {
  if (typeof value === 'string') return visit(value)
  if (Array.isArray(value)) return value.map((v) => eachText(v, visit))
  if (typeof value === 'object' && value !== null)
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, eachText(v, visit)]))
  return value
}

function shifted(text: string, days: number): string {
  const m = DATED.exec(text)
  if (!m) return text
  if (!m[2])
    return new Date(Date.parse(`${m[1]}T00:00:00Z`) + days * DAY_MS).toISOString().slice(0, 10)
  const moved = new Date(Date.parse(text) + days * DAY_MS)
  return Number.isNaN(moved.getTime()) ? text : moved.toISOString()
}

/** The seed with its history moved before `today` (YYYY-MM-DD); the rest as written. */
export function rebaseHistory(seed: Seed, today: string): Seed {
  let newest = ''
  for (const name of HISTORY)
    eachText(seed[name], (text) => {
      const m = DATED.exec(text)
      if (m && m[1]! > newest) newest = m[1]!
      return text
    })
  if (newest === '') return seed
  const gap = Math.round(
    (Date.parse(`${today}T00:00:00Z`) - Date.parse(`${newest}T00:00:00Z`)) / DAY_MS,
  )
  // Whole weeks, so the newest day lands 1 to 7 days before today.
  const days = Math.ceil(gap / WEEK_DAYS) * WEEK_DAYS - WEEK_DAYS
  if (days === 0) return seed
  const out: Seed = { ...seed }
  for (const name of HISTORY)
    if (name in seed) out[name] = eachText(seed[name], (text) => shifted(text, days)) as never
  return out
}

/** The studios' calendar day of a moment in seconds since the epoch. */
export function dayOf(seconds: number): string {
  return studioDay(new Date(seconds * 1000).toISOString())
}

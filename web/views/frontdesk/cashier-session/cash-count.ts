// Counting a cash register: the twelve forint denominations, largest first, and
// the rules that decide what a counter stands for and whether it is complete.
export const DENOMINATIONS = [20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5] as const

export type CountMode = 'count' | 'amount'
/** A typed number, or empty while nothing is typed. */
export type Typed = number | null

export const isFilled = (value: Typed | undefined): value is number =>
  value !== null && value !== undefined && !Number.isNaN(value)

/** Forints of the counted pieces; only positive piece numbers count. */
export function countTotal(pieces: Readonly<Record<number, Typed>>): number {
  return DENOMINATIONS.reduce((sum, value) => {
    const n = pieces[value]
    return isFilled(n) && n > 0 ? sum + value * n : sum
  }, 0)
}

export function counterValid(
  mode: CountMode | null,
  pieces: Readonly<Record<number, Typed>>,
  amount: Typed,
): boolean {
  if (mode === 'count') return DENOMINATIONS.every((value) => isFilled(pieces[value]))
  if (mode === 'amount') return isFilled(amount)
  return false
}

export function counterBalance(
  mode: CountMode | null,
  pieces: Readonly<Record<number, Typed>>,
  amount: Typed,
): number {
  if (mode === 'count') return countTotal(pieces)
  return isFilled(amount) ? amount : 0
}

/** A field's text as a whole number of pieces or forints, or empty. */
export function parseTyped(text: string | number | null | undefined): Typed {
  if (text === null || text === undefined) return null
  const s = String(text).trim()
  if (!/^\d+$/.test(s)) return null
  return Number(s)
}

const ALLOWED_KEYS = new Set([
  'Backspace',
  'Delete',
  'ArrowLeft',
  'ArrowRight',
  'Tab',
  'Enter',
  'Escape',
])

/** Whether a key press may reach a count field: digits and editing keys only. */
export function countKeyAllowed(key: string): boolean {
  return /^[0-9]$/.test(key) || ALLOWED_KEYS.has(key)
}

/**
 * The back end's refusal of an opening or a close calls for the itemised
 * recount, whatever reason it gives: a 4xx answer other than 401 and 403. No
 * answer, a login problem, a server failure or the ownership gate's refusal
 * says nothing about the counts.
 */
export function refusedCount(failure: unknown): boolean {
  const f = failure as { kind?: unknown; status?: unknown } | null
  if (!f || f.kind !== 'answer' || typeof f.status !== 'number') return false
  return f.status >= 400 && f.status < 500 && f.status !== 401 && f.status !== 403
}

// What the cashier session screens make of a session record: its balances,
// which the back end sends as a list or as the list's JSON text, the list
// view's balance cell, and the sign and colour of the closing difference.
import { DataTableUtils } from '@/lib/data-table-utils'

export interface BalanceEntry {
  cashRegisterName?: string | null
  balance?: number | string | null
}

/** A list, or a list's JSON text; anything else (malformed text included) is no balances. */
export function parseBalances(value: unknown): BalanceEntry[] {
  let source = value
  if (typeof source === 'string') {
    try {
      source = JSON.parse(source) as unknown
    } catch {
      return []
    }
  }
  if (!Array.isArray(source)) return []
  return source.filter((e): e is BalanceEntry => typeof e === 'object' && e !== null)
}

const money = (n: unknown) => DataTableUtils.formatCurrency(Number(n) || 0)
const nameOf = (e: BalanceEntry) =>
  typeof e.cashRegisterName === 'string' ? e.cashRegisterName : ''
const COLLATOR = new Intl.Collator('hu')

/**
 * One line per cash register named in either list, in Hungarian order:
 * "name: opening → closing", "?" for a register the closing list lacks.
 */
export function balanceLines(start: unknown, end: unknown): string[] {
  const opening = parseBalances(start)
  const closing = parseBalances(end)
  const names = [...new Set([...opening, ...closing].map(nameOf).filter((n) => n !== ''))].sort(
    COLLATOR.compare,
  )
  return names.map((name) => {
    const first = opening.find((e) => nameOf(e) === name)
    const last = closing.find((e) => nameOf(e) === name)
    return `${name}: ${money(first?.balance)} → ${last ? money(last.balance) : '?'}`
  })
}

export type Tone = 'positive' | 'negative'

/** The difference tile: none for 0; "+" and green above 0, red below. */
export function differenceTile(sum: number): { text: string; tone: Tone } | null {
  if (!Number.isFinite(sum) || sum === 0) return null
  return sum > 0
    ? { text: `+${money(sum)}`, tone: 'positive' }
    : { text: money(sum), tone: 'negative' }
}

/** The sum of one field over a paged answer's rows. */
export function sumOf(answer: unknown, field: string): number {
  const items = (answer as { items?: unknown } | null)?.items
  if (!Array.isArray(items)) return 0
  return items.reduce<number>((sum, row) => {
    const n = Number((row as Record<string, unknown> | null)?.[field])
    return Number.isFinite(n) ? sum + n : sum
  }, 0)
}

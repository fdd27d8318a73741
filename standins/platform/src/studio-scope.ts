// A seeded report answer narrowed to one studio, as the platform answers a report
// asked with `studio`. The seed holds the company's history, each row of it naming its
// studio (by id, by name, or as the studio itself); a studio's answer keeps its own
// rows, and its totals are the sums over them. A row that names no studio (a day, an
// employee, a product across the company) and an answer with no rows at all cannot be
// told apart by studio, so they are not the chosen studio's history: its answer holds
// none of them.
import type { Entity } from './store.ts'

type Rows = Entity[]

const isRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v)
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0)

/** Whether a report row is the given studio's. */
function isOf(row: unknown, studio: { id: string; name: string }): boolean {
  if (!isRecord(row)) return false
  if (row.studioId !== undefined) return String(row.studioId) === studio.id
  if (isRecord(row.studio)) return String(row.studio.id ?? '') === studio.id
  if (typeof row.studio === 'string') return row.studio === studio.name
  if (typeof row.studioName === 'string') return row.studioName === studio.name
  return false
}

const sumOf = (rows: Rows, key: string) => rows.reduce((sum, r) => sum + num(r[key]), 0)
const has = (rows: Rows, key: string) => rows.some((r) => typeof r[key] === 'number')

/** A total that is one number: the per-studio totals', else the rows' amounts. */
function numberTotal(items: Rows, byStudio: Rows | undefined): number {
  if (byStudio && has(byStudio, 'total')) return sumOf(byStudio, 'total')
  const key = ['value', 'balance', 'amount', 'commissionTotal'].find((k) => has(items, k))
  return key ? sumOf(items, key) : 0
}

export function scopeToStudio(
  answer: unknown,
  empty: unknown,
  studio: { id: string; name: string },
): unknown {
  if (Array.isArray(answer)) return answer.filter((row) => isOf(row, studio))
  if (!isRecord(answer) || !Array.isArray(answer.items)) return structuredClone(empty)
  const allItems = answer.items as Rows
  const out: Record<string, unknown> = {}
  for (const [key, value] of Object.entries(answer))
    out[key] = Array.isArray(value) ? value.filter((row) => isOf(row, studio)) : value
  const items = out.items as Rows
  const byStudio = Array.isArray(out.byStudio) ? (out.byStudio as Rows) : undefined
  for (const [key, value] of Object.entries(answer)) {
    if (key === 'total' && typeof value === 'number') out.total = numberTotal(items, byStudio)
    else if (key === 'total' && isRecord(value)) {
      const total: Record<string, unknown> = {}
      for (const field of Object.keys(value))
        total[field] =
          byStudio && has(byStudio, field) ? sumOf(byStudio, field) : sumOf(items, field)
      out.total = total
    } else if (typeof value === 'number') {
      // A figure beside the rows: their sum, or their count when it counted them.
      out[key] = has(allItems, key)
        ? sumOf(items, key)
        : value === allItems.length
          ? items.length
          : 0
    }
  }
  return out
}

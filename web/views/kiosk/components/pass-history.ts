// How the kiosk's pass history reads its pages and writes each line, apart
// from the dialog: the items and total of a page, the seconds a session took
// from the pass, its bed and studio, and the pass's purchase time.
import type { BrowningSession, Id } from '@/services/models'
import { usageRecords } from '@/core/sales/pass-usages'
import type { KioskPass } from '../lib/kiosk-passes'

export const HISTORY_PAGE_SIZE = 20

export interface HistorySession extends BrowningSession {
  startedAt?: string | null
  checkout?: { studio?: { name?: string | null } | null; createdAt?: string | null } | null
  studio?: { name?: string | null } | null
  device?: {
    name?: string | null
    placeNumber?: number | string | null
    studio?: { name?: string | null } | null
    [field: string]: unknown
  } | null
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== ''
}

/** A page's sessions: its `items`, or the answer itself when it is a list. */
export function historyItems(answer: unknown): HistorySession[] {
  const list = Array.isArray(answer) ? answer : isObject(answer) ? answer.items : undefined
  return Array.isArray(list) ? (list.filter(isObject) as HistorySession[]) : []
}

/** All sessions of the pass: `meta.totalItems`, else `total`, else this page's length. */
export function historyTotal(answer: unknown, pageLength: number): number {
  if (isObject(answer)) {
    const meta = answer.meta
    const fromMeta = isObject(meta) ? Number(meta.totalItems) : NaN
    if (isObject(meta) && present(meta.totalItems) && Number.isFinite(fromMeta)) return fromMeta
    const total = Number(answer.total)
    if (present(answer.total) && Number.isFinite(total)) return total
  }
  return pageLength
}

/** The seconds the session took from this pass; the session's own length without a usage of it. */
export function usedSeconds(session: HistorySession, passId: Id | null | undefined): number {
  const own = usageRecords(session).find(
    (u) => present(u.passId) && String(u.passId) === String(passId ?? ''),
  )
  const seconds = Number(own ? own.seconds : session.seconds)
  return Number.isFinite(seconds) ? seconds : 0
}

/** The bed's line: its number when it has one, else its name; '' when neither. */
export function bedNumber(session: HistorySession): { number?: string; name?: string } {
  const place = session.device?.placeNumber
  if (present(place)) return { number: String(place) }
  const name = text(session.device?.name)
  return name !== '' ? { name } : {}
}

export function studioName(session: HistorySession): string {
  return (
    [session.checkout?.studio?.name, session.studio?.name, session.device?.studio?.name]
      .map(text)
      .find((n) => n !== '') ?? ''
  )
}

/** When the pass was bought: the first of its purchase fields that is set. */
export function purchaseTime(pass: KioskPass): string | undefined {
  const record = pass as Record<string, unknown>
  const checkout = isObject(record.checkout) ? record.checkout : undefined
  const found = [
    record.purchasedAt,
    record.purchaseDate,
    record.createdAt,
    checkout?.createdAt,
  ].find(present)
  return found === undefined ? undefined : String(found)
}

// What a tanning session shows of the passes it used. The back end has written
// this in several shapes over time (a list or its JSON text, under `usages`,
// `usage` or `parts`, or only the one `pass` of older records), so every screen
// reads it through here. The list and the detail dialog read the pass type from
// different places and differ in the fallback to the session's own pass.
import type { BrowningSession, Id, PassUsageRecord } from '@/services/models'

export interface PassUsage {
  passId: Id
  seconds: number
  passTypeName?: string
  passTypeType?: string
}

/**
 * `list`: the session list's column; `dialog`: the detail dialog and other session views;
 * `shift`: a cashier session's bed starts, which read the pass type's name as the list does
 * and its kind and the session's own pass as the dialog does.
 */
export type PassUsageVariant = 'list' | 'dialog' | 'shift'

function isSet<T>(value: T | null | undefined | ''): value is T {
  return value !== undefined && value !== null && value !== ''
}

function firstSet<T>(...values: (T | null | undefined | '')[]): T | undefined {
  return values.find(isSet) as T | undefined
}

function count(value: unknown): number {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  return typeof n === 'number' && Number.isFinite(n) ? n : 0
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined
}

/** The usage records of a session; text that is no JSON list counts as none. */
export function usageRecords(session: BrowningSession | null | undefined): PassUsageRecord[] {
  if (!session) return []
  let source: unknown = session.usages ?? session.usage ?? session.parts
  if (typeof source === 'string') {
    try {
      source = JSON.parse(source)
    } catch {
      return []
    }
  }
  if (!Array.isArray(source)) return []
  return source.filter(
    (u): u is PassUsageRecord => typeof u === 'object' && u !== null && !Array.isArray(u),
  )
}

function fromRecord(usage: PassUsageRecord, variant: PassUsageVariant): PassUsage | undefined {
  const passId = firstSet<Id>(usage.passId, usage.pass?.id, usage.id)
  if (passId === undefined) return undefined
  const shown: PassUsage = { passId, seconds: count(usage.seconds ?? usage.usedSeconds) }
  const name =
    variant !== 'dialog'
      ? firstSet(
          text(usage.passTypeName),
          text(usage.passType?.name),
          text(usage.pass?.passType?.name),
        )
      : text(usage.passTypeName)
  const type =
    variant === 'list'
      ? text(usage.passTypeType)
      : firstSet(
          text(usage.passTypeType),
          text(usage.passType?.type),
          text(usage.pass?.passType?.type),
        )
  if (name !== undefined) shown.passTypeName = name
  if (type !== undefined) shown.passTypeType = type
  return shown
}

/** The session's own pass, which is all an older record tells. */
function ownPass(session: BrowningSession): PassUsage | undefined {
  const passId = firstSet<Id>(session.pass?.id, session.passId)
  if (passId === undefined) return undefined
  const shown: PassUsage = { passId, seconds: count(session.passSeconds ?? session.seconds) }
  const name = text(session.pass?.passType?.name)
  const type = text(session.pass?.passType?.type)
  if (name !== undefined) shown.passTypeName = name
  if (type !== undefined) shown.passTypeType = type
  return shown
}

/** The passes a session used; usages without a pass id are left out. */
export function passUsages(
  session: BrowningSession | null | undefined,
  variant: PassUsageVariant,
): PassUsage[] {
  if (!session) return []
  const usages = usageRecords(session)
    .map((u) => fromRecord(u, variant))
    .filter((u): u is PassUsage => u !== undefined)
  if (usages.length > 0 || variant === 'list') return usages
  const own = ownPass(session)
  return own ? [own] : []
}

const OCCASION_KINDS = new Set(['occasion', 'unlimited_occasion'])

/**
 * What a usage line counts in the detail dialog: a time usage that recorded no
 * seconds counts the session's time. An occasion usage counts occasions, so the
 * session's seconds would read as hundreds of occasions; it keeps its own count.
 */
export function shownSeconds(
  usage: PassUsage,
  session: BrowningSession | null | undefined,
): number {
  if (usage.seconds !== 0 || OCCASION_KINDS.has(usage.passTypeType ?? '')) return usage.seconds
  return count(session?.seconds)
}

/** "#" and the running number, at least two digits: 5 gives "#05", 123 gives "#123". */
export function ticketText(sequenceNumber: number | string): string {
  return `#${String(sequenceNumber).padStart(2, '0')}`
}

export function hasTicket(
  session: BrowningSession | null | undefined,
): session is BrowningSession & { sequenceNumber: number | string } {
  return isSet(session?.sequenceNumber)
}

const MOVABLE = new Set(['created', 'queued', 'started', 'starting'])

/** A session may move to another bed until it has ended. */
export function canChangeDevice(session: BrowningSession | null | undefined): boolean {
  return MOVABLE.has(String(session?.status ?? ''))
}

/** Only a customer's session not yet started and not paid with a pass gives minutes back. */
export function canRefund(session: BrowningSession | null | undefined): boolean {
  if (!session) return false
  return (
    count(session.seconds) > 0 &&
    session.status === 'created' &&
    isSet(session.user?.id) &&
    !isSet(session.pass?.id)
  )
}

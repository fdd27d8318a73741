// The back end asks the cashier now and then whether they are still at the
// register. Checks come on the event channel for whoever is asked; a station
// answers only those meant for the user logged in on it.
import type { Id } from '@/services/models'

export const PRESENCE_CHECK_EVENT = 'cashier_presence_check'

export interface PresenceCheck {
  presenceCheckId: Id
  userId: Id
  requestedAt?: string | null
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v))

/**
 * The check an event carries for `loggedInUserId` (at the top level or inside
 * `payload`), or null when it is incomplete, nobody is logged in or it asks
 * someone else. Ids are compared as text: the channel may send 12 for "12".
 */
export function presenceCheckFor(detail: unknown, loggedInUserId: unknown): PresenceCheck | null {
  if (!detail || typeof detail !== 'object') return null
  const outer = detail as { payload?: unknown }
  const record = (
    outer.payload && typeof outer.payload === 'object' ? outer.payload : detail
  ) as Record<string, unknown>
  const id = text(record.presenceCheckId)
  const user = text(record.userId)
  const me = text(loggedInUserId)
  if (id === '' || user === '' || me === '' || user !== me) return null
  return {
    presenceCheckId: record.presenceCheckId as Id,
    userId: record.userId as Id,
    requestedAt: typeof record.requestedAt === 'string' ? record.requestedAt : null,
  }
}

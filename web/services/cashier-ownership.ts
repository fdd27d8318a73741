import type { CashierSession, Checkout, Id } from './models'

function idText(value: Id | null | undefined): string {
  return value === null || value === undefined ? '' : String(value)
}

function starterId(session: CashierSession): string {
  const starter = session.startedBy
  if (!starter) return ''
  return idText(starter.userId) || idText(starter.user?.id)
}

/** True only for an open session that the given user started. */
export function isCashierSessionOwner(
  session: CashierSession | null | undefined,
  userId: Id | null | undefined,
): boolean {
  if (!session || idText(session.id) === '') return false
  if (session.endedAt) return false
  const user = idText(userId)
  if (user === '') return false
  const starter = starterId(session)
  return starter !== '' && starter === user
}

/** True when the checkout belongs to the user's own open cashier session. */
export function checkoutBelongsToOwnSession(
  checkout: Checkout | null | undefined,
  session: CashierSession | null | undefined,
  userId: Id | null | undefined,
): boolean {
  if (!isCashierSessionOwner(session, userId)) return false
  const own = idText(checkout?.cashierSession?.id)
  return own !== '' && own === idText(session?.id)
}

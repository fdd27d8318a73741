// Rules of the machine list that do not depend on the screen.
import type { RowRecord } from '@/core/components'

export const FISCAL_CASH_REGISTER = 'fiscal_cash_register'

function idText(value: unknown): string | undefined {
  return value === undefined || value === null || value === '' ? undefined : String(value)
}

/**
 * The rows after a fiscal cash register sync: the shown rows that are neither fiscal
 * cash registers nor among the synced ones, in their order, then the synced ones in
 * the answer's order, so each synced register appears once.
 */
export function mergeSyncedDevices(shown: readonly RowRecord[], synced: readonly RowRecord[]) {
  const syncedIds = new Set(synced.map((d) => idText(d.id)).filter((id) => id !== undefined))
  const kept = shown.filter((row) => {
    if (row.type === FISCAL_CASH_REGISTER) return false
    const id = idText(row.id)
    return id === undefined || !syncedIds.has(id)
  })
  return [...kept, ...synced]
}

/** The sync's answer as a list of devices; anything else is not an answer the list can show. */
export function syncedDevices(answer: unknown): RowRecord[] | null {
  const list = Array.isArray(answer)
    ? answer
    : answer && typeof answer === 'object' && Array.isArray((answer as { items?: unknown }).items)
      ? (answer as { items: unknown[] }).items
      : null
  if (!list) return null
  return list.filter(
    (d): d is RowRecord => d !== null && typeof d === 'object' && !Array.isArray(d),
  )
}

export function isDefaultCashRegister(device: RowRecord): boolean {
  return device.type === 'cash_register' && device.default === true
}

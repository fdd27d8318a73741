// The customer's last tanning session as the customer panel shows it.
import { DataTableUtils } from '@/lib/data-table-utils'

type Loose = Record<string, unknown> | null | undefined

const text = (value: unknown) => (typeof value === 'string' ? value : '')
const child = (record: Loose, key: string): Loose => {
  const value = record?.[key]
  return value && typeof value === 'object' && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : undefined
}

/** The first studio name known: the session's, the bed's, the checkout's, the checkout creator's. */
export function lastSessionStudio(session: Loose): string {
  const device = child(session, 'device')
  const checkout = child(session, 'checkout')
  const candidates = [
    child(session, 'studio'),
    child(device, 'studio'),
    child(checkout, 'studio'),
    child(child(checkout, 'createdByEmployee'), 'studio'),
  ]
  return candidates.map((studio) => text(studio?.name)).find((name) => name !== '') ?? ''
}

export function strengthText(intensity: unknown): string {
  const n = typeof intensity === 'number' ? intensity : Number(intensity)
  return Number.isFinite(n) && n > 0 ? `${n}-ös erősség` : '-'
}

export interface LastSessionView {
  studio: string
  /** The bed's place number and name, " · " between them only when both are known. */
  bed: string
  when: string
  strength: string
  duration: string
}

export function lastSessionView(session: Loose): LastSessionView {
  const device = child(session, 'device')
  const place = device?.placeNumber
  const placeText = place === undefined || place === null ? '' : String(place).trim()
  return {
    studio: lastSessionStudio(session),
    bed: [placeText, text(device?.name).trim()].filter((part) => part !== '').join(' · '),
    when: DataTableUtils.daysAgo(session?.createdAt as string | undefined),
    strength: strengthText(device?.intensity),
    duration: DataTableUtils.remainingTimeFormatter(Number(session?.seconds) || 0),
  }
}

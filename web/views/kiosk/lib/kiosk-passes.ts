// Which of a kiosk customer's passes the kiosk shows where: the active ones in
// the item screen's strip, the expired ones in their own panel.
import type { Pass } from '@/core/sales/pass-texts'

const OCCASION_KINDS = new Set(['occasion', 'unlimited_occasion'])

export type KioskPass = Pass

/** The customer's passes from their list answer; anything but a list is none. */
export function passesOf(answer: unknown): KioskPass[] {
  return Array.isArray(answer)
    ? (answer.filter((p) => typeof p === 'object' && p !== null) as KioskPass[])
    : []
}

/** Expired by its flag, or by an `expiresAt` that parses and lies before now. */
export function isPassExpired(pass: KioskPass, now: number): boolean {
  if (pass.isExpired === true) return true
  const at = pass.expiresAt
  if (at === undefined || at === null || at === '') return false
  const ms = at instanceof Date ? at.getTime() : Date.parse(String(at))
  return Number.isFinite(ms) && ms < now
}

export function isOccasionKind(pass: KioskPass): boolean {
  return OCCASION_KINDS.has(String(pass.passType?.type ?? ''))
}

/** Not expired and paying minutes: the passes the item screen's strip lists. */
export function activePasses(passes: readonly KioskPass[], now: number): KioskPass[] {
  return passes.filter((p) => !isPassExpired(p, now) && !isOccasionKind(p))
}

/** Every expired pass, of any kind. */
export function expiredPasses(passes: readonly KioskPass[], now: number): KioskPass[] {
  return passes.filter((p) => isPassExpired(p, now))
}

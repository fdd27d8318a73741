// One ticket per sold tanning session on the kiosk's success screen: its queue
// number, bed, length and the expected wait, each with its fall-backs.
import { ticketText } from '@/core/sales/pass-usages'

export type SoldSession = Record<string, unknown>

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== ''
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** "#07", "#123", or "#-" without a queue number. */
export function ticketNumber(session: SoldSession): string {
  const number = [session.sequenceNumber, session.queueNumber, session.ticketNumber].find(present)
  return number === undefined ? '#-' : ticketText(number as string | number)
}

/** The bed by its name, else by its number; nothing when neither is known. */
export function ticketDevice(session: SoldSession): { name?: string; number?: string } {
  const device = isObject(session.device) ? session.device : {}
  const name = [device.name, session.deviceName].find(present)
  if (name !== undefined) return { name: String(name) }
  const number = [device.placeNumber, session.placeNumber].find(present)
  return number !== undefined ? { number: String(number) } : {}
}

/** The length in whole minutes, rounded to the nearest. */
export function ticketMinutes(session: SoldSession): number {
  const seconds = Number(
    [session.seconds, session.durationSeconds, session.duration].find(present) ?? 0,
  )
  return Math.round((Number.isFinite(seconds) ? seconds : 0) / 60)
}

/** Minutes to wait, rounded up; 0 for a bed free at once, none when the wait is unknown. */
export function ticketWaitMinutes(session: SoldSession): number | undefined {
  if (!present(session.waitingSeconds)) return undefined
  const seconds = Number(session.waitingSeconds)
  return Number.isFinite(seconds) ? Math.ceil(seconds / 60) : undefined
}

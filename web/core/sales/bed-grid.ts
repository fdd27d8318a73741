// The bed grid's rules, apart from its drawing: how a stream event changes a
// bed, when each bed's cleaning began, how a card looks in each state, and the
// marks a bed takes from the cart.
import type { Device, Id } from '@/services/models'
import { DeviceStatus, SESSION_STEPS, type DeviceStatusValue } from '@/core/devices/device-types'
import type { SessionEntry } from '@/core/stores/checkout-state'

/** Which grid the dashboard's left column shows; empty while it switches. */
export type CheckoutViewState = 'devices' | 'products' | 'passes' | ''
export const VIEW_SWITCH_MS = 200

export interface Bed extends Device {
  id: Id
  status?: string
  reserved?: boolean
  queue?: unknown[] | null
  remaining?: number
  elapsed?: number
  lastEnteredCleaningAt?: string | null
  placeNumber?: number | string | null
  tanningBedType?: string | null
  intensity?: number | null
  type?: string
  coolingSeconds?: number | null
  cleaningSeconds?: number | null
  minutePrice?: number | null
}

function idText(value: Id | null | undefined): string {
  return value === null || value === undefined ? '' : String(value)
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

export function bedsOf(answer: unknown): Bed[] {
  const list = Array.isArray(answer) ? answer : isObject(answer) ? answer.items : undefined
  return Array.isArray(list)
    ? (list.filter((b) => isObject(b) && idText(b.id as Id) !== '') as Bed[])
    : []
}

// ---- live updates ----

/**
 * Applies one `device_status` event (its JSON text) to the bed it names.
 * Returns false for text that is not JSON and for a bed not in the list.
 * `timesTaken` hears of each bed whose remaining and elapsed time the event set,
 * since a countdown runs from the moment its figures arrived.
 */
export function applyStatusEvent(
  beds: Bed[],
  text: string,
  timesTaken?: (bed: Bed) => void,
): boolean {
  let event: unknown
  try {
    event = JSON.parse(text)
  } catch {
    return false
  }
  if (!isObject(event)) return false
  const bed = beds.find((b) => idText(b.id) === idText(event.deviceId as Id))
  if (!bed) return false
  if (typeof event.status === 'string' && event.status !== bed.status) bed.status = event.status
  if (typeof event.lastEnteredCleaningAt === 'string' && event.lastEnteredCleaningAt !== '')
    bed.lastEnteredCleaningAt = event.lastEnteredCleaningAt
  if (event.thin !== true) {
    bed.remaining = event.remaining as number
    bed.elapsed = event.elapsed as number
    timesTaken?.(bed)
  }
  // The waiting list is always sent whole: an event without one means nobody waits.
  bed.queue = Array.isArray(event.queue) ? event.queue : []
  return true
}

/** Copies a reservation onto the bed it names; the bed, or undefined when it is not listed. */
export function applyReservation(beds: Bed[], bedId: string, reserved: boolean): Bed | undefined {
  const bed = beds.find((b) => idText(b.id) === bedId)
  if (bed) bed.reserved = reserved
  return bed
}

// ---- cleaning clocks ----

function parsedStart(text: unknown): number | undefined {
  if (typeof text !== 'string' || text === '') return undefined
  const ms = Date.parse(text)
  return Number.isFinite(ms) && ms > 0 ? ms : undefined
}

/**
 * When each bed now in `cleaning` began it: the bed's own time when it has
 * one, else the start already known, else now. Beds out of cleaning drop out.
 */
export function cleaningStarts(
  beds: readonly Bed[],
  known: ReadonlyMap<string, number>,
  now: number,
): Map<string, number> {
  const out = new Map<string, number>()
  for (const bed of beds) {
    if (bed.status !== DeviceStatus.CLEANING) continue
    const id = idText(bed.id)
    out.set(id, parsedStart(bed.lastEnteredCleaningAt) ?? known.get(id) ?? now)
  }
  return out
}

export function cleaningElapsedSeconds(start: number | undefined, now: number): number {
  return start === undefined ? 0 : Math.max(0, Math.floor((now - start) / 1000))
}

const two = (n: number) => String(n).padStart(2, '0')

/** MM:SS with uncapped minutes (123:05). */
export function cleaningClock(seconds: number): string {
  return `${two(Math.floor(seconds / 60))}:${two(seconds % 60)}`
}

// ---- marks from the cart ----

export function isInCart(bed: Bed, sessions: readonly SessionEntry[]): boolean {
  const id = idText(bed.id)
  return sessions.some((s) => idText(s?.device?.id) === id && Number(s.seconds ?? 0) !== 0)
}

export function isReservedElsewhere(bed: Bed, sessions: readonly SessionEntry[]): boolean {
  return bed.reserved === true && !isInCart(bed, sessions)
}

/**
 * What choosing a bed on the dashboard does: open the minute dial, say the bed is
 * already in the cart, or nothing (a bed that cannot take a customer now, or no
 * open cashier session to sell it in).
 */
export type BedChoice = 'dial' | 'in-cart' | 'none'

export function bedChoice(
  bed: Bed,
  sessions: readonly SessionEntry[],
  cashierSessionOpen: boolean,
): BedChoice {
  if (!cashierSessionOpen) return 'none'
  if (!cardLook(bed.status).opensDial) return 'none'
  if (isReservedElsewhere(bed, sessions)) return 'none'
  return isInCart(bed, sessions) ? 'in-cart' : 'dial'
}

// ---- card look by state ----

export type CardCentre = 'label' | 'strip' | 'cleaning'

export interface CardLook {
  /**
   * The card's edge, ground and text. A tile stays light in both colour modes, so
   * its text is dark in both rather than the page's.
   */
  colour: string
  centre: CardCentre
  /** The label's icon, for label centres. */
  icon?: 'check' | 'alert'
  labelClass?: string
  emergencyStop: boolean
  opensDial: boolean
}

const LOOKS: Record<DeviceStatusValue, CardLook> = {
  ready: {
    colour: 'border-green-300 bg-green-100 text-gray-900',
    centre: 'label',
    icon: 'check',
    labelClass: 'text-green-800',
    emergencyStop: false,
    opensDial: true,
  },
  preparation: {
    colour: 'border-yellow-300 bg-yellow-100 text-gray-900',
    centre: 'strip',
    emergencyStop: true,
    opensDial: true,
  },
  browning: {
    colour: 'border-primary bg-primary text-primary-foreground',
    centre: 'strip',
    emergencyStop: true,
    opensDial: true,
  },
  cooling: {
    colour: 'border-blue-300 bg-blue-100 text-gray-900',
    centre: 'strip',
    emergencyStop: true,
    opensDial: true,
  },
  paused: {
    colour: 'border-yellow-300 bg-yellow-100 text-gray-900',
    centre: 'label',
    icon: 'alert',
    labelClass: 'text-yellow-800',
    emergencyStop: true,
    opensDial: true,
  },
  cleaning: {
    colour: 'border-fuchsia-300 bg-fuchsia-100 text-gray-900',
    centre: 'cleaning',
    emergencyStop: true,
    opensDial: false,
  },
  error: {
    colour: 'border-red-300 bg-red-100 text-gray-900',
    centre: 'label',
    icon: 'alert',
    labelClass: 'text-red-800',
    emergencyStop: false,
    opensDial: true,
  },
  offline: {
    colour: 'border-gray-300 bg-gray-100 text-gray-900',
    centre: 'label',
    icon: 'alert',
    labelClass: 'text-gray-700',
    emergencyStop: false,
    opensDial: true,
  },
  disabled: {
    colour: 'border-gray-300 bg-gray-100 text-gray-900',
    centre: 'label',
    icon: 'alert',
    labelClass: 'text-gray-700',
    emergencyStop: false,
    opensDial: false,
  },
}

const OTHER_LOOK: CardLook = { colour: '', centre: 'strip', emergencyStop: false, opensDial: true }

export function cardLook(status: unknown): CardLook {
  return (typeof status === 'string' && LOOKS[status as DeviceStatusValue]) || OTHER_LOOK
}

export const INTENSITY_CLASSES: Record<number, string> = {
  1: 'bg-yellow-100 text-yellow-900',
  2: 'bg-yellow-300 text-yellow-950',
  3: 'bg-amber-500 text-amber-950',
  4: 'bg-amber-700 text-white',
  5: 'bg-amber-900 text-white',
}

export function isStandingBed(type: unknown): boolean {
  return type === 'stand_up_tanning_bed' || type === 'legacy_stand_up_tanning_bed'
}

// ---- phase strip ----

export type PhaseMark = 'running' | 'done' | 'planned' | 'none'

export interface PhaseCell {
  phase: DeviceStatusValue
  mark: PhaseMark
  /** M:SS seconds for a planned phase. */
  plannedSeconds?: number
}

/** The four phases side by side, each marked against the bed's status. */
export function phaseCells(bed: Pick<Bed, 'status' | 'coolingSeconds' | 'cleaningSeconds'>) {
  const at = SESSION_STEPS.indexOf(bed.status as DeviceStatusValue)
  return SESSION_STEPS.map((phase, i): PhaseCell => {
    if (i === at) return { phase, mark: 'running' }
    if (at >= 0 && i < at) return { phase, mark: 'done' }
    if (phase === DeviceStatus.COOLING)
      return { phase, mark: 'planned', plannedSeconds: Number(bed.coolingSeconds ?? 0) }
    if (phase === DeviceStatus.CLEANING)
      return { phase, mark: 'planned', plannedSeconds: Number(bed.cleaningSeconds ?? 0) }
    return { phase, mark: 'none' }
  })
}

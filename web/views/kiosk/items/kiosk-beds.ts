// The kiosk's bed cards apart from their drawing: how a card looks in each
// state, the waiting time that counts down between fetches, how a stream event
// finds its bed, what a tap does, and the latest lamp replacement.
import type { Device, Id } from '@/services/models'
import { DeviceStatus } from '@/core/devices/device-types'
import type { SessionEntry } from '@/core/stores/checkout-state'
import { isInCart, isReservedElsewhere } from '@/core/sales/bed-grid'
import { buttonColour, type Rgb } from '@/core/sales/time-selector'

export { isInCart, isReservedElsewhere }

export interface KioskBed extends Device {
  id?: Id | null
  placeNumber?: number | string | null
  name?: string | null
  type?: string | null
  intensity?: number | null
  status?: string | null
  reserved?: boolean
  queue?: unknown[] | null
  minutePrice?: number | null
  lampResetDate?: string | null
  /** Written by the item screen after it fetched the bed's waiting time. */
  waitingSeconds?: number
}

function idText(value: Id | null | undefined): string {
  return value === null || value === undefined ? '' : String(value)
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== ''
}

/** The bed list of `/kiosk/beds`; anything but a list is none. */
export function kioskBedsOf(answer: unknown): KioskBed[] {
  return Array.isArray(answer) ? (answer.filter(isObject) as KioskBed[]) : []
}

/** A cart session's key for highlighting and list identity. */
export function sessionKey(session: SessionEntry): string {
  const device = session?.device as KioskBed | undefined
  if (present(device?.id)) return idText(device!.id)
  if (present(device?.placeNumber)) return String(device!.placeNumber)
  return ''
}

const STAND_UP = new Set(['stand_up_tanning_bed', 'legacy_stand_up_tanning_bed'])

export function typeWordKey(type: unknown): string {
  return STAND_UP.has(String(type ?? ''))
    ? 'kiosk.device.type.standUp'
    : 'kiosk.device.type.layDown'
}

/** 1 to 5, else undefined. */
export function intensityLevel(intensity: unknown): number | undefined {
  const n = Number(intensity)
  return Number.isInteger(n) && n >= 1 && n <= 5 ? n : undefined
}

const INTENSITY_COLOURS: Record<number, { background: string; color: string }> = {
  1: { background: '#fde047', color: '#713f12' },
  2: { background: '#facc15', color: '#713f12' },
  3: { background: '#f59e0b', color: '#451a03' },
  4: { background: '#b45309', color: '#ffffff' },
  5: { background: '#78350f', color: '#ffffff' },
}

export function intensityColours(intensity: unknown) {
  const level = intensityLevel(intensity)
  return level === undefined ? undefined : INTENSITY_COLOURS[level]
}

/** The card's status word key: an empty status counts as offline. */
export function statusKey(status: unknown): string {
  const value = typeof status === 'string' && status !== '' ? status : DeviceStatus.OFFLINE
  return `kiosk.device.status.${value}`
}

export interface CardColours {
  /** Card background; none for a status outside the vocabulary. */
  background?: string
  badge: string
  /** Offline and disabled beds are drawn faint. */
  faint: boolean
}

const GREY_BADGE = '#4b5563'
const CARD_COLOURS: Record<string, CardColours> = {
  ready: { background: '#2b7b3d', badge: '#047857', faint: false },
  preparation: { background: '#facc15', badge: '#b45309', faint: false },
  paused: { background: '#facc15', badge: '#b45309', faint: false },
  browning: {
    background: 'color-mix(in srgb, var(--color-primary) 70%, transparent)',
    badge: 'var(--color-primary)',
    faint: false,
  },
  cooling: { background: '#60a5fa', badge: '#1d4ed8', faint: false },
  cleaning: { background: '#e879f9', badge: '#a21caf', faint: false },
  error: { background: '#f87171', badge: '#b91c1c', faint: false },
  offline: { background: '#0a0a0a', badge: GREY_BADGE, faint: true },
  disabled: { background: '#0a0a0a', badge: GREY_BADGE, faint: true },
}

export function cardColours(status: unknown): CardColours {
  const value = typeof status === 'string' && status !== '' ? status : DeviceStatus.OFFLINE
  return CARD_COLOURS[value] ?? { badge: GREY_BADGE, faint: false }
}

// ---- waiting time ----

/** A fetched waiting time as the screen keeps it: a finite value clamped at 0, else none. */
export function fetchedWaitingSeconds(answer: unknown): number | undefined {
  const raw = isObject(answer) ? (answer.waitingSeconds ?? 0) : 0
  const n = Number(raw)
  return Number.isFinite(n) ? Math.max(0, n) : undefined
}

/**
 * The bed's waiting time now: none while it is ready; else its own value or the
 * cart store's, less the whole seconds since it was fetched, never below 0.
 */
export function remainingWaitSeconds(
  bed: KioskBed,
  waitingTimes: Readonly<Record<string, number>>,
  fetchedAt: number | undefined,
  now: number,
): number | undefined {
  if (bed.status === DeviceStatus.READY) return undefined
  const own = bed.waitingSeconds
  const value = typeof own === 'number' ? own : waitingTimes[idText(bed.id)]
  if (typeof value !== 'number' || !Number.isFinite(value)) return undefined
  const elapsed = fetchedAt === undefined ? 0 : Math.floor((now - fetchedAt) / 1000)
  return Math.max(0, value - elapsed)
}

/** The time selector's banner: minutes rounded up, 0 for a bed free at once. */
export function waitingBannerMinutes(seconds: number): number {
  return Math.ceil(seconds / 60)
}

// ---- live events ----

export interface StatusUpdate {
  id: string
  placeNumber: string
  status: string
}

/** The status updates one `device_status` event holds, in order. */
export function statusUpdates(detail: unknown): StatusUpdate[] {
  if (!present(detail)) return []
  const list = Array.isArray(detail)
    ? detail
    : isObject(detail) && Array.isArray(detail.events)
      ? detail.events
      : [detail]
  const out: StatusUpdate[] = []
  for (const item of list) {
    if (!isObject(item)) continue
    const record = isObject(item.payload) ? item.payload : item
    const id = [record.deviceId, record.machineId, record.id].find(present)
    const place = record.placeNumber
    const status = record.status
    if (!present(status) || (!present(id) && !present(place))) continue
    out.push({
      id: present(id) ? String(id) : '',
      placeNumber: present(place) ? String(place) : '',
      status: String(status),
    })
  }
  return out
}

/** Sets each update's status on the first bed it names, by id or by place number. */
export function applyStatusUpdates(beds: KioskBed[], detail: unknown): void {
  for (const update of statusUpdates(detail)) {
    const bed = beds.find(
      (b) =>
        (update.id !== '' && idText(b.id) === update.id) ||
        (update.placeNumber !== '' &&
          present(b.placeNumber) &&
          String(b.placeNumber) === update.placeNumber),
    )
    if (bed) bed.status = update.status
  }
}

// ---- taps ----

export type BedTap = 'ignore' | 'cleaningReset' | 'select'

/**
 * What a tap on a card does: a bed that is switched off or taken is left
 * alone; a bed being cleaned is reported cleaned (the customer standing at it
 * sees it is), the time selector opening only on a later tap; any other bed
 * opens the selector.
 */
export function bedTap(bed: KioskBed, sessions: readonly SessionEntry[]): BedTap {
  if (bed.status === DeviceStatus.DISABLED) return 'ignore'
  if (isInCart(bed as never, sessions) || isReservedElsewhere(bed as never, sessions)) {
    return 'ignore'
  }
  return bed.status === DeviceStatus.CLEANING ? 'cleaningReset' : 'select'
}

// ---- lamp replacement ----

/** The bed whose lamps were replaced last, with that time; none when no bed has a valid date. */
export function latestLampReplacement(
  beds: readonly KioskBed[],
): { bed: KioskBed; at: number } | undefined {
  let best: { bed: KioskBed; at: number } | undefined
  for (const bed of beds) {
    const at = typeof bed.lampResetDate === 'string' ? Date.parse(bed.lampResetDate) : NaN
    if (Number.isFinite(at) && (!best || at > best.at)) best = { bed, at }
  }
  return best
}

// ---- the time selector's colours ----

/** The kiosk's options run from yellow towards its own magenta. */
export const KIOSK_MAGENTA: Rgb = [228, 8, 126]

export function optionColour(index: number, more: boolean): string {
  return buttonColour(index, more, KIOSK_MAGENTA)
}

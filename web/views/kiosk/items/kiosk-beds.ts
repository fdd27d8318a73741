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

// Each level's chip: its own ground and a text that reads on it.
const INTENSITY_CLASSES: Record<number, string> = {
  1: 'bg-yellow-300 text-yellow-900',
  2: 'bg-yellow-400 text-yellow-900',
  3: 'bg-amber-500 text-amber-950',
  4: 'bg-amber-700 text-white',
  5: 'bg-amber-900 text-white',
}

/** The intensity chip's classes; none for a level outside 1 to 5. */
export function intensityClasses(intensity: unknown): string | undefined {
  const level = intensityLevel(intensity)
  return level === undefined ? undefined : INTENSITY_CLASSES[level]
}

/** The card's status word key: an empty status counts as offline. */
export function statusKey(status: unknown): string {
  const value = typeof status === 'string' && status !== '' ? status : DeviceStatus.OFFLINE
  return `kiosk.device.status.${value}`
}

export interface CardColours {
  /** The card's ground. */
  ground: string
  /** The colour of what is written on the card. */
  text: string
  /** The ground of the small chips on the card, chosen to keep the card's text readable. */
  chip: string
  /** The status word's badge: its own ground, dark enough for white text. */
  badge: string
  /** Offline and disabled beds are drawn faint. */
  faint: boolean
}

// A light ground takes dark text and light chips, a dark ground white text and
// dark chips: either way every word on the card stands out 4.5:1.
const ON_DARK = { text: 'text-white', chip: 'bg-black/30' }
const ON_LIGHT = { text: 'text-neutral-950', chip: 'bg-white/50' }

function look(ground: string, on: typeof ON_DARK, badge: string, faint = false): CardColours {
  return { ground, text: on.text, chip: on.chip, badge, faint }
}

const CARD_COLOURS: Record<string, CardColours> = {
  ready: look('bg-green-700', ON_DARK, 'bg-emerald-800 text-white'),
  preparation: look('bg-yellow-400', ON_LIGHT, 'bg-amber-800 text-white'),
  paused: look('bg-yellow-400', ON_LIGHT, 'bg-amber-800 text-white'),
  browning: look('bg-primary/70', ON_DARK, 'bg-primary text-primary-foreground'),
  cooling: look('bg-blue-400', ON_LIGHT, 'bg-blue-700 text-white'),
  cleaning: look('bg-fuchsia-400', ON_LIGHT, 'bg-fuchsia-800 text-white'),
  error: look('bg-red-400', ON_LIGHT, 'bg-red-800 text-white'),
  offline: look('bg-neutral-950', ON_DARK, 'bg-gray-600 text-white', true),
  disabled: look('bg-neutral-950', ON_DARK, 'bg-gray-600 text-white', true),
}
const OTHER_COLOURS = look('bg-neutral-800', ON_DARK, 'bg-gray-600 text-white')
/** How a card the customer has open looks, whatever the bed's status. */
export const SELECTED_TILE = 'bg-neutral-200 text-black'

export function cardColours(status: unknown): CardColours {
  const value = typeof status === 'string' && status !== '' ? status : DeviceStatus.OFFLINE
  return CARD_COLOURS[value] ?? OTHER_COLOURS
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

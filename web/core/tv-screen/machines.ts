// The TV screen's machine cards as plain data: how a device record of the public
// endpoints becomes a card, how the one-second countdown and the stream's
// updates change a card, and the values a card derives for display. Nothing
// here touches the page, so every rule can be driven by tables in tests.

export type Rec = Record<string, unknown>

export interface Phase {
  name: string
  duration: string
  time: string
  icon: string
  active: boolean
}

export interface Machine extends Rec {
  id: unknown
  placeNumber: string
  type: string
  deviceStatus: string
  status: string
  isStanding: boolean
  intensity: number
  remaining: number
  elapsed: number
  browningSessionSequenceNumber?: string
  phases: Phase[]
}

export const DEFAULT_SECONDS = {
  preparation: 300,
  browning: 600,
  cooling: 180,
  cleaning: 300,
} as const

export const RUNNING_STATUSES = ['preparation', 'browning', 'cooling', 'cleaning'] as const
const SESSION_STATUSES = new Set<string>([...RUNNING_STATUSES, 'paused'])

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i

export function isRecord(value: unknown): value is Rec {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function present(value: unknown): boolean {
  return value !== undefined && value !== null && value !== ''
}

function text(value: unknown): string {
  return present(value) ? String(value) : ''
}

/** A finite number, or undefined. */
export function numberOf(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value)
    return Number.isFinite(n) ? n : undefined
  }
  return undefined
}

/** Seconds as whole minutes, ":" and two-digit seconds; minutes are not capped at 59. */
export function formatSeconds(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds))
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`
}

/** Reads "m:ss" back into seconds (0 for anything else). */
export function parseClock(value: string): number {
  const m = /^(\d+):(\d{2})$/.exec(value)
  return m ? Number(m[1]) * 60 + Number(m[2]) : 0
}

const TV_STATUS: Record<string, string> = {
  ready: 'free',
  available: 'free',
  free: 'free',
  preparation: 'occupied',
  browning: 'occupied',
  cooling: 'occupied',
  cleaning: 'occupied',
  paused: 'occupied',
  busy: 'occupied',
  occupied: 'occupied',
  disabled: 'maintenance',
  error: 'maintenance',
  maintenance: 'maintenance',
  outofservice: 'maintenance',
  out_of_service: 'maintenance',
}

/** The card status of a device status; an unknown value is kept as it is. */
export function tvStatus(deviceStatus: string): string {
  return TV_STATUS[deviceStatus.toLowerCase()] ?? deviceStatus
}

const PLACE_FIELDS = [
  'placeNumber',
  'number',
  'position',
  'displayNumber',
  'machineNumber',
  'name',
] as const

export function placeNumberOf(record: Rec): string {
  for (const field of PLACE_FIELDS) {
    const value = text(record[field]).trim()
    if (value === '' || UUID.test(value)) continue
    const digits = /\d+/.exec(value)
    if (digits) return digits[0]
  }
  return '?'
}

export interface Durations {
  preparation?: unknown
  browning?: unknown
  cooling?: unknown
  cleaning?: unknown
}

function seconds(value: unknown, fallback: number): number {
  const n = numberOf(value)
  return n !== undefined && n > 0 ? n : fallback
}

const PHASE_ROWS = [
  { key: 'preparation', name: 'Vetkőzés', icon: 'fa-tshirt' },
  { key: 'browning', name: 'Barnítás', icon: 'fa-sun' },
  { key: 'cooling', name: 'Hűtés', icon: 'fa-snowflake' },
  { key: 'cleaning', name: 'Takarítás', icon: 'fa-broom' },
] as const

/** The four phases of a session as they stand for a device status and remaining time. */
export function buildPhases(deviceStatus: string, remaining: unknown, d: Durations = {}): Phase[] {
  const status = deviceStatus.toLowerCase()
  const phases: Phase[] = PHASE_ROWS.map((row) => {
    const total = formatSeconds(seconds(d[row.key], DEFAULT_SECONDS[row.key]))
    return { name: row.name, duration: total, time: total, icon: row.icon, active: false }
  })
  const left = formatSeconds(numberOf(remaining) ?? 0)
  if (status === 'ready') return phases
  if (status === 'paused') {
    phases[1] = { ...phases[1]!, name: 'Szünet', icon: 'fa-pause-circle', active: true, time: left }
    return phases
  }
  const index = PHASE_ROWS.findIndex((row) => row.key === status)
  if (index < 0) return []
  phases[index] = { ...phases[index]!, active: true, time: left }
  return phases
}

const OWN_SEQUENCE_FIELDS = [
  'browningSessionSequenceNumber',
  'sessionSequenceNumber',
  'sequenceNumber',
  'queueNumber',
  'ticketNumber',
] as const
const SESSION_SEQUENCE_FIELDS = ['sequenceNumber', 'queueNumber', 'ticketNumber'] as const
const SESSION_FIELDS = [
  'browningSession',
  'currentBrowningSession',
  'activeBrowningSession',
  'session',
  'currentSession',
  'activeSession',
] as const

function firstText(record: Rec | undefined, fields: readonly string[]): string | undefined {
  if (!record) return undefined
  for (const field of fields) {
    const value = text(record[field]).trim()
    if (value !== '') return value
  }
  return undefined
}

function firstRecord(record: Rec | undefined, fields: readonly string[]): Rec | undefined {
  if (!record) return undefined
  for (const field of fields) {
    const value = record[field]
    if (isRecord(value)) return value
  }
  return undefined
}

/** The sequence number of the session running on the device, as trimmed text. */
export function sequenceNumberOf(record: Rec): string | undefined {
  const device = isRecord(record.device) ? record.device : undefined
  const own = firstText(record, OWN_SEQUENCE_FIELDS) ?? firstText(device, OWN_SEQUENCE_FIELDS)
  if (own !== undefined) return own
  const queue = Array.isArray(record.queue) ? record.queue : []
  const head = isRecord(queue[0]) ? queue[0] : undefined
  const session =
    firstRecord(record, SESSION_FIELDS) ??
    firstRecord(device, SESSION_FIELDS) ??
    firstRecord(head, ['browningSession', 'session']) ??
    head
  return firstText(session, SESSION_SEQUENCE_FIELDS)
}

function standingOf(value: unknown, type: string): boolean {
  if (typeof value === 'boolean') return value
  if (present(value)) return value === 'true' || value === 1 || value === '1'
  return type.toLowerCase().includes('stand')
}

function intensityOf(value: unknown): number {
  return numberOf(value) ?? 3
}

function durationsOf(record: Rec): Durations {
  return {
    preparation: record.preparationSeconds,
    browning: record.lastSeconds,
    cooling: record.coolingSeconds,
    cleaning: record.cleaningSeconds,
  }
}

/** A card from one element of the device list (bare or wrapped as {device}). */
export function toMachine(element: unknown): Machine {
  const outer: Rec = isRecord(element) ? element : {}
  // A wrapped record ({device, queue, session...}) is read from its device; the
  // wrapper still counts for the session's sequence number.
  const wrapped = isRecord(outer.device) && !present(outer.id) && !present(outer.deviceId)
  const record: Rec = wrapped ? (outer.device as Rec) : outer
  const deviceStatus = text(record.status).toLowerCase()
  const type = text(record.type) || text(record.name) || '-'
  const remaining = numberOf(record.remaining) ?? 0
  const sequence = sequenceNumberOf(outer)
  const machine: Machine = {
    ...record,
    id: present(record.id) ? record.id : record.deviceId,
    placeNumber: placeNumberOf(record),
    type,
    deviceStatus,
    status: deviceStatus === '' ? 'maintenance' : tvStatus(deviceStatus),
    isStanding: standingOf(record.isStanding, type),
    intensity: intensityOf(record.intensity),
    remaining,
    elapsed: numberOf(record.elapsed) ?? 0,
    phases: Array.isArray(record.phases)
      ? (record.phases as Phase[])
      : buildPhases(deviceStatus, remaining, durationsOf(record)),
  }
  if (sequence !== undefined) machine.browningSessionSequenceNumber = sequence
  else delete machine.browningSessionSequenceNumber
  return machine
}

/** The cards after one second of the countdown; untouched cards keep their identity. */
export function tick(machines: Machine[]): Machine[] {
  return machines.map((m) => {
    if (!(RUNNING_STATUSES as readonly string[]).includes(m.deviceStatus)) return m
    if (!(typeof m.remaining === 'number' && m.remaining > 0)) return m
    const remaining = Math.max(0, m.remaining - 1)
    return { ...m, remaining, phases: buildPhases(m.deviceStatus, remaining, durationsOf(m)) }
  })
}

/** The updates one stream message holds, in order. */
export function collectUpdates(value: unknown): Rec[] {
  if (Array.isArray(value)) return value.flatMap((v) => collectUpdates(v))
  if (!isRecord(value)) return []
  if (value.type === 'device_status' && 'payload' in value) {
    return isRecord(value.payload) ? [value.payload] : collectUpdates(value.payload)
  }
  if (Array.isArray(value.events)) return value.events.flatMap((e) => collectUpdates(e))
  for (const field of ['updates', 'machines'] as const) {
    const list = value[field]
    if (Array.isArray(list)) return list.filter(isRecord)
  }
  if (present(value.deviceId) || present(value.id) || present(value.machineId)) return [value]
  return []
}

/** The cards after one update; cards it does not address keep their identity. */
export function applyUpdate(machines: Machine[], update: Rec): Machine[] {
  const queue = Array.isArray(update.queue) ? update.queue : []
  const device: Rec | undefined = isRecord(update.device)
    ? update.device
    : isRecord(queue[0]) && isRecord(queue[0].device)
      ? queue[0].device
      : undefined
  const machine = isRecord(update.machine) ? update.machine : undefined
  const id =
    [update.deviceId, update.machineId, update.id, device?.id, machine?.id].find(present) ??
    undefined
  const place = [update.placeNumber, device?.placeNumber, machine?.placeNumber].find(present)
  const rawStatus = [update.status, device?.status, machine?.status].find(present)
  const status = rawStatus === undefined ? undefined : String(rawStatus).toLowerCase()
  if (id === undefined && place === undefined) return machines
  const sequence = sequenceNumberOf(update)

  return machines.map((m) => {
    const hit =
      (id !== undefined && present(m.id) && String(m.id) === String(id)) ||
      (place !== undefined && String(m.placeNumber) === String(place))
    if (!hit) return m
    const next: Machine = { ...m }
    if (status !== undefined) {
      next.status = tvStatus(status)
      next.deviceStatus = status
    }
    const lastFromDevice = numberOf(device?.lastSeconds)
    if (lastFromDevice !== undefined && lastFromDevice > 0) next.lastSeconds = lastFromDevice
    const remaining = numberOf(update.remaining) ?? numberOf(device?.remaining)
    const elapsed = numberOf(update.elapsed) ?? numberOf(device?.elapsed)
    if (Array.isArray(update.phases)) next.phases = update.phases as Phase[]
    else if (status !== undefined) {
      const pick = (field: string) =>
        [update[field], device?.[field], m[field]].find((v) => numberOf(v) !== undefined)
      const phases = buildPhases(status, remaining ?? 0, {
        preparation: pick('preparationSeconds'),
        browning: device?.lastSeconds,
        cooling: pick('coolingSeconds'),
        cleaning: pick('cleaningSeconds'),
      })
      if (phases.length > 0) next.phases = phases
    }
    const intensity = present(update.intensity) ? update.intensity : device?.intensity
    if (present(intensity)) next.intensity = intensityOf(intensity)
    const type = text(device?.type) || text(update.type)
    if (type !== '') next.type = type
    if ('isStanding' in update || device) {
      const standing = 'isStanding' in update ? update.isStanding : device?.isStanding
      next.isStanding = standingOf(standing, next.type)
    }
    if (remaining !== undefined) next.remaining = remaining
    if (elapsed !== undefined) next.elapsed = elapsed
    if (sequence !== undefined) next.browningSessionSequenceNumber = sequence
    else if (status !== undefined && !SESSION_STATUSES.has(status))
      delete next.browningSessionSequenceNumber
    return next
  })
}

// ---- what a card derives for display ----

export function isOccupied(m: Machine): boolean {
  return m.status === 'occupied' || SESSION_STATUSES.has(m.deviceStatus)
}

export function isReady(m: Machine): boolean {
  return m.status === 'free' && !isOccupied(m)
}

export function activePhaseIndex(m: Machine): number {
  return Array.isArray(m.phases) ? m.phases.findIndex((p) => p.active) : -1
}

const PHASE_COLOUR_KEYS = ['vetkozes', 'barnitas', 'hutes', 'takaritas'] as const

export function phaseColourKey(m: Machine): string | undefined {
  if (!isOccupied(m)) return undefined
  const index = activePhaseIndex(m)
  return index >= 0 ? PHASE_COLOUR_KEYS[index] : undefined
}

export function waitingTime(m: Machine): string {
  const index = activePhaseIndex(m)
  if (m.phases.length > 0 && index >= 0) {
    let total = parseClock(m.phases[index]!.time)
    for (const later of m.phases.slice(index + 1)) total += parseClock(later.duration)
    return formatSeconds(total)
  }
  return formatSeconds(
    seconds(m.preparationSeconds, DEFAULT_SECONDS.preparation) +
      seconds(m.lastSeconds, DEFAULT_SECONDS.browning) +
      seconds(m.coolingSeconds, DEFAULT_SECONDS.cooling) +
      seconds(m.cleaningSeconds, DEFAULT_SECONDS.cleaning),
  )
}

export function timeShare(m: Machine): number {
  if (m.phases.length === 0) return 1
  const time = m.phases.reduce((s, p) => s + parseClock(p.time), 0)
  const duration = m.phases.reduce((s, p) => s + parseClock(p.duration), 0)
  return duration === 0 ? 0 : time / duration
}

export function isAmber(share: number): boolean {
  return share > 0.15 && share <= 0.3
}

export function timelineFill(m: Machine): number {
  const index = activePhaseIndex(m)
  if (index < 0 || m.phases.length === 0) return 0
  return ((index + 0.5) / m.phases.length) * 100
}

export function intensityLevel(m: Machine): number {
  const n = numberOf(m.intensity)
  if (n === undefined) return 3
  return Math.min(5, Math.max(1, Math.round(n)))
}

export function sequenceText(value: string | undefined): string {
  if (value === undefined) return ''
  return /^\d+$/.test(value) ? value.padStart(2, '0') : value
}

// ---- studio and clock texts ----

export const DAYS = [
  ['Monday', 'Hétfő'],
  ['Tuesday', 'Kedd'],
  ['Wednesday', 'Szerda'],
  ['Thursday', 'Csütörtök'],
  ['Friday', 'Péntek'],
  ['Saturday', 'Szombat'],
  ['Sunday', 'Vasárnap'],
] as const

const JS_DAY_NAMES = [
  'Sunday',
  'Monday',
  'Tuesday',
  'Wednesday',
  'Thursday',
  'Friday',
  'Saturday',
] as const

function two(n: number): string {
  return String(n).padStart(2, '0')
}

interface DayHours {
  open?: number
  close?: number
  text: string
}

export function dayHours(studio: Rec | null, day: string): DayHours {
  const get = (field: string) => (studio ? numberOf(studio[`${field}${day}`]) : undefined)
  const oh = get('openHour')
  const om = get('openMinute')
  const ch = get('closeHour')
  const cm = get('closeMinute')
  const time = (h: number | undefined, m: number | undefined) =>
    h === undefined || m === undefined ? '-' : `${two(h)}:${two(m)}`
  const text = `${time(oh, om)} - ${time(ch, cm)}`
  if (oh === undefined || om === undefined || ch === undefined || cm === undefined) return { text }
  return { open: oh * 60 + om, close: ch * 60 + cm, text }
}

/** Open now: today's hours are complete and the time lies in [open, close). */
export function isOpenAt(studio: Rec | null, now: Date): boolean {
  const hours = dayHours(studio, JS_DAY_NAMES[now.getDay()]!)
  if (hours.open === undefined || hours.close === undefined) return false
  const minutes = now.getHours() * 60 + now.getMinutes()
  return minutes >= hours.open && minutes < hours.close
}

const MONTHS = [
  'január',
  'február',
  'március',
  'április',
  'május',
  'június',
  'július',
  'augusztus',
  'szeptember',
  'október',
  'november',
  'december',
] as const
const WEEKDAYS = ['vasárnap', 'hétfő', 'kedd', 'szerda', 'csütörtök', 'péntek', 'szombat'] as const

export function clockTime(now: Date): string {
  return `${two(now.getHours())}:${two(now.getMinutes())}`
}

export function clockDate(now: Date): string {
  return `${now.getFullYear()}. ${MONTHS[now.getMonth()]} ${now.getDate()}., ${WEEKDAYS[now.getDay()]}`
}

const CALENDAR_DAY = /^(\d{4})-(\d{2})-(\d{2})$/

/**
 * A lamp date written as a day is that calendar day wherever the screen runs: read as
 * midnight in UTC it would show the day before west of UTC. A time is the station's day of it.
 */
function lampTime(value: string | number): Date {
  const day = typeof value === 'string' ? CALENDAR_DAY.exec(value) : null
  return day ? new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3])) : new Date(value)
}

/** The latest valid `lampResetDate` of the devices, as a Hungarian numeric date. */
export function latestLampDate(devices: unknown[]): string {
  let latest: Date | undefined
  for (const element of devices) {
    const record = isRecord(element)
      ? isRecord(element.device)
        ? element.device
        : element
      : undefined
    const value = record?.lampResetDate
    if (!present(value)) continue
    const date = lampTime(value as string | number)
    if (Number.isNaN(date.getTime())) continue
    if (!latest || date > latest) latest = date
  }
  if (!latest) return ''
  return `${latest.getFullYear()}. ${two(latest.getMonth() + 1)}. ${two(latest.getDate())}.`
}

// What the sales floor puts into the cart, how passes pay for tanning minutes,
// and the reservations that keep one tanning bed in one cart at a time. The
// front desk's dashboard and the kiosk's screens share all of it.
import { toRaw } from 'vue'
import type { Device, Id, Product, Studio } from '@/services/models'
import { apiClient } from '@/services/api-client'
import { t } from '@/core/i18n'
import { useToast } from '@/core/components/use-toast'
import { uuidV4 } from '@/lib/uuid'
import type { CartLine, PassEntry, SessionEntry } from './cart-lines'

/** The seconds of a session that one pass of the cart pays. */
export interface PassPart {
  passId: Id
  seconds: number
}

export interface CartSession extends SessionEntry {
  device: Device
  seconds: number
  parts: PassPart[]
  /** Whole percentage 0-100. */
  discountPercentage?: number
  discountComment?: string
}

export interface CartPassType {
  id?: Id
  name?: string
  /** The pass type's kind (`PassTypeKind`). */
  type?: string
  originalSeconds?: number
  [field: string]: unknown
}

export interface CartPass extends PassEntry {
  passType?: CartPassType
  /** Seconds left on the pass. */
  currentBalance?: number
  isUsable?: boolean
  barcode?: string
  userId?: Id
  /** Sold in this purchase (made on the station). */
  new?: boolean
  discountPercentage?: number
  discountComment?: string
}

export interface CartProductLine extends CartLine {
  product: Product
  quantity: number
  /** Fraction 0-1. */
  discountPercentage?: number
  discountComment?: string
}

export interface DeviceReservation {
  /** The station that reserved or released. */
  deviceId: string
  tanningBedDeviceId: string
  reserved: boolean
}

export type CartNoticeKind = 'session' | 'pass' | 'product'

/** The studio settings the coverage rules read. */
export type CoverageStudio = Studio | null | undefined

export const DEFAULT_PASS_MINIMUM_MINUTES = 8
const NON_MINUTE_KINDS = new Set(['occasion', 'unlimited_occasion'])

function idText(value: Id | null | undefined): string {
  return value === null || value === undefined ? '' : String(value)
}

function finite(value: unknown): number | undefined {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN
  return Number.isFinite(n) ? n : undefined
}

// ---- discounts ----

/** A discount counts only with a reason: without a non-blank comment it is none. */
export function effectiveDiscount(line: {
  discountPercentage?: unknown
  discountComment?: unknown
}): { discountPercentage: number; discountComment: string } {
  const comment = typeof line.discountComment === 'string' ? line.discountComment : ''
  const percentage = finite(line.discountPercentage) ?? 0
  if (comment.trim() === '' || percentage <= 0)
    return { discountPercentage: 0, discountComment: '' }
  return { discountPercentage: percentage, discountComment: comment }
}

// ---- pass coverage ----

/** Only a usable pass of a minute kind pays for tanning minutes. */
export function canPayMinutes(pass: CartPass | null | undefined): boolean {
  if (!pass || pass.isUsable !== true) return false
  const kind = pass.passType?.type
  return !(typeof kind === 'string' && NON_MINUTE_KINDS.has(kind))
}

/** Seconds a pass is charged for the session: at least the studio's pass minimum. */
export function passChargeSeconds(session: Pick<CartSession, 'seconds'>, studio: CoverageStudio) {
  const minimum = finite(studio?.passMinimumMinutes) ?? DEFAULT_PASS_MINIMUM_MINUTES
  const seconds = finite(session.seconds) ?? 0
  return Math.round(Math.max(seconds, minimum * 60))
}

/** The session's pass parts as they may be sent: merged per pass and capped at the charge. */
export function normalizedPassParts(
  session: Pick<CartSession, 'seconds' | 'parts'>,
  studio: CoverageStudio,
): PassPart[] {
  let remaining = passChargeSeconds(session, studio)
  const totals = new Map<string, { passId: Id; seconds: number }>()
  for (const part of Array.isArray(session.parts) ? session.parts : []) {
    const seconds = finite(part?.seconds)
    if (seconds === undefined || seconds <= 0) continue
    const key = idText(part.passId)
    const entry = totals.get(key) ?? { passId: part.passId, seconds: 0 }
    entry.seconds += Math.round(seconds)
    totals.set(key, entry)
  }
  const out: PassPart[] = []
  for (const { passId, seconds } of totals.values()) {
    const taken = Math.min(remaining, seconds)
    if (taken > 0) {
      out.push({ passId, seconds: taken })
      remaining -= taken
    }
  }
  return out
}

function secondsFor(parts: PassPart[], passId: string): number {
  return parts.filter((p) => idText(p.passId) === passId).reduce((sum, p) => sum + p.seconds, 0)
}

/**
 * Seconds the pass can still pay for this session: what the session's charge
 * leaves after the other passes' parts, and what the balance leaves after the
 * other sessions. `sessions` is the whole cart; `session` is told apart by identity.
 */
export function passAvailableSeconds(
  session: CartSession,
  pass: CartPass,
  studio: CoverageStudio,
  sessions: readonly CartSession[] = [],
): number {
  const passId = idText(pass.id)
  const self = toRaw(session)
  let usedElsewhere = 0
  for (const other of sessions) {
    if (toRaw(other) === self) continue
    usedElsewhere += secondsFor(normalizedPassParts(other, studio), passId)
  }
  const withoutThis = {
    seconds: session.seconds,
    parts: (session.parts ?? []).filter((p) => idText(p.passId) !== passId),
  }
  const takenByOthers = normalizedPassParts(withoutThis, studio).reduce((s, p) => s + p.seconds, 0)
  const balance = finite(pass.currentBalance) ?? 0
  return Math.max(
    0,
    Math.min(passChargeSeconds(session, studio) - takenByOthers, balance - usedElsewhere),
  )
}

/**
 * Sets how many minutes the pass pays for the session, changing the session in
 * place (a fraction of a minute stays). A session is paid either with a discount
 * or with pass minutes: a part above 0 removes the discount.
 */
export function setPassPart(
  session: CartSession,
  pass: CartPass,
  minutes: unknown,
  studio: CoverageStudio,
  sessions: readonly CartSession[] = [],
): void {
  if (!canPayMinutes(pass)) return
  const maximum = Math.floor(passAvailableSeconds(session, pass, studio, sessions) / 60)
  if (!Array.isArray(session.parts)) session.parts = []
  const passId = idText(pass.id)
  let part = session.parts.find((p) => idText(p.passId) === passId)
  if (!part) {
    part = { passId: pass.id, seconds: 0 }
    session.parts.push(part)
  }
  const typed = finite(minutes) ?? 0
  part.seconds = Math.min(maximum, Math.max(0, typed)) * 60
  if (part.seconds > 0) {
    session.discountPercentage = 0
    session.discountComment = ''
  }
}

/** The first pass, in cart order, that pays the whole session; undefined when none does. */
export function coveringPass(
  session: CartSession,
  passes: readonly CartPass[],
  studio: CoverageStudio,
  sessions: readonly CartSession[],
): CartPass | undefined {
  return passes.find(
    (pass) =>
      canPayMinutes(pass) &&
      passAvailableSeconds(session, pass, studio, sessions) >= (finite(session.seconds) ?? 0),
  )
}

/** A plain copy of a cart entry, to be edited and written back through the store. */
export function entryCopy<T>(entry: T): T {
  return JSON.parse(JSON.stringify(toRaw(entry))) as T
}

/** The cart store's mutations that the entry edits write through. */
export interface CartWriter {
  readonly sessions: readonly SessionEntry[]
  readonly passes: readonly PassEntry[]
  updateSessionAtIndex(index: number, session: SessionEntry): void
}

/**
 * Edits the session at `index` and writes it at once, so a reload keeps the
 * edit. `edit` gets a copy and the cart as it will read with that copy in place.
 */
export function editSession(
  cart: CartWriter,
  index: number,
  edit: (session: CartSession, sessions: CartSession[]) => void,
): void {
  const current = cart.sessions[index]
  if (!current) return
  const copy = entryCopy(current) as CartSession
  const sessions = cart.sessions.map((s, i) => (i === index ? copy : s)) as CartSession[]
  edit(copy, sessions)
  cart.updateSessionAtIndex(index, copy)
}

/** The pass-part edit of a cart session, written at once. */
export function setSessionPassPart(
  cart: CartWriter,
  index: number,
  pass: CartPass,
  minutes: unknown,
  studio: CoverageStudio,
): void {
  editSession(cart, index, (session, sessions) =>
    setPassPart(session, pass, minutes, studio, sessions),
  )
}

/**
 * A freshly added session is paid from the first pass that covers it whole,
 * with every minute that pass has available for it. Nothing when none covers it.
 */
export function payNewSessionFromPass(cart: CartWriter, index: number, studio: CoverageStudio) {
  editSession(cart, index, (session, sessions) => {
    const passes = cart.passes as CartPass[]
    const pass = coveringPass(session, passes, studio, sessions)
    if (!pass) return
    const minutes = Math.floor(passAvailableSeconds(session, pass, studio, sessions) / 60)
    setPassPart(session, pass, minutes, studio, sessions)
  })
}

/** The cart store's product and pass mutations the cart edits use. */
export interface CartContents extends CartWriter {
  readonly cart: readonly CartLine[]
  addCartItem(line: CartLine): void
  removePass(index: number): void
}

/** One more of the product: its line grows by 1, or a line of 1 is added. */
export function addProductToCart(cart: CartContents, product: Product): void {
  const line = cart.cart.find((l) => idText(l.product?.id) === idText(product.id))
  if (line) line.quantity = (finite(line.quantity) ?? 0) + 1
  else cart.addCartItem({ product, quantity: 1 } as CartProductLine)
  notifyCartAdded('product')
}

/** Takes a new pass out of the cart, and every session's minutes it was to pay. */
export function removeNewPass(cart: CartContents, index: number): void {
  const pass = cart.passes[index]
  if (!pass) return
  const passId = idText(pass.id)
  cart.removePass(index)
  cart.sessions.forEach((session, i) => {
    const parts = (session as CartSession).parts
    if (!Array.isArray(parts) || !parts.some((p) => idText(p.passId) === passId)) return
    editSession(cart, i, (copy) => {
      copy.parts = copy.parts.filter((p) => idText(p.passId) !== passId)
    })
  })
}

/** A pass sold in this purchase, made on the station. */
export function newCartPass(passType: CartPassType, userId: Id | null | undefined): CartPass {
  const pass: CartPass = {
    id: uuidV4(),
    barcode: '',
    passType,
    currentBalance: finite(passType.originalSeconds) ?? 0,
    discountPercentage: 0,
    discountComment: '',
    new: true,
    isUsable: true,
  }
  if (idText(userId) !== '') pass.userId = userId as Id
  return pass
}

// ---- notices ----

const NOTICE_KEYS: Record<CartNoticeKind, string> = {
  session: 'checkout.cartNotifications.session',
  pass: 'checkout.cartNotifications.pass',
  product: 'checkout.cartNotifications.product',
}
export const CART_NOTICE_MS = 3000

/** The green notice that something entered the cart. */
export function notifyCartAdded(kind: CartNoticeKind): void {
  useToast().toast({
    title: t(NOTICE_KEYS[kind]),
    position: 'bottom-center',
    duration: CART_NOTICE_MS,
    class: 'border-green-700 bg-green-700 text-white',
  })
}

// ---- bed reservations ----

type Release = (id: string) => Promise<void>

function bedAction(path: (id: string) => string) {
  return async (deviceId: Id | null | undefined): Promise<void> => {
    const id = idText(deviceId)
    if (id === '') return
    await apiClient.post(path(encodeURIComponent(id)))
  }
}

/** POST /devices/{id}/reserve; a refusal reaches the caller. */
export const reserveDevice = bedAction((id) => `/devices/${id}/reserve`)
/** POST /devices/{id}/unreserve; nothing for an empty id. */
export const unreserveDevice = bedAction((id) => `/devices/${id}/unreserve`)
export const reserveKioskDevice = bedAction((id) => `/kiosk/devices/${id}/reserve`)
export const unreserveKioskDevice = bedAction((id) => `/kiosk/devices/${id}/unreserve`)

function reservedDeviceIds(sessions: readonly SessionEntry[]): string[] {
  const ids = new Set<string>()
  for (const session of sessions) {
    const id = idText(session?.device?.id)
    if (id !== '') ids.add(id)
  }
  return [...ids]
}

async function releaseAll(ids: string[], release: Release): Promise<void> {
  // A bed the back end no longer knows, or no network, must not keep the cart alive.
  await Promise.allSettled(ids.map((id) => release(id)))
}

/** Frees every bed the sessions hold, each once, all at the same time; failures are ignored. */
export function releaseReservedDevices(sessions: readonly SessionEntry[]): Promise<void> {
  return releaseAll(reservedDeviceIds(sessions), unreserveDevice)
}

export function releaseKioskReservedDevices(sessions: readonly SessionEntry[]): Promise<void> {
  return releaseAll(reservedDeviceIds(sessions), unreserveKioskDevice)
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function fromJsonText(value: unknown): unknown {
  if (typeof value !== 'string') return value
  try {
    return JSON.parse(value) as unknown
  } catch {
    return value
  }
}

const RESERVATION_DEPTH = 4

/**
 * A `device_reservation` record found in the payload itself or up to three
 * wrappers below it (`payload`, else `data`, else `detail`; JSON text at any level).
 */
export function parseDeviceReservation(payload: unknown): DeviceReservation | undefined {
  let value = fromJsonText(payload)
  for (let level = 0; level < RESERVATION_DEPTH; level += 1) {
    if (!isObject(value)) return undefined
    if ('tanningBedDeviceId' in value && 'reserved' in value) {
      return {
        deviceId: idText(value.deviceId as Id | null | undefined),
        tanningBedDeviceId: idText(value.tanningBedDeviceId as Id | null | undefined),
        reserved: value.reserved === true || value.reserved === 'true',
      }
    }
    const inner = value.payload ?? value.data ?? value.detail
    value = fromJsonText(inner)
  }
  return undefined
}

// The kiosk cart's rules apart from the screen: which pass types are for sale
// and what a pass minute costs, when a pass may be used, how much of a session
// a pass covers, the pass usage summary, and how the checkout's answers read.
import type { Studio } from '@/services/models'
import {
  canPayMinutes,
  passAvailableSeconds,
  type CartPass,
  type CartPassType,
  type CartSession,
} from '@/core/stores/cart-entries'
import { isOccasionKind, isPassExpired, type KioskPass } from '../lib/kiosk-passes'

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function idText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}

function num(value: unknown): number {
  const n = Number(value ?? 0)
  return Number.isFinite(n) ? n : 0
}

// ---- pass types for sale ----

export interface KioskPassType extends CartPassType {
  price?: number | null
  discountPrice?: number | null
  weekendOnly?: boolean | null
  oncePerDayOnly?: boolean | null
  allowFromTime?: string | null
  allowToTime?: string | null
  allowFromTimeWeekend?: string | null
  allowToTimeWeekend?: string | null
}

/** The types a kiosk sells: no occasion kinds, none for free, cheapest first. */
export function saleablePassTypes(answer: unknown): KioskPassType[] {
  const items = isObject(answer) && Array.isArray(answer.items) ? answer.items : []
  return (items.filter(isObject) as KioskPassType[])
    .filter((type) => !isOccasionKind({ passType: type }) && num(type.price) !== 0)
    .sort((a, b) => num(a.price) - num(b.price))
}

/** A discount price above 0 is what the customer pays. */
export function priceToPay(type: KioskPassType): number {
  return num(type.discountPrice) > 0 ? num(type.discountPrice) : num(type.price)
}

export function isDiscounted(type: KioskPassType): boolean {
  return num(type.discountPrice) > 0
}

/** What a minute of the pass costs, and what it saves against the studio's minute price. */
export function passMinutePrices(type: KioskPassType, studio: Studio | null | undefined) {
  const minutes = Math.max(0, Math.floor(num(type.originalSeconds) / 60))
  const minutePrice = minutes === 0 ? 0 : Math.floor(priceToPay(type) / minutes)
  const saving = Math.max(0, Math.floor(num(studio?.minuteBasePrice)) - minutePrice)
  return { minutes, minutePrice, saving }
}

/** A usage line: a message key, or a text fixed in Hungarian. */
export type UsageLine = { key: string } | { text: string }

function windowLine(prefix: string, from: unknown, to: unknown): UsageLine | undefined {
  const start = typeof from === 'string' && from !== '' ? from : ''
  const end = typeof to === 'string' && to !== '' ? to : ''
  if (start !== '' && end !== '')
    return { text: `${prefix}${start}\u2013${end} között használható` }
  if (start !== '') return { text: `${prefix}${start}-tól használható` }
  if (end !== '') return { text: `${prefix}${end}-ig használható` }
  return undefined
}

/** When the pass may be used; no line means any time. */
export function usageLines(type: KioskPassType): UsageLine[] {
  const lines: UsageLine[] = []
  if (type.weekendOnly === true) lines.push({ key: 'auto.views.kiosk.cart.kioskcartview.1063' })
  if (type.oncePerDayOnly === true) lines.push({ key: 'auto.views.kiosk.cart.kioskcartview.1064' })
  const weekday = windowLine('Hétköznapon ', type.allowFromTime, type.allowToTime)
  const weekend = windowLine('Hétvégén ', type.allowFromTimeWeekend, type.allowToTimeWeekend)
  if (weekday) lines.push(weekday)
  if (weekend) lines.push(weekend)
  return lines
}

// ---- passes on sessions ----

/** Not expired, not switched off, and paying minutes. */
export function isUsablePass(pass: KioskPass, now: number): boolean {
  return !isPassExpired(pass, now) && pass.isUsable !== false && !isOccasionKind(pass)
}

/** The customer's own passes, then those bought in this cart, that may pay for a session. */
export function usablePasses(
  own: readonly KioskPass[],
  bought: readonly CartPass[],
  now: number,
): CartPass[] {
  return [...own, ...bought].filter((p) => isUsablePass(p as KioskPass, now)) as CartPass[]
}

/** The passes bought in this cart. */
export function newPasses(passes: readonly CartPass[]): CartPass[] {
  return passes.filter((p) => p.new === true)
}

/**
 * The seconds the cart's session at `index` takes from a pass: what the pass can
 * still pay for it, counting the cart's other sessions, in whole minutes.
 */
export function passCover(
  sessions: readonly CartSession[],
  index: number,
  pass: CartPass,
  studio: Studio | null | undefined,
): number {
  const session = sessions[index]
  if (!session) return 0
  // The list already holds only usable passes; the rule reads them as paying ones.
  const payer = { ...pass, isUsable: true }
  if (!canPayMinutes(payer)) return 0
  const others = sessions.filter((_, i) => i !== index)
  const cover = passAvailableSeconds({ ...session, parts: [] }, payer, studio, others)
  return Math.floor(cover / 60) * 60
}

/** The session's parts when it is paid from the pass: one part, or none without cover. */
export function partsFromPass(
  sessions: readonly CartSession[],
  index: number,
  pass: CartPass,
  studio: Studio | null | undefined,
): CartSession['parts'] {
  const seconds = passCover(sessions, index, pass, studio)
  return seconds > 0 ? [{ passId: pass.id, seconds }] : []
}

export function usesPass(session: CartSession): boolean {
  return (session.parts ?? []).some((p) => num(p.seconds) > 0)
}

/** The pass the session is paid from, when it is. */
export function passInUse(session: CartSession): string {
  const part = (session.parts ?? []).find((p) => num(p.seconds) > 0)
  return part ? idText(part.passId) : ''
}

export interface UsageSummaryLine {
  passId: string
  name: string
  before: number
  after: number
}

/** One line per pass that pays part of the cart: its balance before and after. */
export function usageSummary(
  sessions: readonly CartSession[],
  passes: readonly CartPass[],
): UsageSummaryLine[] {
  const lines = new Map<string, UsageSummaryLine>()
  for (const session of sessions) {
    for (const part of session.parts ?? []) {
      const id = idText(part.passId)
      const seconds = num(part.seconds)
      if (id === '' || seconds <= 0) continue
      const pass = passes.find((p) => idText(p.id) === id)
      if (!pass) continue
      const line = lines.get(id) ?? {
        passId: id,
        name: String(pass.passType?.name ?? ''),
        before: num(pass.currentBalance),
        after: num(pass.currentBalance),
      }
      line.after -= seconds
      lines.set(id, line)
    }
  }
  return [...lines.values()]
}

// ---- the checkout's answers ----

/** The created checkout's id: inside `checkout`, else at the top; '' without one. */
export function checkoutIdOf(answer: unknown): string {
  if (!isObject(answer)) return ''
  const inner = isObject(answer.checkout) ? answer.checkout.id : undefined
  return idText(inner) !== '' ? idText(inner) : idText(answer.id)
}

/** The tanning sessions the checkout sold, wherever the answer carries them. */
export function soldSessionsOf(answer: unknown): Record<string, unknown>[] {
  if (!isObject(answer)) return []
  const checkout = isObject(answer.checkout) ? answer.checkout : {}
  const found = [
    answer.sessions,
    checkout.sessions,
    answer.browningSessions,
    checkout.browningSessions,
  ].find(Array.isArray) as unknown[] | undefined
  return (found ?? []).filter(isObject)
}

/** Each sold session whose bed has a known waiting time carries it for its ticket. */
export function withWaitingSeconds(
  sold: readonly Record<string, unknown>[],
  waitingTimes: Readonly<Record<string, number>>,
): Record<string, unknown>[] {
  return sold.map((session) => {
    const device = isObject(session.device) ? session.device : {}
    const id = idText(device.id) !== '' ? idText(device.id) : idText(session.deviceId)
    return id !== '' && Object.hasOwn(waitingTimes, id)
      ? { ...session, waitingSeconds: waitingTimes[id] }
      : session
  })
}

export type PaymentStatus = 'paid' | 'cancelled' | 'failed' | 'created' | 'other'

const KNOWN_STATUSES: readonly string[] = ['paid', 'cancelled', 'failed', 'created']

export function paymentStatusOf(answer: unknown): PaymentStatus {
  const status = isObject(answer) && typeof answer.status === 'string' ? answer.status : ''
  const lower = status.toLowerCase()
  return KNOWN_STATUSES.includes(lower) ? (lower as PaymentStatus) : 'other'
}

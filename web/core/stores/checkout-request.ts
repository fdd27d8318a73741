// The body the back end prices and creates a purchase from, and how its
// validation answer is read. The front desk's checkout builds the whole body;
// the kiosk builds its own from the same entry builders and reads its answers
// through the same reader, so both send and read one shape.
import type { Id, User } from '@/services/models'
import {
  effectiveDiscount,
  normalizedPassParts,
  type CartPass,
  type CartProductLine,
  type CartSession,
  type CoverageStudio,
  type PassPart,
} from './cart-entries'

export type PaymentMode = 'card' | 'cash' | 'kiosk' | 'nothing'
/** What the cashier picks: a payment mode, or `back` (money back in cash, sent as `cash`). */
export type PaymentChoice = PaymentMode | 'back'
export type PassCoverageMode = 'pay_difference' | 'consume_more_minutes'
export const DEFAULT_PASS_COVERAGE_MODE: PassCoverageMode = 'pay_difference'

export interface CheckoutRequestItem {
  productId: Id | undefined
  quantity: number
  /** Fraction 0-1. */
  discountPercentage: number
  discountComment: string
}

export interface CheckoutRequestSession {
  deviceId: Id | null | undefined
  seconds: number
  /** Whole percentage 0-100. */
  discountPercentage: number
  discountComment: string
  parts: PassPart[]
}

export interface CheckoutRequestPass {
  id: Id
  passTypeId: Id | undefined
  barcode: string
  /** Whole percentage 0-100. */
  discountPercentage: number
  discountComment: string
}

/** The front desk's body, its keys in the order the back end documents. */
export interface CheckoutRequest {
  userId?: Id
  source: 'kestrow'
  paymentMode: PaymentMode
  cashRegisterId?: Id
  posId?: Id
  items: CheckoutRequestItem[]
  sessions: CheckoutRequestSession[]
  passes: CheckoutRequestPass[]
  barcodeAssigned: string
  barcodeUnassigned: string
  passCoverageMode: PassCoverageMode
}

function idText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}

function finite(value: unknown, fallback = 0): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN
  return Number.isFinite(n) ? n : fallback
}

/** The customer's id, or undefined for a guest (the key is then left out). */
export function customerId(user: User | null | undefined): Id | undefined {
  return idText(user?.id) === '' ? undefined : (user!.id as Id)
}

export function paymentModeOf(choice: PaymentChoice): PaymentMode {
  return choice === 'back' ? 'cash' : choice
}

export function requestItems(lines: readonly CartProductLine[]): CheckoutRequestItem[] {
  return lines.map((line) => ({
    productId: line.product?.id,
    quantity: finite(line.quantity),
    ...effectiveDiscount(line),
  }))
}

export function requestSessions(
  sessions: readonly CartSession[],
  studio: CoverageStudio,
): CheckoutRequestSession[] {
  return sessions.map((session) => ({
    deviceId: session.device?.id,
    seconds: finite(session.seconds),
    ...effectiveDiscount(session),
    parts: normalizedPassParts(session, studio),
  }))
}

/** Only the passes sold now are sent; a pass without a barcode goes as "0". */
export function requestNewPasses(passes: readonly CartPass[]): CheckoutRequestPass[] {
  return passes
    .filter((pass) => pass.new === true)
    .map((pass) => ({
      id: pass.id,
      passTypeId: pass.passType?.id,
      barcode: idText(pass.barcode) === '' ? '0' : String(pass.barcode),
      ...effectiveDiscount(pass),
    }))
}

export interface CheckoutRequestInput {
  user: User | null | undefined
  choice: PaymentChoice
  /** Only sent with a cash payment. */
  cashRegisterId?: Id | null
  /** Left out entirely when no terminal was chosen. */
  posId?: Id | null
  items: readonly CartProductLine[]
  sessions: readonly CartSession[]
  passes: readonly CartPass[]
  barcodeAssigned?: string
  barcodeUnassigned?: string
  passCoverageMode?: PassCoverageMode
  studio: CoverageStudio
}

export function buildCheckoutRequest(input: CheckoutRequestInput): CheckoutRequest {
  const paymentMode = paymentModeOf(input.choice)
  const request: Partial<CheckoutRequest> = {}
  const userId = customerId(input.user)
  if (userId !== undefined) request.userId = userId
  request.source = 'kestrow'
  request.paymentMode = paymentMode
  if (paymentMode === 'cash' && idText(input.cashRegisterId) !== '')
    request.cashRegisterId = input.cashRegisterId as Id
  if (idText(input.posId) !== '') request.posId = input.posId as Id
  request.items = requestItems(input.items)
  request.sessions = requestSessions(input.sessions, input.studio)
  request.passes = requestNewPasses(input.passes)
  request.barcodeAssigned = input.barcodeAssigned ?? ''
  request.barcodeUnassigned = input.barcodeUnassigned ?? ''
  request.passCoverageMode = input.passCoverageMode ?? DEFAULT_PASS_COVERAGE_MODE
  return request as CheckoutRequest
}

// ---- the validation answer ----

export interface CheckoutPreorder {
  name: string
  quantity: number
}

export interface CheckoutValidation {
  /** The amount payable after discounts. */
  subtotal: number
  discount: number
  /** Loyalty points the purchase earns; null when the answer gives none. */
  earnedPoints: number | null
  campaigns: Array<Record<string, unknown>>
  /** Error codes; empty when the purchase may be created. */
  errors: string[]
  hasExpensivePassCoverage: boolean
  /** The pass usages the back end computed, over all sessions, in order. */
  usages: PassPart[]
  preorders: CheckoutPreorder[]
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** A list, or a JSON text of one; anything else (a broken text too) is none. */
export function listOrJsonList(value: unknown): unknown[] {
  if (Array.isArray(value)) return value
  if (typeof value !== 'string') return []
  try {
    const parsed = JSON.parse(value) as unknown
    return Array.isArray(parsed) ? parsed : []
  } catch {
    return []
  }
}

function usagesOf(sessions: unknown): PassPart[] {
  const out: PassPart[] = []
  for (const session of Array.isArray(sessions) ? sessions : []) {
    if (!isRecord(session)) continue
    for (const usage of listOrJsonList(session.usages)) {
      if (!isRecord(usage) || idText(usage.passId) === '') continue
      const seconds = finite(usage.seconds)
      if (seconds > 0) out.push({ passId: usage.passId as Id, seconds })
    }
  }
  return out
}

function preordersOf(value: unknown): CheckoutPreorder[] {
  return (Array.isArray(value) ? value : []).filter(isRecord).map((entry) => {
    const item = isRecord(entry.checkoutItem) ? entry.checkoutItem : {}
    const product = isRecord(item.product) ? item.product : {}
    const name = typeof product.name === 'string' && product.name !== '' ? product.name : '-'
    return { name, quantity: finite(entry.quantity) }
  })
}

/** Reads a validation answer; missing members read as nothing to pay, no errors, no extras. */
export function readCheckoutValidation(answer: unknown): CheckoutValidation {
  const body = isRecord(answer) ? answer : {}
  const checkout = isRecord(body.checkout) ? body.checkout : {}
  const points = checkout.earnedPoints
  return {
    subtotal: finite(checkout.subtotal),
    discount: finite(checkout.discount),
    earnedPoints: typeof points === 'number' && Number.isFinite(points) ? points : null,
    campaigns: (Array.isArray(checkout.campaigns) ? checkout.campaigns : []).filter(isRecord),
    errors: (Array.isArray(body.errors) ? body.errors : []).map((code) => String(code)),
    hasExpensivePassCoverage: body.hasExpensivePassCoverage === true,
    usages: usagesOf(body.sessions),
    preorders: preordersOf(body.preorders),
  }
}

/**
 * Validations are not ordered on the wire: each takes a ticket, and only the
 * answer of the newest ticket may be applied, so a late older answer never
 * overwrites the totals of a newer cart.
 */
export function latestOnly() {
  let issued = 0
  return {
    take(): number {
      issued += 1
      return issued
    },
    isLatest(ticket: number): boolean {
      return ticket === issued
    },
  }
}

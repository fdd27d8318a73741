// What the checkout's summary column shows from the last validation: the
// totals, the pass usage preview and the payment buttons the total allows.
import type { Id } from '@/services/models'
import {
  DEFAULT_PASS_MINIMUM_MINUTES,
  effectiveDiscount,
  type CartPass,
  type CartSession,
  type CoverageStudio,
  type PassPart,
} from '@/core/stores/cart-entries'
import type { CheckoutValidation, PaymentChoice } from '@/core/stores/checkout-request'

export const VAT_DIVISOR = 1.27

export interface CheckoutTotals {
  /** Subtotal plus discounts; the gross rows show only when it is 0 or more. */
  gross: number
  showGross: boolean
  vat: number
  earnedPoints: number | null
  discount: number
  showDiscount: boolean
  total: number
}

/**
 * The points row follows the back end's answer: it knows whether a purchase earns
 * points, and answers none (null) where it gives none, a guest's included.
 */
export function checkoutTotals(
  v: Pick<CheckoutValidation, 'subtotal' | 'discount' | 'earnedPoints'>,
) {
  const gross = v.subtotal + v.discount
  const showGross = gross >= 0
  return {
    gross,
    showGross,
    vat: v.subtotal - Math.round(v.subtotal / VAT_DIVISOR),
    earnedPoints: v.earnedPoints !== null && v.earnedPoints >= 0 ? v.earnedPoints : null,
    discount: v.discount,
    showDiscount: showGross && v.discount > 0,
    total: Math.round(v.subtotal),
  } satisfies CheckoutTotals
}

export interface UsageRow {
  pass: CartPass
  before: number
  after: number
}

const idText = (value: unknown) => (value === null || value === undefined ? '' : String(value))

/**
 * One row per cart pass that the usages touch, in the order of first use.
 * The back end's usages count; without any, the parts the cart would send.
 */
export function usagePreview(
  answered: readonly PassPart[],
  requested: readonly PassPart[],
  passes: readonly CartPass[],
): UsageRow[] {
  const usages = answered.length > 0 ? answered : requested
  const rows = new Map<string, UsageRow>()
  for (const usage of usages) {
    const key = idText(usage.passId)
    const pass = passes.find((p) => idText(p.id) === key)
    if (!pass) continue
    const row = rows.get(key) ?? {
      pass,
      before: Number(pass.currentBalance) || 0,
      after: Number(pass.currentBalance) || 0,
    }
    row.after -= usage.seconds
    rows.set(key, row)
  }
  return [...rows.values()]
}

export interface Terminal {
  id: Id
  name?: string
  ap?: string | null
}

export interface CashRegister {
  id: Id
  name?: string
  type?: string
}

/** One payment button: the choice it creates the checkout with, and its label. */
export interface PaymentButton {
  key: string
  choice: PaymentChoice
  posId?: Id
  cashRegisterId?: Id
  labelKey: string
  /** What the label's placeholders stand for (a terminal's name). */
  labelParams?: Record<string, string>
  /** The cash register's name or the terminal's AP, after the translated label in brackets. */
  suffix?: string
  outlined: boolean
}

export interface PaymentButtonInput {
  total: number
  terminals: readonly Terminal[]
  cashRegisters: readonly CashRegister[]
  manualCardPayment: boolean
  hasCustomer: boolean
}

export const MANUAL_TERMINAL_KEY = 'auto.views.backoffice.checkout.view.checkoutsummary.584'

export function paymentButtons(input: PaymentButtonInput): PaymentButton[] {
  if (input.total === 0)
    return [
      {
        key: 'nothing',
        choice: 'nothing',
        labelKey: 'order.paymentMethod.nothing',
        outlined: false,
      },
    ]
  if (input.total < 0)
    return [{ key: 'back', choice: 'back', labelKey: 'order.paymentMethod.back', outlined: false }]
  const buttons: PaymentButton[] = input.terminals.map((terminal) => {
    const ap = idText(terminal.ap)
    return {
      key: `pos-${idText(terminal.id)}`,
      choice: 'card',
      posId: terminal.id,
      labelKey: 'order.paymentMethod.terminal',
      labelParams: { name: idText(terminal.name) },
      ...(ap === '' ? {} : { suffix: ap }),
      outlined: false,
    }
  })
  if (input.manualCardPayment)
    buttons.push({ key: 'manual', choice: 'card', labelKey: MANUAL_TERMINAL_KEY, outlined: false })
  for (const register of input.cashRegisters) {
    buttons.push({
      key: `cash-${idText(register.id)}`,
      choice: 'cash',
      cashRegisterId: register.id,
      labelKey: 'order.paymentMethod.cash',
      suffix: idText(register.name),
      outlined: true,
    })
  }
  if (input.hasCustomer)
    buttons.push({
      key: 'kiosk',
      choice: 'kiosk',
      labelKey: 'order.paymentMethod.kiosk',
      outlined: false,
    })
  return buttons
}

/** Manual card payment: offline, or a loaded device list without any card terminal. */
export function manualCardAllowed(
  online: boolean,
  devicesLoaded: boolean,
  hasTerminalDevice: boolean,
) {
  return !online || (devicesLoaded && !hasTerminalDevice)
}

export function isTerminalDevice(device: { type?: unknown } | null | undefined): boolean {
  return typeof device?.type === 'string' && device.type.toLowerCase() === 'terminal'
}

/**
 * A cart session's price as its card shows it: the minutes raised to the
 * studio's minimum (the pass minimum while a pass pays part of it), times the
 * bed's minute price, less the session's discount.
 */
export function sessionPrice(
  session: Pick<
    CartSession,
    'seconds' | 'parts' | 'device' | 'discountPercentage' | 'discountComment'
  >,
  studio: CoverageStudio,
): number {
  const byPass = (session.parts ?? []).some((p) => Number(p?.seconds) > 0)
  const threshold = byPass
    ? numberOr(studio?.passMinimumMinutes, DEFAULT_PASS_MINIMUM_MINUTES)
    : numberOr(studio?.minimumMinutes, 0)
  const minutes = (Number(session.seconds) || 0) / 60
  const billed = threshold > 0 ? Math.max(minutes, threshold) : minutes
  const { discountPercentage } = effectiveDiscount(session)
  const factor = discountPercentage > 0 ? 1 - discountPercentage / 100 : 1
  return billed * (Number(session.device?.minutePrice) || 0) * factor
}

function numberOr(value: unknown, fallback: number): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN
  return Number.isFinite(n) ? n : fallback
}

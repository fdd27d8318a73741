// A cart line's discount as the cashier edits it. Product lines keep a
// fraction 0-1, sessions and new passes a whole percentage 0-100; a discount
// counts only with a reason.
import { effectiveDiscount } from '@/core/stores/cart-entries'

export type DiscountScale = 'fraction' | 'percent'

export interface DiscountValues {
  discountPercentage: number
  discountComment: string
}

export const NO_DISCOUNT: DiscountValues = { discountPercentage: 0, discountComment: '' }

/** The typed discount may be applied: a value above 0 and a reason that is not blank. */
export function canApplyDiscount(value: unknown, comment: unknown): boolean {
  const n = typeof value === 'number' ? value : Number(value)
  return Number.isFinite(n) && n > 0 && typeof comment === 'string' && comment.trim() !== ''
}

/** The typed value limited to the scale's range. */
export function clampDiscount(value: unknown, scale: DiscountScale): number {
  const n = typeof value === 'number' ? value : Number(value)
  const max = scale === 'fraction' ? 1 : 100
  return Number.isFinite(n) ? Math.min(max, Math.max(0, n)) : 0
}

/** The percentage as shown: "15" for 0.15 on a product line, or for 15 on a session. */
export function shownPercentage(line: DiscountValues, scale: DiscountScale): string {
  const { discountPercentage } = effectiveDiscount(line)
  return (scale === 'fraction' ? discountPercentage * 100 : discountPercentage).toFixed(0)
}

export function hasDiscount(line: { discountPercentage?: unknown; discountComment?: unknown }) {
  return effectiveDiscount(line).discountPercentage > 0
}

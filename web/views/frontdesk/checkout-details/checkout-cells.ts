// What the checkout details and the purchase lists show of a record: amounts of a
// payment row, the bought quantity with its outside-ordered part, the store's name.
import { t } from '@/core/i18n'
import { readableValue } from '@/core/i18n/value-text'
import { UserHelper, type Person } from '@/lib/user-helper'

type Row = Record<string, unknown>

function num(value: unknown): number {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  return typeof n === 'number' && Number.isFinite(n) ? n : 0
}

function record(value: unknown): Row | undefined {
  return value && typeof value === 'object' ? (value as Row) : undefined
}

/** A text that is set, else undefined. */
export function textOf(value: unknown): string | undefined {
  if (typeof value === 'number') return String(value)
  return typeof value === 'string' && value !== '' ? value : undefined
}

/**
 * The three sums of a payment row, from its checkout: the amount before the discount,
 * the discount, and what was to pay.
 */
export function paymentAmounts(payment: Row): {
  subtotal: number
  discount: number
  total: number
} {
  const checkout = record(payment.checkout)
  const discount = num(checkout?.discount)
  const total = num(checkout?.subtotal)
  return { subtotal: discount + total, discount, total }
}

/** The units bought, with the part ordered from outside when there is one. */
export function quantityText(item: Row): string {
  const preorder = num(item.preorderQuantity)
  const all = num(item.quantity) + preorder
  if (preorder <= 0) return String(all)
  return t('checkout.details.items.withPreorder', { count: all, preorder })
}

/** The variant a pre-order names: its checkout item's, else its own. */
export function preorderVariant(row: Row): string {
  const fromItem = record(record(row.checkoutItem)?.variant)?.name
  return textOf(fromItem) ?? textOf(record(row.variant)?.name) ?? '-'
}

/** A store's name; the company's internal stores go by their translated name. */
export function studioLabel(studio: unknown): string | undefined {
  const name = textOf(record(studio)?.name)
  if (name === undefined) return undefined
  return name.includes('INTERNAL') ? t(`studios.internal.${name}`) : name
}

/** A person's full name, "Vendég" for none. */
export function personName(person: unknown, fallback?: string): string {
  return UserHelper.getFullName((record(person) ?? null) as Person | null, fallback)
}

/** A label from the catalogue, the value made readable where the catalogue has no text for it. */
export function labelOr(key: string, value: string): string {
  const text = t(key)
  return text === '' || text === key ? readableValue(value) : text
}

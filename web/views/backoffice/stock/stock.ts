// What the stock screens compute on this side: the stock cells of the product
// list, the amounts staff type for stock-ins and corrections and what they
// preview, the bulk stock-in list, the delivery-note actions and dates.
import * as z from 'zod'
import { blankAsNone, dayOfValue } from '@/core/forms/field-schemas'
import type { Id } from '@/services/models'

export interface StockRecord {
  id?: Id
  product?: { id?: Id; name?: string; packaging?: { name?: string; searchKey?: string } | null }
  studio?: { id?: Id; name?: string } | null
  available?: number | null
  minimumStock?: number | null
  permanentStock?: number | null
  upcomingStock?: number | null
  [field: string]: unknown
}

const num = (value: unknown): number => {
  const n = Number(value)
  return Number.isFinite(n) ? n : 0
}

/** The stock record of a product among those answered for a page, if the studio has one. */
export function stockOfProduct(stocks: StockRecord[], productId: unknown): StockRecord | undefined {
  if (productId === undefined || productId === null) return undefined
  return stocks.find((s) => String(s.product?.id ?? '') === String(productId))
}

/** "available / minimum / permanent"; empty when the studio holds no record of the product. */
export function stockCell(stock: StockRecord | undefined): string {
  if (!stock) return ''
  return `${num(stock.available)} / ${num(stock.minimumStock)} / ${num(stock.permanentStock)}`
}

export function upcomingCell(stock: StockRecord | undefined): number {
  return num(stock?.upcomingStock)
}

const EDIT_KEYS = new Set([
  'Backspace',
  'Delete',
  'ArrowLeft',
  'ArrowRight',
  'Tab',
  'Enter',
  'Escape',
])

/** Digits and the editing keys reach an amount field; "-" too where a decrease may be typed. */
export function amountKeyAllowed(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>,
  negative: boolean,
): boolean {
  if (event.ctrlKey || event.metaKey) return true
  if (EDIT_KEYS.has(event.key) || /^[0-9]$/.test(event.key)) return true
  return negative && event.key === '-'
}

/** The typed amount as a whole number; 0 for an empty or unreadable text. */
export function typedAmount(text: string, negative: boolean): number {
  const trimmed = text.trim()
  if (!(negative ? /^-?\d+$/ : /^\d+$/).test(trimmed)) return 0
  const n = Number.parseInt(trimmed, 10)
  return Number.isSafeInteger(n) ? n : 0
}

/** The available amount once the typed change is booked. */
export function previewAmount(stock: StockRecord | null | undefined, amount: number): number {
  return num(stock?.available) + amount
}

export interface CorrectionBody {
  amount: number
  orderId: string | null
}

export function correctionBody(amount: number, orderId: string): CorrectionBody {
  const id = orderId.trim()
  return { amount, orderId: id === '' ? null : id }
}

/** One product of the bulk stock-in, as picked. */
export interface BulkEntry {
  id: Id
  name: string
  /** The studio's available amount when the product was picked. */
  available: number
  /** As typed; empty at first. */
  amount: string
}

/** A bulk amount: empty means none arrived; anything else must be a whole number of 0 or more. */
export function bulkAmount(text: string): number | null {
  const trimmed = text.trim()
  if (trimmed === '') return 0
  if (!/^\d+$/.test(trimmed)) return null
  const n = Number.parseInt(trimmed, 10)
  return Number.isSafeInteger(n) ? n : null
}

/** The list with the newly picked product on top; a product already listed is refused. */
export function addBulkEntry(list: BulkEntry[], entry: BulkEntry): BulkEntry[] | null {
  if (list.some((e) => String(e.id) === String(entry.id))) return null
  return [entry, ...list]
}

/** The body of a bulk stock-in in the list's order, or null while an amount is not acceptable. */
export function bulkBody(
  list: BulkEntry[],
): { items: Array<{ productId: Id; amount: number }> } | null {
  const items: Array<{ productId: Id; amount: number }> = []
  for (const entry of list) {
    const amount = bulkAmount(entry.amount)
    if (amount === null) return null
    items.push({ productId: entry.id, amount })
  }
  return { items }
}

/** "5 elérhető, 8 lesz elérhető": the line under a bulk entry. */
export function bulkPreview(entry: BulkEntry): { now: number; after: number } {
  return { now: entry.available, after: entry.available + (bulkAmount(entry.amount) ?? 0) }
}

export const STOCK_TAKING_TYPES = ['quick', 'category', 'full'] as const
export type StockTakingType = (typeof STOCK_TAKING_TYPES)[number]

export const DELIVERY_STEPS = ['created', 'scheduled', 'delivered'] as const

/** The actions a delivery note offers in its state. */
export function deliveryNoteActions(status: unknown): string[] {
  switch (status) {
    case 'created':
      return ['schedule', 'delete']
    case 'scheduled':
      return ['deliver']
    case 'delivered':
      return ['incident']
    default:
      return []
  }
}

export interface CalendarDay {
  year: number
  month: number
  day: number
}

/** A chosen day as the start of that day in UTC, so the service sends the day itself. */
export function utcDay(day: CalendarDay): Date {
  return new Date(Date.UTC(day.year, day.month - 1, day.day))
}

/** A chosen day as the order body's calendar date ("YYYY-MM-DD"). */
export function dayText(day: CalendarDay): string {
  const two = (n: number) => String(n).padStart(2, '0')
  return `${String(day.year).padStart(4, '0')}-${two(day.month)}-${two(day.day)}`
}

/** The calendar day a stored date-time falls on in UTC, as the back end books it. */
export function dayOfStored(value: unknown): CalendarDay | null {
  if (typeof value !== 'string' && !(value instanceof Date)) return null
  const d = value instanceof Date ? value : new Date(value)
  if (Number.isNaN(d.getTime())) return null
  return { year: d.getUTCFullYear(), month: d.getUTCMonth() + 1, day: d.getUTCDate() }
}

/** One line of a delivery order. */
export interface OrderItem {
  product: NonNullable<StockRecord['product']>
  /** The source's available amount when it was chosen. */
  max: number
  amount: number
}

/** The order with the stock entry added: nothing when none is available or it is there already. */
export function addOrderItem(items: OrderItem[], stock: StockRecord): OrderItem[] {
  const available = num(stock.available)
  const product = stock.product
  if (!product || available <= 0) return items
  if (items.some((i) => String(i.product.id) === String(product.id))) return items
  return [...items, { product, max: available, amount: 1 }]
}

/** An amount kept between 1 and the line's maximum. */
export function clampAmount(amount: number, max: number): number {
  if (!Number.isFinite(amount)) return 1
  return Math.min(Math.max(1, Math.round(amount)), Math.max(1, max))
}

export function orderBody(fromStudioId: Id, day: CalendarDay, items: OrderItem[]) {
  return {
    fromStudioId,
    expectedDeliveryDate: dayText(day),
    items: items.map((i) => ({
      productId: i.product.id,
      amount: i.amount,
      product: i.product,
      max: i.max,
    })),
  }
}

/** The stock entries of the source whose product name holds the search text. */
export function matchingStocks(stocks: StockRecord[], search: string): StockRecord[] {
  const needle = search.trim().toLocaleLowerCase('hu')
  if (needle === '') return []
  return stocks.filter((s) =>
    String(s.product?.name ?? '')
      .toLocaleLowerCase('hu')
      .includes(needle),
  )
}

/**
 * A required day of a delivery form. The form holds the chosen day as a local
 * midnight, which the service would send as the day before east of UTC; the
 * form hands on that day's start in UTC instead.
 */
export function requiredUtcDay() {
  return z
    .preprocess(
      (value) => (blankAsNone(value) === undefined ? undefined : (dayOfValue(value) ?? value)),
      z.date(),
    )
    .transform((d) => utcDay({ year: d.getFullYear(), month: d.getMonth() + 1, day: d.getDate() }))
}

/** The two dated steps of a delivery note: the form's field, texts and service method. */
export const DELIVERY_DATE_FORMS = {
  schedule: {
    schema: z.object({ deliveryDate: requiredUtcDay() }),
    texts: 'productDeliveryNotes.scheduleModal',
  },
  deliver: {
    schema: z.object({ finalDeliveryDate: requiredUtcDay() }),
    texts: 'productDeliveryNotes.deliverModal',
  },
} as const
export type DeliveryDateStep = keyof typeof DELIVERY_DATE_FORMS

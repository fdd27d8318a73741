// What the cash screens decide without asking anyone: the days of a salary
// month, the year and month choices, the safe emptying's defaults and when it may
// be sent, the sums and registers of a cash purchase, and how a cash-flow
// transaction is labelled and filtered.
import type { Id } from '@/services/models'
import { readableValue } from '@/core/i18n/value-text'

export interface MonthChoice {
  /** The year as text, as the back end takes it. */
  year: string
  /** "1" to "12". */
  month: string
}

const two = (n: number) => String(n).padStart(2, '0')

/** The first and last calendar day of a month, written YYYY-MM-DD. */
export function monthBounds({ year, month }: MonthChoice): { from: string; to: string } {
  const y = Number(year)
  const m = Number(month)
  // Day 0 of the next month is the last day of this one, leap years included.
  const last = new Date(y, m, 0).getDate()
  const head = `${String(y).padStart(4, '0')}-${two(m)}`
  return { from: `${head}-01`, to: `${head}-${two(last)}` }
}

/** The month a day falls in. */
export function monthOf(day: Date): MonthChoice {
  return { year: String(day.getFullYear()), month: String(day.getMonth() + 1) }
}

/** The month before the one a day falls in; January goes to December of the year before. */
export function previousMonth(day: Date): MonthChoice {
  return monthOf(new Date(day.getFullYear(), day.getMonth() - 1, 1))
}

/** The years offered, counted from the screen's day: the next one and the two before the last. */
export function yearChoices(day: Date): string[] {
  const y = day.getFullYear()
  return [y + 1, y, y - 1, y - 2].map(String)
}

export const MONTHS = Array.from({ length: 12 }, (_, i) => String(i + 1))

const MONTH_NAME = new Intl.DateTimeFormat('hu-HU', { month: 'long' })

/** A month's Hungarian long name ("1" gives "január"). */
export function monthName(month: string): string {
  return MONTH_NAME.format(new Date(2000, Number(month) - 1, 1))
}

// ---- safe emptying ----

export interface DeviceRef {
  id?: Id | null
  name?: string | null
  type?: string | null
  default?: boolean | null
}

export interface BalanceEntry {
  device?: DeviceRef | null
  balance?: number | null
}

export interface SafeBalance {
  totalBalance?: number | null
  safes?: BalanceEntry[] | null
}

export interface SafeForm {
  safeId: string
  targetId: string
  amount: number | string
  comment: string
  totalBalance: number
}

function idText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value)
}

/** The safe chosen when the dialog loads: the default one, else the first, else none. */
export function defaultSafeId(record: SafeBalance): string {
  const safes = record.safes ?? []
  return idText((safes.find((s) => s.device?.default === true) ?? safes[0])?.device?.id)
}

/** Where an emptied amount goes: the default cash register of the balances, else the first. */
export function defaultTargetId(balances: BalanceEntry[]): string {
  const registers = balances.filter((b) => b.device?.type === 'cash_register')
  const chosen = registers.find((b) => b.device?.default === true) ?? registers[0]
  return idText(chosen?.device?.id)
}

/** A typed amount as a number; NaN when the field holds none. */
export function typedAmount(value: number | string): number {
  if (typeof value === 'number') return value
  return value.trim() === '' ? Number.NaN : Number(value)
}

/** Whether the safe emptying may be sent: a safe and a target, a comment, 0 < amount ≤ total. */
export function canEmptySafe(form: SafeForm): boolean {
  const amount = typedAmount(form.amount)
  return (
    form.safeId !== '' &&
    form.targetId !== '' &&
    form.comment.trim() !== '' &&
    Number.isFinite(amount) &&
    amount > 0 &&
    amount <= form.totalBalance
  )
}

/** The back end's `message` (its first entry when it is a list), else the fallback. */
export function firstMessage(failure: unknown, fallback: string): string {
  const body = (failure as { answer?: { body?: { message?: unknown } } } | null)?.answer?.body
  const message = Array.isArray(body?.message) ? body.message[0] : body?.message
  return typeof message === 'string' && message !== '' ? message : fallback
}

// ---- cash purchases ----

export interface CashPayment {
  paidAmount?: number | null
  amount?: number | null
  cashRegister?: { id?: Id | null; name?: string | null } | null
}

export interface RecentCashCheckout {
  checkout?: {
    id?: Id | null
    createdAt?: string | null
    currency?: string | null
    user?: { fullName?: string | null } | null
  } | null
  payments?: CashPayment[] | null
}

/** What a purchase was paid in cash: each payment's `paidAmount`, else its `amount`. */
export function paidTotal(purchase: RecentCashCheckout): number {
  return (purchase.payments ?? []).reduce(
    (sum, p) => sum + (Number(p.paidAmount ?? p.amount ?? 0) || 0),
    0,
  )
}

/** The registers that hold a purchase's payments, each once. */
export function currentRegisters(purchase: RecentCashCheckout): { ids: string[]; names: string[] } {
  const ids: string[] = []
  const names: string[] = []
  for (const p of purchase.payments ?? []) {
    const id = idText(p.cashRegister?.id)
    const name = p.cashRegister?.name ?? ''
    if (id !== '' && !ids.includes(id)) ids.push(id)
    if (name !== '' && !names.includes(name)) names.push(name)
  }
  return { ids, names }
}

// ---- cash-flow transactions ----

export type PaymentMode = '' | 'cash' | 'card'

export const TYPE_LABEL_KEYS: Readonly<Record<string, string>> = {
  minute_sell: 'auto.views.backoffice.cashiersession.transactiondetailmodal.543',
  product_sell: 'auto.views.backoffice.cashiersession.transactiondetailmodal.544',
  pass_sell: 'auto.views.backoffice.cashiersession.transactiondetailmodal.545',
  cash_in: 'auto.views.backoffice.cashiersession.closecashiersessionview.433',
  cash_out: 'auto.views.backoffice.cashiersession.closecashiersessionview.434',
  safe_deposit: 'auto.views.backoffice.cashiersession.closecashiersessionview.435',
  refund: 'auto.views.backoffice.cashiersession.transactiondetailmodal.546',
}

/** A transaction type's label; a type without one is shown in readable words. */
export function typeLabel(type: string | null | undefined, t: (key: string) => string): string {
  const key = type ? TYPE_LABEL_KEYS[type] : undefined
  return key ? t(key) : readableValue(type ?? '')
}

/** A local calendar day as YYYY-MM-DD. */
export function dayText(day: Date): string {
  return `${String(day.getFullYear()).padStart(4, '0')}-${two(day.getMonth() + 1)}-${two(day.getDate())}`
}

/** The extra parameters of one load of the transaction list. */
export function transactionFilter(
  companyWide: boolean,
  day: Date,
  mode: PaymentMode,
): Record<string, string> {
  const filter: Record<string, string> = {}
  if (companyWide) {
    filter.dateFrom = dayText(day)
    filter.dateTo = dayText(day)
  }
  if (mode !== '') filter.mode = mode
  return filter
}

/** The mode a route's query asks for; anything else is no filter. */
export function modeFromQuery(value: unknown): PaymentMode {
  const text = Array.isArray(value) ? value[0] : value
  return text === 'cash' || text === 'card' ? text : ''
}

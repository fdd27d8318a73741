// What was sold, worked out from the money records: the lines (products,
// tanning minutes, passes) of the purchases whose payments took money, each
// counted by the share of its purchase that a payment paid. A payment with a
// negative amount (money paid back) counts its lines negative, so a report
// shows the shift or period that gave the money back, not the one that took
// it. The close's report tables, the commissions and the session details'
// lists of one cashier session, and the back office's period reports, are all
// sums over these lines.
import type { Entity, Store } from './store.ts'
import { studioDay } from './studio-day.ts'
import {
  amountOf,
  CHECKOUTS,
  isPaid,
  MOVEMENTS,
  PAYMENTS,
  SAFE_TRANSACTIONS,
  sessionView,
} from './money-records.ts'
import { documentRef, DOCUMENTS } from './fiscal-documents.ts'

export const ITEMS = 'checkout-items'
export const TANNING = 'checkout-sessions'
export const PASSES = 'checkout-passes'

export type LineKind = 'product' | 'tanning' | 'pass'

export interface SoldLine {
  kind: LineKind
  record: Entity
  checkout: Entity
  payment: Entity
  /** The share of the line this payment paid: 1 for a sale, -1 for money paid back. */
  weight: number
  /** The line's money after discounts, by its share. */
  value: number
  discount: number
  /** Pieces for a product, one occasion for a tanning session or a pass, by the share. */
  quantity: number
  commission: number
  commissionPercent: number
  /** When the money moved. */
  at: string
}

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v))

/** The money of a line after its discount. */
function lineValue(record: Entity): number {
  return amountOf(record.subtotal ?? record.price)
}

/** A product's commission rate: its own, else its category's. */
export function commissionRate(store: Store, productId: unknown): number {
  const product = store.find('products', text(productId))
  if (!product) return 0
  const own = product.commissionPercentage
  if (own !== undefined && own !== null && own !== '') return amountOf(own)
  const category = store.find('product-categories', text(product.categoryId))
  return amountOf(category?.commissionPercentage)
}

/** The commission of a product line of the given money, in whole forints. */
export function commissionOf(rate: number, value: number): number {
  return Math.round((value * rate) / 100)
}

function weightOf(checkout: Entity, payment: Entity): number {
  const subtotal = amountOf(checkout.subtotal)
  const amount = amountOf(payment.amount)
  if (subtotal === 0) return amount < 0 ? -1 : 1
  return amount / subtotal
}

/** The lines that the given payments paid, in the payments' order. */
export function soldLines(store: Store, payments: Entity[]): SoldLine[] {
  const out: SoldLine[] = []
  for (const payment of payments) {
    if (!isPaid(payment)) continue
    const checkout = store.find(CHECKOUTS, text(payment.checkoutId))
    if (!checkout) continue
    const weight = weightOf(checkout, payment)
    const at = text(payment.paidAt ?? payment.updatedAt ?? checkout.createdAt)
    const of = (collection: string) =>
      store.all(collection).filter((r) => text(r.checkoutId) === text(checkout.id))
    const add = (kind: LineKind, record: Entity, pieces: number) => {
      const full = lineValue(record)
      let rate = 0
      let commission = 0
      if (kind === 'product') {
        const product = (record.product ?? {}) as Entity
        rate =
          record.commissionPercentage !== undefined
            ? amountOf(record.commissionPercentage)
            : commissionRate(store, product.id)
        commission =
          record.commissionTotal !== undefined
            ? amountOf(record.commissionTotal)
            : commissionOf(rate, full)
      }
      out.push({
        kind,
        record,
        checkout,
        payment,
        weight,
        value: Math.round(full * weight),
        discount: Math.round(amountOf(record.discount) * weight),
        quantity: pieces * weight,
        commission: Math.round(commission * weight),
        commissionPercent: rate,
        at,
      })
    }
    for (const item of of(ITEMS)) add('product', item, amountOf(item.quantity) || 1)
    for (const s of of(TANNING)) add('tanning', s, 1)
    for (const pass of of(PASSES)) add('pass', pass, 1)
  }
  return out
}

const ofSession = (rows: Entity[], sessionId: unknown) =>
  rows.filter((r) => text(r.cashierSessionId) === text(sessionId))

/** The payments booked to a cashier session. */
export function sessionPayments(store: Store, session: Entity): Entity[] {
  return ofSession(store.all(PAYMENTS), session.id)
}

export function sessionLines(store: Store, session: Entity): SoldLine[] {
  return soldLines(store, sessionPayments(store, session))
}

/** Groups rows by a key, keeping the order in which each key first came. */
function groupBy<T>(rows: T[], key: (row: T) => string): T[][] {
  const groups = new Map<string, T[]>()
  for (const row of rows) {
    const k = key(row)
    const group = groups.get(k)
    if (group) group.push(row)
    else groups.set(k, [row])
  }
  return [...groups.values()]
}

const sum = <T>(rows: T[], of: (row: T) => number) => rows.reduce((s, r) => s + of(r), 0)

function customerName(checkout: Entity): string {
  const user = (checkout.user ?? null) as Entity | null
  if (!user) return ''
  return [user.firstName, user.lastName].filter(Boolean).join(' ')
}

const productOf = (l: SoldLine) => (l.record.product ?? {}) as Entity
const deviceOf = (l: SoldLine) => (l.record.device ?? {}) as Entity
const passTypeOf = (l: SoldLine) => (l.record.passType ?? {}) as Entity

export type Grouping = 'grouped' | 'itemized'
export type SessionReport = 'commissions' | 'product-sales' | 'device-starts' | 'pass-sales'

/**
 * Product lines as rows, one a line or one a product: what they were sold for
 * goes under the given keys (the sales table names it its revenue, the
 * commission table its sales value), with the commission beside it.
 */
function productRows(
  rows: SoldLine[],
  itemized: boolean,
  keys: { line: string; product: string },
): Entity[] {
  if (itemized)
    return rows.map((l) => ({
      id: lineId(l),
      checkoutItemId: l.record.id,
      date: l.at,
      productName: text(productOf(l).name),
      quantity: l.quantity,
      [keys.line]: l.value,
      commissionTotal: l.commission,
    }))
  return groupBy(rows, (l) => text(productOf(l).id)).map((g) => ({
    id: text(productOf(g[0]!).id),
    productId: productOf(g[0]!).id,
    productName: text(productOf(g[0]!).name),
    quantity: sum(g, (l) => l.quantity),
    [keys.product]: sum(g, (l) => l.value),
    commissionTotal: sum(g, (l) => l.commission),
  }))
}

/** A line's row id: a line paid by two payments gives two rows. */
const lineId = (l: SoldLine) => `${text(l.record.id)}-${text(l.payment.id)}`

/** The rows of one of the close's report tables, as the cashier reviews them. */
export function reportRows(lines: SoldLine[], report: SessionReport, grouping: Grouping): Entity[] {
  const of = (kind: LineKind) => lines.filter((l) => l.kind === kind)
  const itemized = grouping === 'itemized'
  switch (report) {
    case 'product-sales':
      return productRows(of('product'), itemized, { line: 'subtotal', product: 'totalRevenue' })
    case 'commissions':
      return productRows(
        of('product').filter((l) => l.commission !== 0),
        itemized,
        { line: 'salesValue', product: 'salesValue' },
      )
    case 'device-starts': {
      const rows = of('tanning')
      if (itemized)
        return rows.map((l) => ({
          id: lineId(l),
          startedAt: l.at,
          deviceName: text(deviceOf(l).name ?? l.record.deviceName),
          customerName: customerName(l.checkout),
          seconds: amountOf(l.record.seconds),
          price: l.value,
        }))
      return groupBy(rows, (l) => text(deviceOf(l).id)).map((g) => ({
        id: text(deviceOf(g[0]!).id),
        deviceId: deviceOf(g[0]!).id,
        deviceName: text(deviceOf(g[0]!).name ?? g[0]!.record.deviceName),
        sessionCount: sum(g, (l) => l.quantity),
        totalSeconds: sum(g, (l) => amountOf(l.record.seconds) * Math.sign(l.weight)),
        revenue: sum(g, (l) => l.value),
      }))
    }
    case 'pass-sales': {
      const rows = of('pass')
      if (itemized)
        return rows.map((l) => ({
          id: lineId(l),
          date: l.at,
          passTypeName: text(passTypeOf(l).name),
          customerName: customerName(l.checkout),
          price: l.value,
        }))
      return groupBy(rows, (l) => text(passTypeOf(l).id ?? passTypeOf(l).name)).map((g) => ({
        id: text(passTypeOf(g[0]!).id ?? passTypeOf(g[0]!).name),
        passTypeId: passTypeOf(g[0]!).id ?? null,
        passTypeName: text(passTypeOf(g[0]!).name),
        count: sum(g, (l) => l.quantity),
        revenue: sum(g, (l) => l.value),
      }))
    }
  }
}

/** The commission a cashier session earned. */
export function sessionCommission(store: Store, session: Entity): number {
  return sum(
    sessionLines(store, session).filter((l) => l.kind === 'product'),
    (l) => l.commission,
  )
}

/** A session as its list and details read it, with the commission it earned and its close's difference. */
export function sessionRecord(store: Store, session: Entity): Entity {
  return {
    ...sessionView(store, session),
    commissionTotal: session.commissionTotal ?? sessionCommission(store, session),
    deficitTotal: session.deficitTotal ?? amountOf(session.endDifference),
  }
}

/**
 * The purchases a session sold, as its sales tab lists them: those its
 * payments took money for, each with the commission it earned.
 */
export function sessionCheckouts(store: Store, session: Entity): Entity[] {
  const lines = sessionLines(store, session)
  return groupBy(lines, (l) => text(l.checkout.id)).map((g) => ({
    ...g[0]!.checkout,
    commissionTotal: sum(
      g.filter((l) => l.kind === 'product'),
      (l) => l.commission,
    ),
  }))
}

/** The tanning sessions a session sold, as its tanning-bed starts tab lists them. */
export function sessionStarts(store: Store, session: Entity): Entity[] {
  return sessionLines(store, session)
    .filter((l) => l.kind === 'tanning')
    .map((l) => ({
      ...l.record,
      createdAt: l.at,
      user: l.checkout.user ?? null,
      price: l.value,
    }))
}

/**
 * The cash moved in and out of a session's registers, as its cash tab lists
 * them: money put in (also from a safe) as `cash_in`, everything taken out as
 * `cash_out` with a negative amount.
 */
export function sessionCashMoves(store: Store, session: Entity): Entity[] {
  const moves = ofSession(store.all(MOVEMENTS), session.id).map((m) => ({
    id: m.id,
    cashierSessionId: session.id,
    createdAt: m.createdAt,
    type: m.type === 'in' ? 'cash_in' : 'cash_out',
    amount: m.type === 'in' ? amountOf(m.amount) : -amountOf(m.amount),
    note: text(m.comment ?? m.note),
  }))
  const fromSafe = ofSession(store.all(SAFE_TRANSACTIONS), session.id)
    .filter((t) => amountOf(t.amount) < 0 && t.cashRegisterId)
    .map((t) => ({
      id: t.id,
      cashierSessionId: session.id,
      createdAt: t.createdAt,
      type: 'cash_in',
      amount: -amountOf(t.amount),
      note: text(t.note ?? t.comment),
    }))
  return [...moves, ...fromSafe]
}

/** The difference the session's close found, as its deficit list carries it. */
export function sessionDeficits(session: Entity): Entity[] {
  const difference = amountOf(session.endDifference)
  if (difference === 0) return []
  return [
    {
      id: `${text(session.id)}-close`,
      cashierSessionId: session.id,
      createdAt: session.endedAt,
      amount: difference,
    },
  ]
}

/** Whether a record's moment falls on a studio day of the period. */
export function inPeriod(at: unknown, from: string, to: string): boolean {
  const day = studioDay(at)
  return day !== '' && day >= from && day <= to
}

const SALE_TYPES: Record<LineKind, string> = {
  tanning: 'minute_sell',
  product: 'product_sell',
  pass: 'pass_sell',
}

/** The cashier who opened a session, as a transaction's author. */
function cashierOfSession(store: Store, sessionId: unknown): Entity | null {
  const session = store.find('cashier-sessions', text(sessionId))
  const by = (session?.startedBy ?? null) as Entity | null
  if (!by) return null
  const account = store.find('accounts', text(by.userId))
  return {
    id: by.userId as string,
    firstName: by.firstName ?? account?.firstName ?? null,
    lastName: by.lastName ?? account?.lastName ?? null,
  }
}

/**
 * The cash-flow transactions of this run: each paid payment as one sale per
 * kind of line (minutes, products, passes), checked at the fiscal register once
 * its receipt went through and at the terminal once the terminal paid it; and
 * each cash movement of a session.
 */
export function runTransactions(store: Store): Entity[] {
  const out: Entity[] = []
  const named = (collection: string, id: unknown) => {
    const found = store.find(collection, text(id))
    return found ? { id: found.id, name: found.name ?? '' } : null
  }
  const paid = store.all(PAYMENTS).filter((p) => isPaid(p) && p.cashierSessionId)
  const lines = soldLines(store, paid)
  for (const group of groupBy(lines, (l) => `${text(l.payment.id)} ${l.kind}`)) {
    const { payment, checkout, kind, at } = group[0]!
    const receipt = documentRef(checkout.id, 'receipt')
    out.push({
      id: `${text(payment.id)}-${kind}`,
      cashierSessionId: payment.cashierSessionId,
      createdAt: at,
      type: SALE_TYPES[kind],
      amount: sum(group, (l) => l.value),
      mode: payment.mode,
      cmValidated: store.all(DOCUMENTS).some((d) => d.ref === receipt && d.state === 'submitted'),
      posValidated: payment.mode === 'card' && Boolean(payment.terminalReportedAt),
      studio: named('studios', checkout.studioId),
      createdBy: cashierOfSession(store, payment.cashierSessionId),
      device: payment.mode === 'cash' ? named('devices', payment.cashRegisterId) : null,
      note: null,
      tax: 0,
    })
  }
  const TYPES: Record<string, string> = {
    in: 'cash_in',
    out: 'cash_out',
    payout: 'cash_out',
    safe_deposit: 'safe_deposit',
  }
  for (const m of store.all(MOVEMENTS)) {
    if (!m.cashierSessionId) continue
    out.push({
      id: m.id,
      cashierSessionId: m.cashierSessionId,
      createdAt: m.createdAt,
      type: TYPES[text(m.type)] ?? text(m.type),
      amount: amountOf(m.amount),
      mode: 'cash',
      studio: named('studios', m.studioId),
      createdBy: cashierOfSession(store, m.cashierSessionId),
      device: named('devices', m.cashRegisterId),
      note: text(m.comment) || null,
      tax: 0,
    })
  }
  return out
}

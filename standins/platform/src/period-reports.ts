// The back office's period reports over what was booked in this run: each
// takes the seeded answer (the studios' history) and adds the run's records
// of the period and studio asked: the lines of the purchases paid, the cash
// movements, the closes' differences and the commissions.
import type { Entity, Store } from './store.ts'
import { studioDay } from './studio-day.ts'
import { amountOf, CHECKOUTS, isPaid, MOVEMENTS, PAYMENTS, SESSIONS } from './money-records.ts'
import { inPeriod, soldLines, type SoldLine } from './session-reports.ts'

export interface Period {
  from: string
  to: string
  studio: string | undefined
}

export type Live = (store: Store, seeded: unknown, period: Period) => unknown

type Row = Record<string, unknown>

const text = (v: unknown) => (v === undefined || v === null ? '' : String(v))
const isRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v)
const listOf = (v: unknown) => (Array.isArray(v) ? (v as Entity[]) : [])
const studioName = (store: Store, id: unknown) => text(store.find('studios', text(id))?.name)
const ofStudio = (period: Period, studioId: unknown) =>
  period.studio === undefined || text(studioId) === period.studio

/** The payments paid in the period, at the studios asked. */
export function paymentsInPeriod(store: Store, period: Period): Entity[] {
  return store.all(PAYMENTS).filter((payment) => {
    if (!payment.paidAt || !isPaid(payment)) return false
    if (!inPeriod(payment.paidAt, period.from, period.to)) return false
    const checkout = store.find(CHECKOUTS, text(payment.checkoutId))
    return ofStudio(period, checkout?.studioId)
  })
}

const linesInPeriod = (store: Store, period: Period) =>
  soldLines(store, paymentsInPeriod(store, period))

const paidOf = (payment: Entity) => amountOf(payment.paidAmount ?? payment.amount)

/** The cashier who opened a session, by account id and name (family name first). */
export function cashierOf(store: Store, sessionId: unknown): { id: string; name: string } {
  const session = store.find(SESSIONS, text(sessionId))
  const by = (session?.startedBy ?? {}) as Row
  const account = store.find('accounts', text(by.userId))
  const first = by.firstName ?? account?.firstName
  const last = by.lastName ?? account?.lastName
  return { id: text(by.userId), name: [last, first].filter(Boolean).join(' ') }
}

/** The entry of a list with the given key values, made with `fresh` when there is none. */
function entryOf(
  rows: Entity[],
  key: Record<string, unknown>,
  fresh: Record<string, unknown>,
): Entity {
  let row = rows.find((r) => Object.entries(key).every(([k, v]) => text(r[k]) === text(v)))
  if (!row) {
    row = { ...key, ...fresh } as unknown as Entity
    rows.push(row)
  }
  return row
}

function addTo(row: Row, field: string, amount: number): void {
  row[field] = amountOf(row[field]) + amount
}

const dayOf = (l: SoldLine) => studioDay(l.at)

/** The pass a tanning line's minutes came from, with the seconds it gave. */
function passParts(store: Store, record: Entity): Array<{ passType: Entity; seconds: number }> {
  let usages: unknown = record.usages ?? record.parts ?? []
  if (typeof usages === 'string') {
    try {
      usages = JSON.parse(usages)
    } catch {
      usages = []
    }
  }
  return listOf(usages)
    .filter((u) => amountOf(u.seconds) > 0)
    .map((u) => {
      const pass = store.find('passes', text(u.passId))
      const type =
        (pass?.passType as Entity | undefined) ??
        store.find('pass-types', text(pass?.passTypeId)) ??
        ({ id: '', name: text(u.passTypeName) } as Entity)
      return { passType: type, seconds: amountOf(u.seconds) }
    })
}

export const PERIOD_REPORTS: Record<string, Live> = {
  'daily-overview/sales-chart': (store, seeded, period) => {
    const rows = listOf(seeded)
    for (const payment of paymentsInPeriod(store, period)) {
      const date = studioDay(payment.paidAt)
      const type = payment.mode === 'cash' ? 'cash' : 'card'
      for (const t of [type, 'total'])
        addTo(entryOf(rows, { date, type: t }, { value: 0 }), 'value', paidOf(payment))
    }
    return rows
  },

  'daily-overview/employee-performance-chart': (store, seeded, period) => {
    const rows = listOf(seeded)
    const seededDays = new Set(rows.map((r) => text(r.date)))
    const baskets = new Map<string, Set<string>>()
    for (const payment of paymentsInPeriod(store, period)) {
      const date = studioDay(payment.paidAt)
      addTo(entryOf(rows, { date, metric: 'revenue' }, { value: 0 }), 'value', paidOf(payment))
      const day = baskets.get(date) ?? new Set<string>()
      day.add(text(payment.checkoutId))
      baskets.set(date, day)
    }
    for (const l of linesInPeriod(store, period).filter((l) => l.kind === 'tanning'))
      addTo(entryOf(rows, { date: dayOf(l), metric: 'entries' }, { value: 0 }), 'value', l.quantity)
    // A day of the history keeps the back end's average; a day of this run gets its own.
    for (const [date, checkouts] of baskets) {
      if (seededDays.has(date)) continue
      const revenue = amountOf(rows.find((r) => r.date === date && r.metric === 'revenue')?.value)
      entryOf(rows, { date, metric: 'averageBasketValue' }, { value: 0 }).value = Math.round(
        revenue / checkouts.size,
      )
    }
    return rows
  },

  'daily-overview/product-and-tanning-sales': (store, seeded, period) => {
    const rows = listOf(seeded)
    const fresh = { productValue: 0, productCount: 0, tanningValue: 0, tanningCount: 0 }
    for (const l of linesInPeriod(store, period)) {
      if (l.kind === 'pass') continue
      const row = entryOf(rows, { date: dayOf(l) }, fresh)
      const kind = l.kind === 'product' ? 'product' : 'tanning'
      addTo(row, `${kind}Value`, l.value)
      addTo(row, `${kind}Count`, l.quantity)
    }
    return rows
  },

  'daily-overview/tanning-sales': (store, seeded, period) => {
    const report = isRecord(seeded) ? seeded : {}
    const direct = { count: 0, value: 0, ...(report.direct as object) } as Row
    const passBased = { count: 0, value: 0, ...(report.passBased as object) } as Row
    const byPassType = listOf(passBased.byPassType)
    const total = { count: 0, value: 0, ...(report.total as object) } as Row
    for (const l of linesInPeriod(store, period).filter((l) => l.kind === 'tanning')) {
      const parts = passParts(store, l.record)
      const target = parts.length ? passBased : direct
      addTo(target, 'count', l.quantity)
      addTo(target, 'value', l.value)
      addTo(total, 'count', l.quantity)
      addTo(total, 'value', l.value)
      const perMinute = amountOf(
        store.find('devices', text((l.record.device as Entity)?.id))?.minutePrice,
      )
      for (const part of parts) {
        const row = entryOf(
          byPassType,
          { passTypeId: part.passType.id },
          {
            passTypeName: text(part.passType.name),
            sessionCount: 0,
            coveredValue: 0,
            usedSeconds: 0,
          },
        )
        addTo(row, 'sessionCount', Math.sign(l.weight))
        addTo(
          row,
          'coveredValue',
          Math.round((part.seconds / 60) * perMinute * Math.sign(l.weight)),
        )
        addTo(row, 'usedSeconds', part.seconds * Math.sign(l.weight))
      }
    }
    return { ...report, direct, passBased: { ...passBased, byPassType }, total }
  },

  'daily-overview/product-sales': (store, seeded, period) => {
    const report = isRecord(seeded) ? seeded : {}
    const items = listOf(report.items)
    const total = { quantity: 0, value: 0, ...(report.total as object) } as Row
    for (const l of linesInPeriod(store, period).filter((l) => l.kind === 'product')) {
      const product = (l.record.product ?? {}) as Row
      const row = entryOf(
        items,
        { productId: product.id },
        { productName: text(product.name), quantity: 0, value: 0 },
      )
      addTo(row, 'quantity', l.quantity)
      addTo(row, 'value', l.value)
      addTo(total, 'quantity', l.quantity)
      addTo(total, 'value', l.value)
    }
    return { ...report, items, total }
  },

  'daily-overview/discounts': (store, seeded, period) => {
    const report: Row = { productDiscount: 0, tanningDiscount: 0, totalDiscount: 0 }
    if (isRecord(seeded)) Object.assign(report, seeded)
    for (const l of linesInPeriod(store, period)) {
      addTo(report, l.kind === 'product' ? 'productDiscount' : 'tanningDiscount', l.discount)
      addTo(report, 'totalDiscount', l.discount)
    }
    return report
  },

  'daily-overview/device-session-chart': (store, seeded, period) => {
    const rows = listOf(seeded)
    for (const l of linesInPeriod(store, period).filter((l) => l.kind === 'tanning')) {
      const device = (l.record.device ?? {}) as Row
      const place =
        device.placeNumber ?? store.find('devices', text(device.id))?.placeNumber ?? device.name
      addTo(entryOf(rows, { placeNumber: place }, { value: 0 }), 'value', l.quantity)
    }
    return rows
  },

  'daily-overview/daily-session-chart': (store, seeded, period) => {
    const rows = listOf(seeded)
    for (const l of linesInPeriod(store, period).filter((l) => l.kind === 'tanning'))
      addTo(entryOf(rows, { date: dayOf(l) }, { value: 0 }), 'value', l.quantity)
    return rows
  },

  // What a forced close found beyond or short of the records.
  'business-summary/cash-discrepancies': (store, seeded, period) => {
    const report = isRecord(seeded) ? seeded : {}
    const items = listOf(report.items)
    const byStudio = listOf(report.byStudio)
    const total = { missing: 0, surplus: 0, total: 0, ...(report.total as object) } as Row
    for (const s of store.all(SESSIONS)) {
      const difference = amountOf(s.endDifference)
      if (difference === 0 || !s.endedAt || !ofStudio(period, s.studioId)) continue
      if (!inPeriod(s.endedAt, period.from, period.to)) continue
      const name = studioName(store, s.studioId)
      const missing = Math.max(0, -difference)
      const surplus = Math.max(0, difference)
      items.push({
        date: s.endedAt,
        studioId: s.studioId,
        studioName: name,
        employeeName: cashierOf(store, s.id).name,
        missing,
        surplus,
        total: difference,
      } as unknown as Entity)
      addTo(entryOf(byStudio, { studioName: name }, { total: 0 }), 'total', difference)
      addTo(total, 'missing', missing)
      addTo(total, 'surplus', surplus)
      addTo(total, 'total', difference)
    }
    return { ...report, items, byStudio, total }
  },

  'business-summary/cash-movements': (store, seeded, period) => {
    const report = isRecord(seeded) ? seeded : {}
    const items = listOf(report.items)
    const byStudio = listOf(report.byStudio)
    const total = { cashIn: 0, cashOut: 0, ...(report.total as object) } as Row
    for (const m of movementsInPeriod(store, period)) {
      const name = studioName(store, m.studioId)
      const into = m.type === 'in'
      items.push({
        date: m.createdAt,
        studioId: m.studioId,
        studioName: name,
        employeeName: cashierOf(store, m.cashierSessionId).name,
        type: into ? 'cash_in' : m.type === 'safe_deposit' ? 'safe_deposit' : 'cash_out',
        description: text(m.comment),
        value: amountOf(m.amount),
      } as unknown as Entity)
      const row = entryOf(byStudio, { studioName: name }, { cashIn: 0, cashOut: 0 })
      addTo(row, into ? 'cashIn' : 'cashOut', amountOf(m.amount))
      addTo(total, into ? 'cashIn' : 'cashOut', amountOf(m.amount))
    }
    return { ...report, items, byStudio, total }
  },

  // Only the cash that left the tills: taken out, paid out, put into the safe.
  'cash-movements': (store, seeded, period) => {
    const report = isRecord(seeded) ? seeded : {}
    const items = listOf(report.items)
    const byStudio = listOf(report.byStudio)
    let total = amountOf(report.total)
    for (const m of movementsInPeriod(store, period)) {
      if (m.type === 'in') continue
      const name = studioName(store, m.studioId)
      const employee = cashierOf(store, m.cashierSessionId).name
      items.push({
        date: m.createdAt,
        studioId: m.studioId,
        studioName: name,
        ...(employee ? { employeeName: employee } : {}),
        type: m.type,
        amount: amountOf(m.amount),
        ...(m.comment ? { comment: m.comment } : {}),
      } as unknown as Entity)
      addTo(entryOf(byStudio, { studioName: name }, { total: 0 }), 'total', amountOf(m.amount))
      total += amountOf(m.amount)
    }
    return { ...report, items, byStudio, total }
  },

  'commission-summary': (store, seeded, period) => {
    const report = isRecord(seeded) ? seeded : {}
    const items = listOf(report.items)
    const byEmployee = listOf(report.byEmployee)
    let total = amountOf(report.total)
    for (const l of linesInPeriod(store, period)) {
      if (l.kind !== 'product' || l.commission === 0) continue
      const cashier = cashierOf(store, l.payment.cashierSessionId)
      const product = (l.record.product ?? {}) as Row
      const row = entryOf(
        items,
        { employeeId: cashier.id, productId: product.id },
        {
          employeeName: cashier.name,
          productName: text(product.name),
          salesCount: 0,
          commissionPercentage: l.commissionPercent,
          commissionTotal: 0,
        },
      )
      addTo(row, 'salesCount', l.quantity)
      addTo(row, 'commissionTotal', l.commission)
      const person = entryOf(byEmployee, { employeeName: cashier.name }, { totalCommission: 0 })
      addTo(person, 'totalCommission', l.commission)
      total += l.commission
    }
    return { ...report, items, byEmployee, total }
  },
}

function movementsInPeriod(store: Store, period: Period): Entity[] {
  return store
    .all(MOVEMENTS)
    .filter((m) => ofStudio(period, m.studioId) && inPeriod(m.createdAt, period.from, period.to))
    .sort((a, b) => text(a.createdAt).localeCompare(text(b.createdAt)))
}

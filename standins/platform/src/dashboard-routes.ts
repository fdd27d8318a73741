// The back office's report endpoints under /dashboard/. Each answers what the
// seed's `dashboard` entry holds under its path (the part after /dashboard/),
// else the report's empty value; tests script other answers through the
// control API. The period and studio are checked as the platform checks them.
// The seeded figures are the studios' history; the money reports add what was
// booked in this run (the purchases' payments and lines, the sessions' records
// and cash movements), so a sale at the front desk shows in the back office.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity, type Store } from './store.ts'
import { studioDay } from './cash-routes.ts'
import {
  amountOf,
  CHECKOUTS,
  expectedBalance,
  isPaid,
  PAYMENTS,
  registersOf,
  SESSIONS,
  sessionSummary,
  sessionView,
} from './money-records.ts'
import { PERIOD_REPORTS, type Live, type Period } from './period-reports.ts'

/** Which query keys a report takes: the period and studio, the period only, or nothing. */
type Filters = 'period-and-studio' | 'period' | 'none'

interface Report {
  empty: unknown
  filters?: Filters
}

const zeros = (...fields: string[]) => Object.fromEntries(fields.map((f) => [f, 0]))

const DAILY_OVERVIEW: Record<string, Report> = {
  'sales-summary': {
    empty: zeros('total', 'cash', 'card', 'productSales', 'tanningRevenue', 'other'),
  },
  'sales-chart': { empty: [] },
  'employee-performance-chart': { empty: [] },
  'product-and-tanning-sales': { empty: [] },
  'tanning-sales': {
    empty: {
      direct: zeros('count', 'value'),
      passBased: { ...zeros('count', 'value'), byPassType: [] },
      total: zeros('count', 'value'),
    },
  },
  'product-sales': { empty: { items: [], total: zeros('quantity', 'value') } },
  discounts: { empty: zeros('productDiscount', 'tanningDiscount', 'totalDiscount') },
  'device-session-chart': { empty: [] },
  'daily-session-chart': { empty: [] },
}

const BUSINESS_SUMMARY: Record<string, Report> = {
  revenue: { empty: { items: [], total: 0 } },
  'cash-register-balances': { empty: { items: [], total: 0 } },
  'cash-discrepancies': {
    empty: { items: [], byStudio: [], total: zeros('missing', 'surplus', 'total') },
  },
  'cash-movements': { empty: { items: [], byStudio: [], total: zeros('cashIn', 'cashOut') } },
  'device-usage-by-studio': {
    empty: {
      items: [],
      total: zeros(
        'tanningMinutes',
        'tanningOccasions',
        'productSales',
        'serviceSales',
        'totalRevenue',
      ),
    },
  },
  'device-usage-by-employee': {
    empty: {
      items: [],
      total: zeros(
        'tanningMinutes',
        'tanningOccasions',
        'productSales',
        'tanningSales',
        'totalRevenue',
      ),
    },
  },
  'inventory-discrepancies': {
    empty: { items: [], total: zeros('missingProductCount', 'missingValue') },
  },
  'terminal-transactions': {
    empty: {
      items: [],
      ...zeros('terminalCount', 'transactionCount', 'paidAmount', 'originalAmount', 'commission'),
    },
  },
  'terminal-transactions-by-subcompany': {
    empty: {
      items: [],
      total: zeros('transactionCount', 'paidAmount', 'originalAmount', 'commission'),
    },
  },
}

const PROCUREMENT_SUMMARY: Record<string, Report> = {
  'by-studio': { empty: { items: [], total: zeros('quantity', 'value') } },
  'by-day': { empty: { items: [], total: zeros('quantity', 'value') } },
}

/** Every report by its path under /dashboard/. */
export const DASHBOARD_REPORTS: Record<string, Report> = {
  ...prefixed('daily-overview', DAILY_OVERVIEW),
  ...prefixed('business-summary', BUSINESS_SUMMARY),
  ...prefixed('procurement-summary', PROCUREMENT_SUMMARY),
  'discounted-sales': {
    empty: { items: [], byStudio: [], total: zeros('count', 'discountValue') },
  },
  'commission-summary': { empty: { items: [], byEmployee: [], total: 0 } },
  'cash-movements': { empty: { items: [], byStudio: [], total: 0 } },
  'email-stats': {
    empty: { items: [], total: zeros('count', 'processed', 'queued', 'failed') },
    filters: 'period',
  },
  'cashier-sessions': { empty: [] },
  // The revenue history is the company's whole history, asked for without filters.
  chart: { empty: [], filters: 'none' },
}

function prefixed(prefix: string, reports: Record<string, Report>): Record<string, Report> {
  return Object.fromEntries(Object.entries(reports).map(([name, r]) => [`${prefix}/${name}`, r]))
}

const DATE = /^\d{4}-\d{2}-\d{2}$/

function isCalendarDate(text: string): boolean {
  if (!DATE.test(text)) return false
  const date = new Date(`${text}T00:00:00Z`)
  return !Number.isNaN(date.getTime()) && date.toISOString().startsWith(text)
}

function checkQuery(ctx: RouteContext, filters: Filters): void {
  const allowed =
    filters === 'none' ? [] : filters === 'period' ? ['from', 'to'] : ['from', 'to', 'studio']
  const problems: string[] = []
  for (const key of Object.keys(ctx.query)) {
    if (!allowed.includes(key)) problems.push(`${key} is not a parameter of this report`)
  }
  if (filters !== 'none') {
    for (const key of ['from', 'to']) {
      const value = ctx.query[key]
      if (typeof value !== 'string' || !isCalendarDate(value))
        problems.push(`${key} must be a date as YYYY-MM-DD`)
    }
  }
  if ('studio' in ctx.query && problems.length === 0) {
    const studio = ctx.query.studio
    if (typeof studio !== 'string' || !ctx.store.find('studios', studio))
      problems.push('studio does not name a studio')
  }
  if (problems.length) throw new HttpError(400, errorBody(400, problems))
}

const studioName = (store: Store, id: unknown) =>
  String(store.find('studios', String(id))?.name ?? '')

/** The payments paid in this run within the period, each with its purchase's studio. */
function paidInPeriod(store: Store, period: Period): Array<{ payment: Entity; studioId: string }> {
  const out: Array<{ payment: Entity; studioId: string }> = []
  for (const payment of store.all(PAYMENTS)) {
    if (!payment.paidAt || !isPaid(payment)) continue
    const day = studioDay(payment.paidAt)
    if (day < period.from || day > period.to) continue
    const checkout = store.find(CHECKOUTS, String(payment.checkoutId))
    const studioId = String(checkout?.studioId ?? '')
    if (period.studio !== undefined && studioId !== period.studio) continue
    out.push({ payment, studioId })
  }
  return out
}

const paidOf = (payment: Entity) => amountOf(payment.paidAmount ?? payment.amount)

/** A session opened through the front desk's count in this run (the seed's have no count). */
const openedInThisRun = (s: Entity) => Array.isArray(s.balances)

const isRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v)

/** A studio row of a `{items, total}` report, made when the seed has none for the studio. */
function rowOf(
  items: Entity[],
  store: Store,
  studioId: string,
  fresh: Record<string, unknown>,
): Entity {
  let row = items.find((r) => String(r.studioId) === studioId)
  if (!row) {
    row = { studioId, studioName: studioName(store, studioId), ...fresh } as unknown as Entity
    items.push(row)
  }
  return row
}

const LIVE: Record<string, Live> = {
  ...PERIOD_REPORTS,
  'business-summary/revenue': (store, seeded, period) => {
    const report = isRecord(seeded) ? seeded : { items: [], total: 0 }
    const items = (Array.isArray(report.items) ? report.items : []) as Entity[]
    let total = amountOf(report.total)
    for (const { payment, studioId } of paidInPeriod(store, period)) {
      const row = rowOf(items, store, studioId, { value: 0 })
      row.value = amountOf(row.value) + paidOf(payment)
      total += paidOf(payment)
    }
    return { ...report, items, total }
  },
  'daily-overview/sales-summary': (store, seeded, period) => {
    const report = { ...(isRecord(seeded) ? seeded : {}) } as Record<string, number>
    for (const key of ['total', 'cash', 'card', 'productSales', 'tanningRevenue', 'other'])
      report[key] = amountOf(report[key])
    for (const { payment } of paidInPeriod(store, period)) {
      const paid = paidOf(payment)
      report.total! += paid
      if (payment.mode === 'cash') report.cash! += paid
      else report.card! += paid
      const of = (collection: string) =>
        store.all(collection).filter((r) => String(r.checkoutId) === String(payment.checkoutId))
      const products = of('checkout-items').reduce((sum, r) => sum + amountOf(r.price), 0)
      const tanning = of('checkout-sessions').reduce((sum, r) => sum + amountOf(r.price), 0)
      report.productSales! += products
      report.tanningRevenue! += tanning
      report.other! += Math.max(0, paid - products - tanning)
    }
    return report
  },
  // The registers of a studio with a session of this run hold what the records say.
  'business-summary/cash-register-balances': (store, seeded, period) => {
    const report = isRecord(seeded) ? structuredClone(seeded) : { items: [], total: 0 }
    const items = (Array.isArray(report.items) ? report.items : []) as Entity[]
    const live = store
      .all(SESSIONS)
      .filter(openedInThisRun)
      .filter((s) => period.studio === undefined || String(s.studioId) === period.studio)
      .sort((a, b) => String(b.startedAt).localeCompare(String(a.startedAt)))
    const seen = new Set<string>()
    for (const session of live) {
      const studioId = String(session.studioId)
      if (seen.has(studioId)) continue
      seen.add(studioId)
      const row = rowOf(items, store, studioId, { balance: 0, registers: [] })
      const registers = registersOf(store, studioId).map((r) => ({
        deviceId: r.id,
        deviceName: r.name,
        balance: session.endedAt
          ? amountOf(
              ((session.endBalances ?? []) as Entity[]).find(
                (b) => String(b.cashRegisterId) === String(r.id),
              )?.balance,
            )
          : expectedBalance(store, session, String(r.id)),
      }))
      row.registers = registers
      row.balance = registers.reduce((sum, r) => sum + r.balance, 0)
    }
    report.total = items.reduce((sum, r) => sum + amountOf(r.balance), 0)
    return { ...report, items }
  },
  // The sessions of this run, one row each, beside the seeded ones.
  'cashier-sessions': (store, seeded, period) => {
    const rows = (Array.isArray(seeded) ? seeded : []) as Entity[]
    const live = store
      .all(SESSIONS)
      .filter(openedInThisRun)
      .filter((s) => period.studio === undefined || String(s.studioId) === period.studio)
      .filter((s) => {
        const day = studioDay(s.startedAt)
        return day >= period.from && day <= period.to
      })
    for (const s of live) {
      const view = sessionView(store, s)
      const summary = sessionSummary(store, s)
      const user = ((view.startedBy as Entity).user ?? {}) as Entity
      const cash = registersOf(store, String(s.studioId)).map((r) => ({
        id: r.id,
        name: r.name,
        type: r.type,
        cash: expectedBalance(store, s, String(r.id)),
      }))
      rows.unshift({
        id: s.id,
        studioId: s.studioId,
        studio: studioName(store, s.studioId),
        isOpen: !s.endedAt,
        openedAt: s.startedAt,
        endedAt: s.endedAt ?? '',
        employeeName: [user.lastName, user.firstName].filter(Boolean).join(' '),
        transactions: summary.cashIncome + summary.cardIncome,
        deficitTotal: amountOf(s.endDifference),
        endBalanceDiff: s.endedAt ? amountOf(s.endDifference) : null,
        cashInTotal: summary.cashIn,
        cashOutTotal: summary.cashOut,
        cashRegisters: cash,
      })
    }
    return rows
  },
}

export function registerDashboardRoutes(p: Platform): void {
  for (const [path, report] of Object.entries(DASHBOARD_REPORTS)) {
    p.route('GET', `/dashboard/${path}`, (ctx) => {
      checkQuery(ctx, report.filters ?? 'period-and-studio')
      const seeded = ctx.store.singleton<Record<string, unknown>>('dashboard')?.[path]
      const body = structuredClone(seeded ?? report.empty)
      const live = LIVE[path]
      if (!live) return { body }
      const studio = typeof ctx.query.studio === 'string' ? ctx.query.studio : undefined
      const period = { from: String(ctx.query.from), to: String(ctx.query.to), studio }
      return { body: live(ctx.store, body, period) }
    })
  }
}

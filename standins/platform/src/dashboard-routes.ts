// The back office's report endpoints under /dashboard/. Each answers what the
// seed's `dashboard` entry holds under its path (the part after /dashboard/),
// else the report's empty value; tests script other answers through the
// control API. The period and studio are checked as the platform checks them.
// The seeded figures are the studios' history; the money reports add what was
// booked in this run (the purchases' payments and lines, the sessions' records
// and cash movements), so a sale at the front desk shows in the back office.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity, type Store } from './store.ts'
import { bad } from './request-checks.ts'
import { studioDay } from './cash-routes.ts'
import {
  amountOf,
  cashOf,
  CHECKOUTS,
  expectedBalance,
  isPaid,
  PAYMENTS,
  registerHolds,
  registersOf,
  SESSIONS,
  sessionSummary,
  sessionView,
} from './money-records.ts'
import { PERIOD_REPORTS, type Live, type Period } from './period-reports.ts'
import { scopeToStudio } from './studio-scope.ts'

/** Which query keys a report takes: the period and studio, the period only, or nothing. */
type Filters = 'period-and-studio' | 'period' | 'none'

interface Report {
  empty: unknown
  filters?: Filters
  /** What stands now rather than what happened in the period: the seeded state always holds. */
  snapshot?: boolean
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
  'cash-register-balances': { empty: { items: [], total: 0 }, snapshot: true },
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
    if (!allowed.includes(key)) problems.push(`A(z) ${key} nem paramétere ennek a riportnak.`)
  }
  if (filters !== 'none') {
    for (const key of ['from', 'to']) {
      const value = ctx.query[key]
      if (typeof value !== 'string' || !isCalendarDate(value))
        problems.push(`A(z) ${key} dátum kell legyen (ÉÉÉÉ-HH-NN).`)
    }
  }
  if ('studio' in ctx.query && problems.length === 0) {
    const studio = ctx.query.studio
    if (typeof studio !== 'string' || !ctx.store.find('studios', studio))
      problems.push('A studio nem egy stúdió azonosítója.')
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

/** What a payment brought in: in cash what the till took (a tip is the cashier's), else its sum. */
const paidOf = (payment: Entity) =>
  payment.mode === 'cash' ? cashOf(payment) : amountOf(payment.paidAmount ?? payment.amount)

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
  // Every studio's registers hold what the records say, the figure the front desk shows.
  'business-summary/cash-register-balances': (store, seeded, period) => {
    const report = isRecord(seeded) ? structuredClone(seeded) : { items: [], total: 0 }
    const items = (Array.isArray(report.items) ? report.items : []) as Entity[]
    const studios = new Set(
      store
        .all('devices')
        .filter((d) => d.type === 'cash_register')
        .map((d) => String(d.studioId ?? '')),
    )
    for (const studioId of studios) {
      if (studioId === '' || (period.studio !== undefined && studioId !== period.studio)) continue
      const row = rowOf(items, store, studioId, { balance: 0, registers: [] })
      const registers = registersOf(store, studioId).map((r) => ({
        deviceId: r.id,
        deviceName: r.name,
        balance: registerHolds(store, studioId, String(r.id)),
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
  // A test of the report screens may have the seeded history reach through today.
  let historyToday = false
  p.onReset(() => (historyToday = false))
  p.controlRoute('POST', 'dashboard', (body) => {
    if (typeof body.historyIncludesToday !== 'boolean')
      throw bad('A historyIncludesToday értéke true vagy false lehet.')
    historyToday = body.historyIncludesToday
    return { status: 204 }
  })
  for (const [path, report] of Object.entries(DASHBOARD_REPORTS)) {
    p.route('GET', `/dashboard/${path}`, (ctx) => {
      const filters = report.filters ?? 'period-and-studio'
      checkQuery(ctx, filters)
      // The seeded figures are the studios' history, the days before the stand-in's today:
      // a period from today on holds only what this run booked.
      const today = studioDay(new Date(p.now() * 1000).toISOString())
      const history =
        historyToday ||
        report.snapshot === true ||
        filters === 'none' ||
        String(ctx.query.from) < today
      const seeded = history
        ? ctx.store.singleton<Record<string, unknown>>('dashboard')?.[path]
        : undefined
      const studio = typeof ctx.query.studio === 'string' ? ctx.query.studio : undefined
      // Asked for one studio, the history is that studio's alone.
      const body =
        seeded !== undefined && studio !== undefined
          ? scopeToStudio(structuredClone(seeded), report.empty, {
              id: studio,
              name: studioName(ctx.store, studio),
            })
          : structuredClone(seeded ?? report.empty)
      const live = LIVE[path]
      if (!live) return { body }
      const period = { from: String(ctx.query.from), to: String(ctx.query.to), studio }
      return { body: live(ctx.store, body, period) }
    })
  }
}

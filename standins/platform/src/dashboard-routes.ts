// The back office's report endpoints under /dashboard/. Each answers what the
// seed's `dashboard` entry holds under its path (the part after /dashboard/),
// else the report's empty value; tests script other answers through the
// control API. The period and studio are checked as the platform checks them,
// but the stand-in does not compute reports from its records.
import type { Platform, RouteContext } from './server.ts'
import { errorBody, HttpError } from './store.ts'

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

export function registerDashboardRoutes(p: Platform): void {
  for (const [path, report] of Object.entries(DASHBOARD_REPORTS)) {
    p.route('GET', `/dashboard/${path}`, (ctx) => {
      checkQuery(ctx, report.filters ?? 'period-and-studio')
      const seeded = ctx.store.singleton<Record<string, unknown>>('dashboard')?.[path]
      return { body: structuredClone(seeded ?? report.empty) }
    })
  }
}

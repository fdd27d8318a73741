// The back end's shift reports (commissions, product sales, bed starts, pass
// sales) come as rows of no fixed shape. These pure functions turn such rows
// into a table a cashier can read: which keys become columns, their headings,
// and how each cell is written. The commission table of a session's details
// shares the rules and differs only in its headings and count keys.
import { t as translate } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'

export type ReportRow = Record<string, unknown>

const K = 'auto.views.backoffice.cashiersession.closecashiersessionview.'
const SHARED = {
  amount: 'auto.views.backoffice.cashiersession.cashinoutview.373',
  name: 'auto.fitnessapp.27',
  customer: 'auto.lib.userhelper.232',
  device: 'auto.components.checkout.sidebar.userstate.85',
  duration: 'auto.components.checkout.sidebar.userstate.87',
  pass: 'auto.components.checkout.sidebar.passstate.80',
  status: 'auto.fitnessapp.29',
} as const

/** A heading: a catalogue key, or a fixed text the catalogues do not carry. */
type Label = { key: string } | { text: string }
const key = (k: string): Label => ({ key: k })
const own = (n: number): Label => key(`${K}${n}`)
const fixed = (text: string): Label => ({ text })

function labelText(label: Label): string {
  return 'key' in label ? translate(label.key) : label.text
}

function labelsOf(rows: Array<[string[], Label]>): Map<string, Label> {
  const out = new Map<string, Label>()
  for (const [keys, label] of rows) for (const k of keys) out.set(k, label)
  return out
}

const HIDDEN = new Set(
  [
    'id',
    '_id',
    'uuid',
    'createdAt',
    'updatedAt',
    'deletedAt',
    'cashierSessionId',
    'checkoutId',
    'checkoutItemId',
    'companyId',
    'deviceId',
    'employeeId',
    'passId',
    'passTypeId',
    'productId',
    'productCategoryId',
    'studioId',
    'userId',
  ].map((k) => k.toLowerCase()),
)
const HIDDEN_PARTS = ['uuid', 'percentage', 'status', 'place']
const MONEY_WORDS = [
  'amount',
  'balance',
  'cash',
  'card',
  'commission',
  'discount',
  'gross',
  'net',
  'price',
  'revenue',
  'subtotal',
  'tax',
  'total',
  'value',
]
const NOT_MONEY = new Set(['quantity', 'count', 'totalquantity', 'occasioncount', 'seconds'])
const DURATION_WORDS = ['duration', 'minutes', 'seconds']
const DATE_IN_TEXT = /\d{4}-\d{2}-\d{2}/
const COMMISSION_VALUE_KEYS = [
  'commissionTotal',
  'totalCommission',
  'commissionAmount',
  'commission',
  'amount',
  'total',
]
/** The key whose value is a percentage although its name holds a money word. */
const PERCENT_KEY = 'commissionpercent'

/** The rules that differ between the closing review and the session's commission tab. */
export interface ReportTableRules {
  fields: Map<string, Label>
  words: Map<string, Label>
  /** Lower-case keys whose numbers are pieces, written with " db". */
  countKeys: Set<string>
}

export const CLOSING_REPORT_RULES: ReportTableRules = {
  fields: labelsOf([
    [['amount', 'totalAmount'], key(SHARED.amount)],
    [['averagePrice'], own(445)],
    [['averageRevenue'], own(446)],
    [['averageRevenuePerOccasion'], own(447)],
    [['baseAmount'], own(448)],
    [['cashier', 'cashierName'], own(449)],
    [['card'], own(450)],
    [['cardAmount', 'cardTotal'], own(451)],
    [['cash'], own(452)],
    [['cashAmount', 'cashTotal'], own(453)],
    [['category', 'categoryName'], own(454)],
    [['commission', 'commissionAmount'], own(411)],
    [['commissionTotal', 'totalCommission'], own(455)],
    [['commissionPercent'], own(456)],
    [['count'], own(457)],
    [['customer', 'customerName'], key(SHARED.customer)],
    [['date'], own(458)],
    [['device', 'deviceName'], key(SHARED.device)],
    [['discount'], own(459)],
    [['discountAmount'], own(460)],
    [['discountTotal', 'totalDiscount'], own(461)],
    [['employee', 'employeeName'], own(462)],
    [['grossAmount'], own(463)],
    [['grossTotal'], own(464)],
    [['name'], key(SHARED.name)],
    [['netAmount'], own(465)],
    [['netTotal'], own(466)],
    [['occasionCount'], own(467)],
    [['duration', 'durationSeconds'], key(SHARED.duration)],
    [['tanningSeconds'], own(468)],
    [['totalSeconds'], own(469)],
    [['pass', 'passName'], key(SHARED.pass)],
    [['passType', 'passTypeName'], own(470)],
    [['paymentMethod'], own(471)],
    [['price'], own(472)],
    [['product', 'productName'], own(473)],
    [['quantity'], own(474)],
    [['revenue'], own(475)],
    [['sales'], own(476)],
    [['session'], own(477)],
    [['sessionCount'], own(478)],
    [['seconds'], own(479)],
    [['minutes'], fixed('Perc')],
    [['startedAt'], own(480)],
    [['subtotal'], own(481)],
    [['sum', 'total'], own(482)],
    [['tax'], own(483)],
    [['taxAmount'], own(484)],
    [['taxTotal'], own(485)],
    [['totalPrice'], own(486)],
    [['totalQuantity'], own(487)],
    [['totalRevenue'], own(488)],
    [['totalSales'], own(489)],
    [['type'], own(490)],
    [['unitPrice'], own(491)],
    [['value'], own(492)],
  ]),
  words: labelsOf([
    [['average'], own(493)],
    [['base'], fixed('Alap')],
    [['card'], own(450)],
    [['cash'], own(452)],
    [['commission'], own(411)],
    [['count'], own(457)],
    [['created'], own(494)],
    [['date'], own(458)],
    [['description'], own(495)],
    [['discount'], own(459)],
    [['employee'], own(462)],
    [['gross'], own(496)],
    [['item'], own(497)],
    [['name'], key(SHARED.name)],
    [['net'], own(498)],
    [['number'], own(499)],
    [['occasion'], fixed('Alkalom')],
    [['pass'], key(SHARED.pass)],
    [['payment'], own(500)],
    [['percent'], own(501)],
    [['price'], own(472)],
    [['product'], own(473)],
    [['quantity'], own(474)],
    [['revenue'], own(475)],
    [['sales'], own(476)],
    [['session'], own(477)],
    [['seconds'], own(479)],
    [['minutes'], fixed('Perc')],
    [['status'], key(SHARED.status)],
    [['subtotal'], own(481)],
    [['tax'], own(483)],
    [['title'], own(502)],
    [['total'], own(482)],
    [['type'], own(490)],
    [['unit'], own(503)],
    [['value'], own(492)],
  ]),
  countKeys: new Set(['count', 'quantity', 'totalquantity', 'occasioncount']),
}

const LIST_K = 'auto.views.backoffice.cashiersession.details.cashiersessioncommissionlist.'

export const COMMISSION_LIST_RULES: ReportTableRules = {
  fields: labelsOf([
    [['commissionTotal'], own(455)],
    [['commissionPercent'], own(456)],
    [['productName'], own(473)],
    [['quantity'], own(474)],
    [['salesValue'], key(`${LIST_K}511`)],
    [['amount'], key(SHARED.amount)],
    [['total'], own(482)],
    [['name'], key(SHARED.name)],
    [['date'], own(458)],
    [['price'], own(472)],
    [['revenue'], own(475)],
    [['count'], own(457)],
  ]),
  words: labelsOf([
    [['commission'], own(411)],
    [['product'], own(473)],
    [['sales'], own(476)],
    [['total'], own(482)],
    [['value'], own(492)],
    [['quantity'], own(474)],
    [['name'], key(SHARED.name)],
  ]),
  countKeys: new Set(['count', 'quantity', 'totalquantity']),
}

/** The rows of an answer: a list, or the list under `items` or `data`; anything else has none. */
export function toRows(answer: unknown): ReportRow[] {
  if (Array.isArray(answer)) return answer as ReportRow[]
  if (answer && typeof answer === 'object') {
    const { items, data } = answer as { items?: unknown; data?: unknown }
    if (Array.isArray(items)) return items as ReportRow[]
    if (Array.isArray(data)) return data as ReportRow[]
  }
  return []
}

export function isHiddenColumn(column: string): boolean {
  const lower = column.toLowerCase()
  return (
    HIDDEN.has(lower) || lower.endsWith('id') || HIDDEN_PARTS.some((part) => lower.includes(part))
  )
}

/** Up to eight shown keys, in the order first met in the first ten rows. */
export function visibleColumns(rows: readonly ReportRow[]): string[] {
  const out: string[] = []
  for (const row of rows.slice(0, 10)) {
    if (!row || typeof row !== 'object') continue
    for (const column of Object.keys(row)) {
      if (!isHiddenColumn(column) && !out.includes(column)) out.push(column)
    }
  }
  return out.slice(0, 8)
}

export function columnLabel(
  column: string,
  rules: ReportTableRules = CLOSING_REPORT_RULES,
): string {
  const field = rules.fields.get(column)
  if (field) return labelText(field)
  const words = column
    .replace(/([A-Z])/g, ' $1')
    .replace(/[_-]/g, ' ')
    .trim()
    .split(/\s+/)
    .filter((w) => w !== '')
    .map((w) => {
      const label = rules.words.get(w.toLowerCase())
      return label ? labelText(label) : w
    })
  const text = words.join(' ')
  return text.charAt(0).toUpperCase() + text.slice(1)
}

const NUMBER = new Intl.NumberFormat('hu-HU', { maximumFractionDigits: 20 })

function formatNumber(value: number, lower: string, rules: ReportTableRules): string {
  if (DURATION_WORDS.some((w) => lower.includes(w))) {
    const seconds = lower.includes('minutes') ? value * 60 : value
    return DataTableUtils.tanningBedRunningTimeFormatter(seconds)
  }
  // A percentage, whatever money word its name holds.
  if (lower === PERCENT_KEY) return `${NUMBER.format(value)} %`
  if (!NOT_MONEY.has(lower) && MONEY_WORDS.some((w) => lower.includes(w))) {
    return DataTableUtils.formatCurrency(value)
  }
  return rules.countKeys.has(lower) ? `${NUMBER.format(value)} db` : NUMBER.format(value)
}

export function formatCell(
  value: unknown,
  column: string,
  rules: ReportTableRules = CLOSING_REPORT_RULES,
): string {
  if (value === undefined || value === null || value === '') return '-'
  const lower = column.toLowerCase()
  if (typeof value === 'number') return formatNumber(value, lower, rules)
  if (typeof value === 'boolean') return value ? 'Igen' : 'Nem'
  if (typeof value === 'object') {
    const o = value as { name?: unknown; fullName?: unknown; title?: unknown }
    const named = [o.name, o.fullName, o.title].find(
      (v) => v !== undefined && v !== null && v !== '',
    )
    return named === undefined ? '-' : String(named)
  }
  const text = String(value)
  if (DATE_IN_TEXT.test(text) && !Number.isNaN(Date.parse(text))) {
    return DataTableUtils.dateTimeFormatter(text)
  }
  return text
}

/**
 * What a row earned: the first of the commission keys whose value is a finite
 * number. A null or an empty text counts as 0 and ends the search there.
 */
export function commissionValue(row: ReportRow): number {
  for (const k of COMMISSION_VALUE_KEYS) {
    if (!(k in row) || row[k] === undefined) continue
    const n = Number(row[k])
    if (Number.isFinite(n)) return n
  }
  return 0
}

/** The sum of the rows' commissions. */
export function commissionTotal(rows: readonly ReportRow[]): number {
  return rows.reduce((sum, row) => sum + commissionValue(row), 0)
}

export const ClosingReportUtils = {
  toRows,
  visibleColumns,
  isHiddenColumn,
  columnLabel,
  formatCell,
  commissionValue,
}

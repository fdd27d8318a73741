// The commission, cash-movement and e-mail reports: their answers, the empty
// value their panels start from, and what the pages derive from an answer.
import { messageKey } from '@/core/i18n'
import type { ReportSummaryTable } from '../reports'
import {
  formatReportCount,
  formatReportDateTime,
  formatReportMoney,
  formatReportPercent,
  listOf,
  reportChart,
  type ReportChart,
  type ReportTone,
} from '../reports'

type Amount = number | null | undefined
type Translate = (key: string) => string

const numberOf = (value: Amount) =>
  typeof value === 'number' && Number.isFinite(value) ? value : 0
const orDash = (value: string | null | undefined) =>
  value === undefined || value === null || value === '' ? '-' : value

/**
 * Money per name as the answer lists it, in its order: one chart series, or in
 * list mode a table of the name and the amount.
 */
export function moneyByName<T>(
  entries: readonly T[],
  name: { key: string; label: string; of: (entry: T) => string | null | undefined },
  money: { key: string; label: string; series: string; of: (entry: T) => Amount },
): { chart: ReportChart; table: ReportSummaryTable } {
  return {
    chart: reportChart(entries, name.key, name.of, [{ name: money.series, value: money.of }]),
    table: {
      columns: [
        { key: name.key, label: name.label },
        { key: money.key, label: money.label, align: 'right', emphasis: true },
      ],
      rows: entries.map((e) => ({
        [name.key]: name.of(e),
        [money.key]: formatReportMoney(money.of(e)),
      })),
      rowKey: name.key,
    },
  }
}

export interface CommissionItem {
  employeeId?: string | number
  employeeName?: string | null
  productId?: string | number
  productName?: string | null
  salesCount?: Amount
  commissionPercentage?: Amount
  commissionTotal?: Amount
}
export interface CommissionSummaryReport {
  items: CommissionItem[]
  byEmployee: { employeeName?: string | null; totalCommission?: Amount }[]
  total: Amount
}
export const emptyCommission = (): CommissionSummaryReport => ({
  items: [],
  byEmployee: [],
  total: 0,
})

/** The headline figures; the per-employee totals are the answer's, never summed from the lines. */
export function commissionFigures(report: CommissionSummaryReport) {
  const employees = listOf(report.byEmployee).length
  const units = listOf(report.items).reduce((sum, item) => sum + numberOf(item.salesCount), 0)
  const total = numberOf(report.total)
  // Not rounded here: the money format rounds what it shows.
  return { total, employees, units, average: employees === 0 ? 0 : total / employees }
}

export function commissionItemRows(report: CommissionSummaryReport) {
  return listOf(report.items).map((item) => ({
    key: `${item.employeeId ?? ''}-${item.productId ?? ''}`,
    employeeName: item.employeeName,
    productName: item.productName,
    salesCount: formatReportCount(item.salesCount),
    commissionPercentage: formatReportPercent(item.commissionPercentage),
    commissionTotal: formatReportMoney(item.commissionTotal),
  }))
}

export interface CashMovementItem {
  date?: string | null
  studioId?: string | number | null
  studioName?: string | null
  employeeName?: string | null
  type?: string | null
  amount?: Amount
  comment?: string | null
}
export interface CashMovementsReport {
  items: CashMovementItem[]
  byStudio: { studioName?: string | null; total?: Amount }[]
  total: Amount
}
export const emptyCashMovements = (): CashMovementsReport => ({ items: [], byStudio: [], total: 0 })

const SAFE_DEPOSIT = 'safe_deposit'
export const isSafeDeposit = (item: CashMovementItem) => item.type === SAFE_DEPOSIT

/** Safe deposits, and every other movement as a withdrawal. */
export const CASH_MOVEMENT_KINDS = {
  deposit: {
    label: messageKey('auto.views.backoffice.cashiersession.closecashiersessionview.435'),
    tone: 'green',
  },
  withdrawal: {
    label: messageKey(
      'auto.views.backoffice.dashboard.business.summary.businesssummarycashmovements.683',
    ),
    tone: 'amber',
  },
} as const

export const cashMovementKind = (item: CashMovementItem) =>
  CASH_MOVEMENT_KINDS[isSafeDeposit(item) ? 'deposit' : 'withdrawal']

/** The headline figures: the answer's total as given, and the two kinds summed from the items. */
export function cashMovementFigures(report: CashMovementsReport) {
  let withdrawals = 0
  let safeDeposits = 0
  for (const item of listOf(report.items)) {
    if (isSafeDeposit(item)) safeDeposits += numberOf(item.amount)
    else withdrawals += numberOf(item.amount)
  }
  return {
    total: numberOf(report.total),
    count: listOf(report.items).length,
    withdrawals,
    safeDeposits,
  }
}

export function cashMovementRows(report: CashMovementsReport, t: Translate) {
  return listOf(report.items).map((item) => {
    const kind = cashMovementKind(item)
    return {
      key: [item.date, item.studioId, item.amount, item.type].map((v) => v ?? '').join('-'),
      date: formatReportDateTime(item.date),
      studioName: orDash(item.studioName),
      employeeName: orDash(item.employeeName),
      type: t(kind.label),
      tone: kind.tone,
      amount: formatReportMoney(item.amount),
      comment: orDash(item.comment),
    }
  })
}

export interface EmailTypeStats {
  type?: string | null
  count?: Amount
  processed?: Amount
  queued?: Amount
  failed?: Amount
}
export interface EmailStatsReport {
  items: EmailTypeStats[]
  total: { count: Amount; processed: Amount; queued: Amount; failed: Amount }
}
export const emptyEmailStats = (): EmailStatsReport => ({
  items: [],
  total: { count: 0, processed: 0, queued: 0, failed: 0 },
})

/** The e-mail kinds and the fixed colour of each one's badge. */
export const EMAIL_KINDS: Readonly<Record<string, { label: string; tone: ReportTone }>> = {
  password_reset: {
    label: messageKey('auto.views.backoffice.dashboard.email.stats.utils.824'),
    tone: 'sky',
  },
  pass: {
    label: messageKey('auto.views.backoffice.dashboard.email.stats.utils.825'),
    tone: 'violet',
  },
  user: {
    label: messageKey('auto.views.backoffice.dashboard.email.stats.utils.826'),
    tone: 'emerald',
  },
  registration: {
    label: messageKey('auto.views.backoffice.dashboard.email.stats.utils.827'),
    tone: 'amber',
  },
  reseller_accept: {
    label: messageKey('auto.views.backoffice.dashboard.email.stats.utils.828'),
    tone: 'rose',
  },
  pass_purchase: {
    label: messageKey('auto.views.backoffice.dashboard.email.stats.utils.829'),
    tone: 'indigo',
  },
  pass_usage: {
    label: messageKey('auto.views.backoffice.checkout.view.checkoutsummary.577'),
    tone: 'teal',
  },
}

/** A kind's label (empty for a kind this page does not know) and badge tone. */
export function emailKind(type: string | null | undefined, t: Translate) {
  const kind = type && Object.hasOwn(EMAIL_KINDS, type) ? EMAIL_KINDS[type] : undefined
  return { label: kind ? t(kind.label) : '', tone: kind?.tone ?? ('muted' as ReportTone) }
}

type EmailStatus = 'count' | 'processed' | 'queued' | 'failed'

/** The four counts of a kind with their names, which also name the chart's series. */
export function emailStatusColumns(t: Translate): { key: EmailStatus; label: string }[] {
  return [
    { key: 'count', label: t('auto.views.backoffice.cashiersession.transactionlistview.552') },
    { key: 'processed', label: t('dashboardMoney.emailStatus.processed') },
    {
      key: 'queued',
      label: t('auto.views.backoffice.dashboard.email.stats.emailstatsbytypechart.817'),
    },
    { key: 'failed', label: t('dashboardMoney.emailStatus.failed') },
  ]
}

const RATE = new Intl.NumberFormat('hu-HU', { minimumFractionDigits: 0, maximumFractionDigits: 1 })

/** Processed of all, in per cent with at most one decimal; "0%" without e-mails. */
export function formatSuccessRate(total: EmailStatsReport['total'] | undefined): string {
  const count = numberOf(total?.count)
  return `${RATE.format(count === 0 ? 0 : (numberOf(total?.processed) / count) * 100)}%`
}

export function emailRows(report: EmailStatsReport, t: Translate) {
  return listOf(report.items).map((item) => {
    const kind = emailKind(item.type, t)
    return {
      type: item.type ?? '',
      label: kind.label,
      tone: kind.tone,
      count: formatReportCount(item.count),
      processed: formatReportCount(item.processed),
      queued: formatReportCount(item.queued),
      failed: formatReportCount(item.failed),
    }
  })
}

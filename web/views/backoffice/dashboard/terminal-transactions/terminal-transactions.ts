// The card-terminal reports: their answers, the totals wherever the answer
// keeps them, the payment lists flattened out of the groups and sorted newest
// first, and the labels and colours of a payment's status and mode.
import { listOf, type ReportTone } from '../reports'

type Amount = number | null | undefined

export interface TerminalPayment {
  paymentId?: string
  createdAt?: string | null
  status?: string | null
  mode?: string | null
  amount?: Amount
  paidAmount?: Amount
  commission?: Amount
  studioName?: string | null
  userName?: string | null
  createdByEmployeeName?: string | null
  subcompanyId?: string | null
  subcompanyName?: string | null
  terminalId?: string | number | null
  terminalName?: string | null
}

export interface GroupFigures {
  transactionCount?: Amount
  paidAmount?: Amount
  originalAmount?: Amount
  commission?: Amount
}

export interface TerminalGroup extends GroupFigures {
  terminalId?: string | number
  terminalName?: string | null
  studioName?: string | null
  items?: TerminalPayment[] | null
}

export interface TerminalTotals extends GroupFigures {
  terminalCount?: Amount
}

export interface TerminalReport extends TerminalTotals {
  items: TerminalGroup[]
  total?: TerminalTotals
}

export interface SubcompanyGroup extends GroupFigures {
  subcompanyId?: string | null
  subcompanyName?: string | null
  items?: TerminalPayment[] | null
}

export interface SubcompanyReport {
  items: SubcompanyGroup[]
  total: GroupFigures
}

export const emptyTerminalReport = (): TerminalReport => ({
  items: [],
  terminalCount: 0,
  transactionCount: 0,
  paidAmount: 0,
  originalAmount: 0,
  commission: 0,
})
export const emptySubcompanyReport = (): SubcompanyReport => ({
  items: [],
  total: { transactionCount: 0, paidAmount: 0, originalAmount: 0, commission: 0 },
})

/** The totals: inside `total` when the answer has it, else at its top level. */
export function terminalTotals(report: TerminalReport): TerminalTotals {
  return report.total && typeof report.total === 'object' ? report.total : report
}

const timeOf = (payment: TerminalPayment) => {
  const time = payment.createdAt ? Date.parse(payment.createdAt) : NaN
  return Number.isNaN(time) ? -Infinity : time
}

/** Newest first; a payment without a time goes last; equal times keep their order. */
export function newestFirst<T extends TerminalPayment>(payments: readonly T[]): T[] {
  return [...payments].sort((a, b) => timeOf(b) - timeOf(a) || 0)
}

/** Every payment of the terminal groups, carrying its group's terminal. */
export function terminalPayments(report: TerminalReport, unknownTerminal: string) {
  return newestFirst(
    listOf(report.items).flatMap((group) =>
      listOf(group.items).map((payment) => ({
        ...payment,
        terminalId: group.terminalId,
        terminalName: group.terminalName || unknownTerminal,
      })),
    ),
  )
}

/** Every payment of the subcompany groups; its own subcompany wins over its group's. */
export function subcompanyPayments(report: SubcompanyReport, unknownSubcompany: string) {
  return newestFirst(
    listOf(report.items).flatMap((group) =>
      listOf(group.items).map((payment) => ({
        ...payment,
        subcompanyId: payment.subcompanyId || group.subcompanyId,
        subcompanyName: payment.subcompanyName || group.subcompanyName || unknownSubcompany,
      })),
    ),
  )
}

/** A status or mode code as a label: "in_progress" reads "In progress", "PAID" stays. */
export function paymentLabel(text: string | null | undefined): string {
  const trimmed = (text ?? '').trim()
  if (trimmed === '') return '-'
  const spaced = trimmed.replace(/_/g, ' ')
  return spaced.charAt(0).toUpperCase() + spaced.slice(1)
}

const PAID = ['paid', 'success', 'successful', 'completed', 'complete']
const FAILED = ['failed', 'error', 'cancelled', 'canceled', 'rejected']

export function paymentStatusTone(status: string | null | undefined): ReportTone {
  const code = (status ?? '').toLowerCase()
  if (PAID.includes(code)) return 'green'
  if (FAILED.includes(code)) return 'red'
  return 'muted'
}

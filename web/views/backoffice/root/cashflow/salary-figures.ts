// The salary screen's figures for one employee and one period, from the period
// report and each session's checkouts, cash movements and salary payouts. Money is
// whole forints; a missing value counts as 0.

export interface SalarySession {
  id?: string | number | null
  startedAt?: string | null
  endedAt?: string | null
  commissionTotal?: number | null
  deficitTotal?: number | null
  openingDelayMinutes?: number | null
  closingDelayMinutes?: number | null
  [field: string]: unknown
}

export interface SalaryPeriodReport {
  sessions?: SalarySession[] | null
  averageCleaningDurationMinutes?: number | null
}

export interface SessionLists {
  checkouts: { subtotal?: number | null; discount?: number | null }[]
  cashMovements: { amount?: number | null }[]
  salaries: { amount?: number | null }[]
}

export interface SessionFigures {
  minutes: number
  cashMovements: number
  turnover: number
  discount: number
  paid: number
  openingDeviation: number
  closingDeviation: number
}

export interface PeriodFigures {
  sessions: number
  minutes: number
  /** Rounded to one decimal; every later figure uses the rounded value. */
  hours: number
  awarded: number
  paid: number
  payable: number
  turnover: number
  transactions: number
  discount: number
  turnoverPerHour: number
  commission: number
  deficit: number
  openingDeviation: number
  closingDeviation: number
  averageCleaning: number
}

const num = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0)
const sum = <T>(rows: readonly T[], pick: (row: T) => unknown) =>
  rows.reduce((total, row) => total + num(pick(row)), 0)

/** The whole minutes between a session's start and end; 0 while either is missing. */
export function sessionMinutes(session: SalarySession): number {
  if (!session.startedAt || !session.endedAt) return 0
  const ms = new Date(session.endedAt).getTime() - new Date(session.startedAt).getTime()
  return Number.isFinite(ms) ? Math.abs(Math.round(ms / 60000)) : 0
}

/** Hours to one decimal place, halves up. */
export function roundHours(minutes: number): number {
  return Math.round((minutes / 60) * 10) / 10
}

/**
 * The salary earned: the rounded hours times the hourly rate, in whole forints (halves
 * up), so the payable amount and the payout prefill are amounts that can be paid out.
 */
export function awardedSalary(hours: number, hourlyRate: unknown): number {
  return Math.round(hours * num(hourlyRate))
}

const EMPTY: SessionLists = { checkouts: [], cashMovements: [], salaries: [] }

export function sessionFigures(
  session: SalarySession,
  lists: SessionLists = EMPTY,
): SessionFigures {
  return {
    minutes: sessionMinutes(session),
    cashMovements: sum(lists.cashMovements, (m) => m.amount),
    turnover: sum(lists.checkouts, (c) => c.subtotal),
    discount: sum(lists.checkouts, (c) => c.discount),
    paid: sum(lists.salaries, (s) => s.amount),
    openingDeviation: Math.abs(num(session.openingDelayMinutes)),
    closingDeviation: Math.abs(num(session.closingDelayMinutes)),
  }
}

export function periodFigures(
  report: SalaryPeriodReport,
  lists: ReadonlyMap<string, SessionLists>,
  hourlyRate: unknown,
): PeriodFigures {
  const sessions = report.sessions ?? []
  const each = sessions.map((s) => sessionFigures(s, lists.get(String(s.id)) ?? EMPTY))
  const minutes = sum(each, (f) => f.minutes)
  const hours = roundHours(minutes)
  const awarded = awardedSalary(hours, hourlyRate)
  const paid = sum(each, (f) => f.paid)
  const turnover = sum(each, (f) => f.turnover)
  return {
    sessions: sessions.length,
    minutes,
    hours,
    awarded,
    paid,
    payable: awarded - paid,
    turnover,
    transactions: sessions.reduce(
      (n, s) => n + (lists.get(String(s.id))?.checkouts.length ?? 0),
      0,
    ),
    discount: sum(each, (f) => f.discount),
    turnoverPerHour: hours > 0 ? turnover / hours : 0,
    commission: sum(sessions, (s) => s.commissionTotal),
    deficit: sum(sessions, (s) => s.deficitTotal),
    openingDeviation: sum(each, (f) => f.openingDeviation),
    closingDeviation: sum(each, (f) => f.closingDeviation),
    averageCleaning: num(report.averageCleaningDurationMinutes),
  }
}

/** Worked hours as shown: always with one decimal and a decimal point ("7.3", "0.0"). */
export function hoursText(hours: number): string {
  return hours.toFixed(1)
}

/** What the payout dialog starts with: the payable amount, never below 0. */
export function payoutPrefill(payable: number): number {
  return Math.max(payable, 0)
}

/** The typed payout as a number (empty is 0); undefined when it is no amount to pay. */
export function payoutAmount(typed: string | number | null | undefined): number | undefined {
  const text = typeof typed === 'number' ? typed : String(typed ?? '').trim()
  const n = text === '' ? 0 : Number(text)
  return Number.isFinite(n) && n > 0 ? n : undefined
}

/** Whether a payout is more than the payable amount and must not be sent. */
export function payoutAbovePayable(amount: number, payable: number): boolean {
  return amount > Math.max(payable, 0)
}

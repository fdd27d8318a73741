// What the cashier-sessions overview derives from each studio's row: identity,
// revenue share, tanning time, change and deviation texts and their tones.
import { t } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'
import { OPEN_BADGE_TEXT, type DashboardTableColumn } from '../charts/chart-kit'

type Signed = number | null | undefined

export interface CashRegister {
  id?: string | number
  name?: string | null
  type?: string | null
  cash?: number | null
  balance?: number | null
  device?: { name?: string | null; type?: string | null } | null
}

export interface StudioCashierOverview {
  id?: string | number | null
  studioId?: string | number | null
  studio?: string | null
  isOpen?: boolean
  openedAt?: string | null
  endedAt?: string | null
  employeeName?: string | null
  employeePhone?: string | null
  transactions?: number | null
  deficitTotal?: number | null
  startBalanceDiff?: Signed
  endBalanceDiff?: Signed
  tanningTodaySeconds?: number | null
  tanningTodayCount?: number | null
  tanningSecondsChangePercent?: Signed
  tanningCountChangePercent?: Signed
  scheduledOpenAt?: string | null
  scheduledCloseAt?: string | null
  openingDiffMinutes?: Signed
  closingDiffMinutes?: Signed
  cashInTotal?: number | null
  cashOutTotal?: number | null
  tanningLastWeekSeconds?: number | null
  tanningLastWeekCount?: number | null
  cashRegisters?: CashRegister[] | null
}

/** A text colour: green, red, or muted for nothing to report. */
export type Tone = 'positive' | 'negative' | 'muted'

const isNumber = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value)
const present = (value: unknown) => value !== undefined && value !== null && value !== ''

/** The row's identity: the session, else the studio's id, else its name. */
export function rowIdentity(row: StudioCashierOverview): string {
  if (present(row.id)) return `id:${String(row.id)}`
  if (present(row.studioId)) return `studio:${String(row.studioId)}`
  return `name:${row.studio ?? ''}`
}

/** The period is one day when both dates have the same text. */
export const isSingleDay = (from: string | null, to: string | null) => from !== null && from === to

const revenueOf = (row: StudioCashierOverview) =>
  Math.max(0, isNumber(row.transactions) ? row.transactions : 0)

/** Each row's share of the revenue of all rows, in per cent; 0 for all when the sum is 0. */
export function revenueShares(rows: readonly StudioCashierOverview[]): number[] {
  const sum = rows.reduce((total, row) => total + revenueOf(row), 0)
  return rows.map((row) => (sum === 0 ? 0 : (revenueOf(row) / sum) * 100))
}

/** Seconds as whole minutes and the rest: 125 → "2p 05mp"; missing or negative as 0. */
export function tanningTimeText(seconds: number | null | undefined): string {
  const total = isNumber(seconds) && seconds > 0 ? Math.floor(seconds) : 0
  return `${Math.floor(total / 60)}p ${String(total % 60).padStart(2, '0')}mp`
}

const signed = (value: number) => (value > 0 ? `+${value}` : String(value))

/** A change in per cent as the back end gives it: "+12.5%", "-3%", "0%" without one. */
export function changeText(value: Signed): string {
  return isNumber(value) ? `${signed(value)}%` : '0%'
}

export function deviationText(minutes: Signed): string {
  if (!isNumber(minutes) || minutes === 0)
    return t('auto.views.backoffice.dashboard.cashiersessionsoverviewview.606')
  return `${signed(minutes)} perc eltérés`
}

export function balanceDiffText(value: Signed): string {
  return isNumber(value) ? DataTableUtils.formatCurrency(value) : '-'
}

/** Money differences and deviations: more is worse. */
export function costTone(value: Signed): Tone {
  if (!isNumber(value) || value === 0) return 'muted'
  return value > 0 ? 'negative' : 'positive'
}

/** Changes against last week: more is better. */
export function changeTone(value: Signed): Tone {
  if (!isNumber(value) || value === 0) return 'muted'
  return value > 0 ? 'positive' : 'negative'
}

export const statusText = (row: StudioCashierOverview) =>
  row.isOpen
    ? OPEN_BADGE_TEXT
    : t('auto.views.backoffice.dashboard.cashiersessionsoverviewview.602')

const money = (value: number | null | undefined) => DataTableUtils.formatCurrency(value)
const orDash = (value: string | null | undefined) => (present(value) ? String(value) : '-')
export const dateTimeText = (value: string | null | undefined) =>
  DataTableUtils.dateTimeFormatter(value ?? null, '-')

/** A register's label: its name, else its device's, else "-". */
export const registerName = (register: CashRegister) =>
  orDash(present(register.name) ? register.name : register.device?.name)

/** A safe holds no till money: "-"; a till its cash, else its balance, else 0. */
export function registerAmount(register: CashRegister): string {
  if (register.type === 'safe' || register.device?.type === 'safe') return '-'
  return money(register.cash ?? register.balance ?? 0)
}

export const cashierLine = (row: StudioCashierOverview) => {
  const name = orDash(row.employeeName)
  return present(row.employeePhone) ? `${name} - ${String(row.employeePhone)}` : name
}

/** A dialling link for the cashier's number, or null without one. */
export function phoneLink(phone: string | null | undefined): string | null {
  if (!present(phone)) return null
  const dialled = String(phone).replace(/[^0-9+*#]/g, '')
  return dialled === '' ? null : `tel:${dialled}`
}

const KEY = 'auto.views.backoffice.dashboard.cashiersessionsoverviewview'

/** The list form's columns: thirteen for a single day, ten without opening, closing and cashier. */
export function sessionColumns(singleDay: boolean): DashboardTableColumn[] {
  const right = { align: 'right' as const }
  return [
    {
      key: 'studio',
      label: t('auto.components.checkout.sidebar.userstate.84'),
      progressKey: 'revenueShare',
    },
    { key: 'status', label: t('auto.fitnessapp.29'), badge: true },
    ...(singleDay
      ? [
          { key: 'openedAt', label: t(`${KEY}.604`) },
          { key: 'endedAt', label: t(`${KEY}.605`) },
          {
            key: 'employee',
            label: t('auto.views.backoffice.cashiersession.closecashiersessionview.449'),
          },
        ]
      : []),
    { key: 'transactions', label: 'Forgalom', ...right },
    { key: 'deficit', label: t(`${KEY}.594`), ...right },
    { key: 'startBalanceDiff', label: t(`${KEY}.595`), ...right },
    { key: 'endBalanceDiff', label: t(`${KEY}.596`), ...right },
    { key: 'tanningMinutes', label: 'Szoliperc', ...right },
    { key: 'tanningCount', label: 'Alkalmak', ...right },
    { key: 'cashIn', label: 'Cash in', ...right },
    { key: 'cashOut', label: 'Cash out', ...right },
  ]
}

export function sessionTableRows(rows: readonly StudioCashierOverview[]) {
  const shares = revenueShares(rows)
  return rows.map((row, i) => ({
    identity: rowIdentity(row),
    studio: orDash(row.studio),
    revenueShare: shares[i],
    status: statusText(row),
    openedAt: dateTimeText(row.openedAt),
    endedAt: dateTimeText(row.endedAt),
    employee: orDash(row.employeeName),
    transactions: money(row.transactions),
    deficit: money(row.deficitTotal),
    startBalanceDiff: balanceDiffText(row.startBalanceDiff),
    endBalanceDiff: balanceDiffText(row.endBalanceDiff),
    tanningMinutes: tanningTimeText(row.tanningTodaySeconds),
    tanningCount: row.tanningTodayCount ?? 0,
    cashIn: money(row.cashInTotal),
    cashOut: money(row.cashOutTotal),
  }))
}

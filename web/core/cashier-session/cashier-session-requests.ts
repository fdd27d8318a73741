// The back end's cashier-session endpoints the opening panel, the closing
// screen, the session's commission tab and the presence check call.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import { apiServiceFactory } from '@/services/api-service-factory'
import type { CashierSession, Id } from '@/services/models'
import type { ReportRow } from './closing-report'

export interface CashRegister {
  id: Id
  name?: string
  type?: string
  default?: boolean
  [field: string]: unknown
}

export interface FiscalDevice {
  id: Id
  name?: string
  serialNumber?: string | null
  manufacturer?: string | null
  model?: string | null
}

export interface BalanceEntry {
  cashRegisterId: Id
  startBalance: number
}

export interface OpeningBody {
  balances: BalanceEntry[]
  force: boolean
  fiscalDeviceId?: Id
}

export type ClosingSummary = Partial<
  Record<'cashIncome' | 'cardIncome' | 'cashIn' | 'cashOut' | 'safeDeposit', number>
>

export interface TodaySalary {
  salary?: { amount?: number; commission?: number; deficit?: number } | null
  remainingAmount?: number | null
  cashRegisters?: Array<{
    device: { id: Id; name?: string; default?: boolean }
    balance?: number
  }> | null
}

export type Grouping = 'grouped' | 'itemized'

const get = async <T>(url: string, query?: Record<string, string | number>): Promise<T> =>
  (await apiClient.get<T>(url, query ? { query } : undefined)).body
const post = async <T>(url: string, body?: unknown): Promise<T> =>
  (await apiClient.post<T>(url, body)).body
const closed = (id: Id) => `/cashier-sessions/${seg(id)}`

export async function getEmployeeProfile(): Promise<{ newbie?: boolean }> {
  return get('/profile/employee')
}

/** The studio's cash registers; the list also holds fiscal registers, which take no count. */
export async function getCashRegisters(): Promise<CashRegister[]> {
  const { items } = await apiServiceFactory.getService('machineApiService').getCashRegisters()
  return items.filter((d) => d.type === 'cash_register') as CashRegister[]
}

/** Any answer but a list counts as none. */
export async function getFiscalDevices(): Promise<FiscalDevice[]> {
  const answer = await get<unknown>('/cashier-sessions/current/fiscal-devices')
  return Array.isArray(answer) ? (answer as FiscalDevice[]) : []
}

export async function openCashierSession(body: OpeningBody): Promise<CashierSession> {
  return post('/cashier-sessions', body)
}

export const getClosingSummary = () => get<ClosingSummary>('/cashier-sessions/current/summary')
export const getEndAvailable = () => get<unknown>('/cashier-sessions/end/available')
export const getEndAvailableStatus = () =>
  get<Record<string, number> | null>('/cashier-sessions/end/available/status')

export const REPORT_ENDPOINTS = {
  commissions: '/cashier-sessions/current/commissions',
  productSales: '/cashier-sessions/current/product-sales',
  deviceStarts: '/cashier-sessions/current/device-starts',
  passSales: '/cashier-sessions/current/pass-sales',
} as const
export type ReportTab = keyof typeof REPORT_ENDPOINTS

export const getReport = (tab: ReportTab, grouping: Grouping) =>
  get<unknown>(REPORT_ENDPOINTS[tab], { grouping })

export async function closeCashierSession(body: {
  balances: BalanceEntry[]
  force: boolean
}): Promise<void> {
  await post('/cashier-sessions/end', body)
}

export const getDeficit = (id: Id) => get<{ deficit?: number }>(`${closed(id)}/end/deficit`)
export const payInDeficit = (id: Id) => post<unknown>(`${closed(id)}/end/deficit-pay-in`)
export const getTodaySalary = (id: Id) => get<TodaySalary>(`${closed(id)}/today-salary`)
export const cashOutSalary = (id: Id, cashRegisterId: Id) =>
  post<{ amount?: number }>(`${closed(id)}/today-salary/cashout`, { cashRegisterId })
export const verifySalary = (
  id: Id,
  body: { force: boolean; balances: Array<{ cashRegisterId: Id; balance: number }> },
) => post<unknown>(`${closed(id)}/today-salary/verify`, body)

export const getSessionCommissions = (
  id: Id,
  query: { page: number; limit: number; grouping: Grouping },
) => get<unknown>(`/root/cashier-sessions/${seg(id)}/commissions`, query)

export const confirmPresenceCheck = (id: Id) =>
  post<{ elapsedSeconds?: number } | null>(`/cashier-sessions/presence-checks/${seg(id)}/confirm`)

export type { ReportRow }

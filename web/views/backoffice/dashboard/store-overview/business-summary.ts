// The business-summary reports of the store overview: their answers, the
// empty value each panel starts from, and the rows its tables show.
import {
  cashMovementLabel,
  cashMovementTone,
  formatReportCount,
  formatReportDateTime,
  formatReportDecimal,
  formatReportMoney,
  listOf,
  reportSignTone,
} from '../reports'

type Amount = number | null | undefined
type Translate = (key: string) => string

export interface RevenueItem {
  studioId?: string
  studioName?: string
  value?: Amount
}
export interface RevenueReport {
  items: RevenueItem[]
  total: Amount
}

export interface RegisterBalance {
  deviceId?: string
  deviceName?: string
  balance?: Amount
}
export interface StudioBalance {
  studioId?: string
  studioName?: string
  balance?: Amount
  registers?: RegisterBalance[]
}
export interface CashRegisterBalancesReport {
  items: StudioBalance[]
  total: Amount
}

export interface CashDiscrepancy {
  date?: string
  studioId?: string
  studioName?: string
  employeeName?: string | null
  missing?: Amount
  surplus?: Amount
  total?: Amount
}
export interface CashDiscrepanciesReport {
  items: CashDiscrepancy[]
  byStudio: { studioName?: string; total?: Amount }[]
  total: { missing: Amount; surplus: Amount; total: Amount }
}

export interface CashMovement {
  date?: string
  studioId?: string
  studioName?: string
  employeeName?: string | null
  type?: string | null
  description?: string | null
  value?: Amount
}
export interface CashMovementsReport {
  items: CashMovement[]
  byStudio: { studioName?: string; cashIn?: Amount; cashOut?: Amount }[]
  total: { cashIn: Amount; cashOut: Amount }
}

export interface StudioUsage {
  studioId?: string
  studioName?: string
  tanningMinutes?: Amount
  tanningOccasions?: Amount
  averageMinutesPerOccasion?: Amount
  averageRevenuePerOccasion?: Amount
  productSales?: Amount
  serviceSales?: Amount
  totalRevenue?: Amount
}
export interface DeviceUsageByStudioReport {
  items: StudioUsage[]
  total: {
    tanningMinutes: Amount
    tanningOccasions: Amount
    productSales: Amount
    serviceSales: Amount
    totalRevenue: Amount
  }
}

export interface EmployeeUsage {
  employeeId?: string
  employeeName?: string
  tanningMinutes?: Amount
  tanningOccasions?: Amount
  minutesPerOccasion?: Amount
  productSales?: Amount
  tanningSales?: Amount
  totalRevenue?: Amount
}
export interface DeviceUsageByEmployeeReport {
  items: EmployeeUsage[]
  total: {
    tanningMinutes: Amount
    tanningOccasions: Amount
    productSales: Amount
    tanningSales: Amount
    totalRevenue: Amount
  }
}

export interface InventoryShortage {
  studioId?: string
  studioName?: string
  missingProductCount?: Amount
  missingValue?: Amount
}
export interface InventoryDiscrepanciesReport {
  items: InventoryShortage[]
  total: { missingProductCount: Amount; missingValue: Amount }
}

export const emptyRevenue = (): RevenueReport => ({ items: [], total: 0 })
export const emptyBalances = (): CashRegisterBalancesReport => ({ items: [], total: 0 })
export const emptyDiscrepancies = (): CashDiscrepanciesReport => ({
  items: [],
  byStudio: [],
  total: { missing: 0, surplus: 0, total: 0 },
})
export const emptyMovements = (): CashMovementsReport => ({
  items: [],
  byStudio: [],
  total: { cashIn: 0, cashOut: 0 },
})
export const emptyStudioUsage = (): DeviceUsageByStudioReport => ({
  items: [],
  total: {
    tanningMinutes: 0,
    tanningOccasions: 0,
    productSales: 0,
    serviceSales: 0,
    totalRevenue: 0,
  },
})
export const emptyEmployeeUsage = (): DeviceUsageByEmployeeReport => ({
  items: [],
  total: {
    tanningMinutes: 0,
    tanningOccasions: 0,
    productSales: 0,
    tanningSales: 0,
    totalRevenue: 0,
  },
})
export const emptyInventory = (): InventoryDiscrepanciesReport => ({
  items: [],
  total: { missingProductCount: 0, missingValue: 0 },
})

const orDash = (text: string | null | undefined) => (text ? text : '-')

/** The revenue list: one row per studio, and the total last when there is a studio. */
export function revenueRows(report: RevenueReport, totalLabel: string) {
  const items = listOf(report.items)
  const rows = items.map((item) => ({
    studioName: item.studioName ?? '',
    value: formatReportMoney(item.value),
  }))
  if (items.length > 0)
    rows.push({ studioName: totalLabel, value: formatReportMoney(report.total) })
  return rows
}

/** One row per register, in answer order; a studio without registers is one row of its own. */
export function balanceRows(report: CashRegisterBalancesReport, allRegisters: string) {
  return listOf(report.items).flatMap((studio) => {
    const registers = listOf(studio.registers)
    if (registers.length === 0)
      return [
        {
          key: String(studio.studioId ?? ''),
          studioName: studio.studioName ?? '',
          registerName: allRegisters,
          balance: formatReportMoney(studio.balance),
        },
      ]
    return registers.map((register) => ({
      key: `${studio.studioId ?? ''}-${register.deviceId ?? ''}`,
      studioName: studio.studioName ?? '',
      registerName: register.deviceName ?? '',
      balance: formatReportMoney(register.balance),
    }))
  })
}

export function discrepancyRows(report: CashDiscrepanciesReport) {
  return listOf(report.items).map((item) => ({
    key: [item.date ?? '', item.studioId ?? '', item.total ?? 0].join('-'),
    date: formatReportDateTime(item.date),
    studioName: item.studioName ?? '',
    employeeName: orDash(item.employeeName),
    missing: formatReportMoney(item.missing),
    surplus: formatReportMoney(item.surplus),
    total: formatReportMoney(item.total),
    tone: reportSignTone(item.total),
  }))
}

export function movementRows(report: CashMovementsReport, translate: Translate) {
  return listOf(report.items).map((item) => ({
    key: [item.date ?? '', item.studioId ?? '', item.description ?? '', item.value ?? 0].join('-'),
    date: formatReportDateTime(item.date),
    studioName: item.studioName ?? '',
    employeeName: orDash(item.employeeName),
    typeLabel: cashMovementLabel(item.type, translate),
    tone: cashMovementTone(item.type),
    description: orDash(item.description),
    value: formatReportMoney(item.value),
  }))
}

export function studioUsageRows(report: DeviceUsageByStudioReport) {
  return listOf(report.items).map((item) => ({
    studioId: item.studioId,
    studioName: item.studioName ?? '',
    minutes: formatReportCount(item.tanningMinutes),
    occasions: formatReportCount(item.tanningOccasions),
    averageMinutes: formatReportDecimal(item.averageMinutesPerOccasion),
    averageRevenue: formatReportMoney(item.averageRevenuePerOccasion),
    totalRevenue: formatReportMoney(item.totalRevenue),
  }))
}

// The employee table has no product-sales column; only the chart shows them.
export function employeeUsageRows(report: DeviceUsageByEmployeeReport) {
  return listOf(report.items).map((item) => ({
    employeeId: item.employeeId,
    employeeName: item.employeeName ?? '',
    minutes: formatReportCount(item.tanningMinutes),
    occasions: formatReportCount(item.tanningOccasions),
    minutesPerOccasion: formatReportDecimal(item.minutesPerOccasion),
    tanningSales: formatReportMoney(item.tanningSales),
    totalRevenue: formatReportMoney(item.totalRevenue),
  }))
}

export function inventoryRows(report: InventoryDiscrepanciesReport) {
  return listOf(report.items).map((item) => ({
    studioName: item.studioName ?? '',
    count: formatReportCount(item.missingProductCount),
    value: formatReportMoney(item.missingValue),
  }))
}

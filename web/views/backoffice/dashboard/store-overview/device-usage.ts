// What the two device-usage panels share: five cards and a chart of three
// series, in one fixed order, per studio or per employee. Only the fourth card
// and the third series differ (service or tanning sales), and the table's columns.
import { messageKey } from '@/core/i18n'
import {
  emptyEmployeeUsage,
  emptyStudioUsage,
  employeeUsageRows,
  studioUsageRows,
  type DeviceUsageByEmployeeReport,
  type DeviceUsageByStudioReport,
} from './business-summary'
import {
  formatReportCount,
  formatReportMoney,
  listOf,
  reportChart,
  type ReportSummaryCard,
  type ReportSummaryChart,
} from '../reports'

type Amount = number | null | undefined
type Translate = (key: string) => string

interface Usage {
  tanningMinutes?: Amount
  tanningOccasions?: Amount
  productSales?: Amount
  totalRevenue?: Amount
}

const PRODUCT_SALES = messageKey(
  'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebyemployee.692',
)

export interface UsageView<I, T> {
  items: readonly I[] | null | undefined
  total: T | null | undefined
  /** The tanning (or service) sales of an item or of the total. */
  sales: (figures: I | T) => Amount
  /** Message key of the tanning (or service) sales. */
  salesLabel: string
  index: string
  label: (item: I) => unknown
  chartTitle: string
  chartEmpty: string
}

export function usageSummary<I extends Usage, T extends Usage>(
  view: UsageView<I, T>,
  t: Translate,
): { cards: ReportSummaryCard[]; chart: ReportSummaryChart } {
  const total = view.total
  const cards = [
    {
      label: t(
        'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebyemployee.690',
      ),
      value: formatReportCount(total?.tanningMinutes),
    },
    {
      label: t(
        'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebyemployee.691',
      ),
      value: formatReportCount(total?.tanningOccasions),
    },
    { label: t(PRODUCT_SALES), value: formatReportMoney(total?.productSales) },
    { label: t(view.salesLabel), value: formatReportMoney(total ? view.sales(total) : 0) },
    { label: t('dashboardStore.totalRevenue'), value: formatReportMoney(total?.totalRevenue) },
  ]
  const chart = reportChart(listOf(view.items), view.index, view.label, [
    { name: t('dashboardStore.totalRevenue'), value: (item: I) => item.totalRevenue },
    { name: t(PRODUCT_SALES), value: (item: I) => item.productSales },
    { name: t(view.salesLabel), value: (item: I) => view.sales(item) },
  ])
  return {
    cards,
    chart: {
      chart,
      index: view.index,
      title: t(view.chartTitle),
      emptyText: t(view.chartEmpty),
    },
  }
}

export interface UsageReport {
  items: readonly Usage[]
  total: Usage
}

/** One device-usage panel: its report, its texts (message keys) and its table. */
export interface DeviceUsagePanel<R extends UsageReport = UsageReport> {
  report: string
  empty: () => R
  title: string
  description: string
  salesLabel: string
  sales: (figures: R['items'][number] | R['total']) => Amount
  index: string
  label: (item: R['items'][number]) => unknown
  chartTitle: string
  chartEmpty: string
  /** Column keys in order, each with the message key of its heading. */
  columns: readonly { key: string; label: string; emphasis?: boolean }[]
  rows: (report: R) => Record<string, unknown>[]
  rowKey: string
  minWidth: number
  tableEmpty: string
  sideBySide: boolean
}

export const USAGE_BY_STUDIO: DeviceUsagePanel<DeviceUsageByStudioReport> = {
  report: 'device-usage-by-studio',
  empty: emptyStudioUsage,
  title: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebystudio.698',
  ),
  description: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebystudio.699',
  ),
  salesLabel: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebystudio.700',
  ),
  sales: (figures) => figures.serviceSales,
  index: 'studioName',
  label: (item) => item.studioName,
  chartTitle: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebystudio.701',
  ),
  chartEmpty: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebystudio.702',
  ),
  columns: [
    { key: 'studioName', label: messageKey('auto.components.checkout.sidebar.userstate.84') },
    { key: 'minutes', label: messageKey('dashboardStore.usage.minutes') },
    { key: 'occasions', label: messageKey('dashboardStore.usage.occasions') },
    {
      key: 'averageMinutes',
      label: messageKey(
        'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebystudio.703',
      ),
    },
    {
      key: 'averageRevenue',
      label: messageKey(
        'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebystudio.704',
      ),
    },
    { key: 'totalRevenue', label: messageKey('dashboardStore.totalRevenue'), emphasis: true },
  ],
  rows: studioUsageRows,
  rowKey: 'studioId',
  minWidth: 860,
  tableEmpty: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebystudio.705',
  ),
  sideBySide: true,
}

const TANNING_SALES = messageKey(
  'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebyemployee.693',
)

export const USAGE_BY_EMPLOYEE: DeviceUsagePanel<DeviceUsageByEmployeeReport> = {
  report: 'device-usage-by-employee',
  empty: emptyEmployeeUsage,
  title: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebyemployee.688',
  ),
  description: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebyemployee.689',
  ),
  salesLabel: TANNING_SALES,
  sales: (figures) => figures.tanningSales,
  index: 'employeeName',
  label: (item) => item.employeeName,
  chartTitle: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebyemployee.694',
  ),
  chartEmpty: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebyemployee.695',
  ),
  // The table has no product-sales column; only the chart shows them.
  columns: [
    {
      key: 'employeeName',
      label: messageKey('auto.views.backoffice.cashiersession.closecashiersessionview.462'),
    },
    { key: 'minutes', label: messageKey('dashboardStore.usage.minutes') },
    { key: 'occasions', label: messageKey('dashboardStore.usage.occasions') },
    { key: 'minutesPerOccasion', label: messageKey('dashboardStore.usage.perOccasion') },
    { key: 'tanningSales', label: TANNING_SALES },
    { key: 'totalRevenue', label: messageKey('dashboardStore.totalRevenue'), emphasis: true },
  ],
  rows: employeeUsageRows,
  rowKey: 'employeeId',
  minWidth: 820,
  tableEmpty: messageKey(
    'auto.views.backoffice.dashboard.business.summary.businesssummarydeviceusagebyemployee.696',
  ),
  sideBySide: false,
}

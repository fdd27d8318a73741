// What the two device-usage panels share: five cards and a chart of three
// series, in one fixed order, per studio or per employee. Only the fourth card
// and the third series differ (service or tanning sales).
import { messageKey } from '@/core/i18n'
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

// The two procurement reports: one answer shape, told apart by how a row is
// named (its studio, or its day) and by their texts.
import { messageKey } from '@/core/i18n'
import { formatReportShortDate } from '../reports'

type Amount = number | null | undefined

export interface ProcurementRow {
  studioName?: string
  date?: string
  quantity?: Amount
  value?: Amount
}
export interface ProcurementReport {
  items: ProcurementRow[]
  total: { quantity: Amount; value: Amount }
}

export const emptyProcurement = (): ProcurementReport => ({
  items: [],
  total: { quantity: 0, value: 0 },
})

export type ProcurementReportName = 'by-studio' | 'by-day'

export interface ProcurementPanel {
  /** The name of a row: its studio, or its day as a short date. */
  rowName: (row: ProcurementRow) => string
  /** Message key of the first column's label. */
  nameLabel: string
  title: string
  description: string
  quantityCard: string
  valueCard: string
  valueChart: string
  countChart: string
  empty: string
}

export const PROCUREMENT_PANELS: Readonly<Record<ProcurementReportName, ProcurementPanel>> = {
  'by-studio': {
    rowName: (row) => row.studioName ?? '',
    nameLabel: messageKey('auto.components.checkout.sidebar.userstate.84'),
    title: messageKey(
      'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybystudio.836',
    ),
    description: messageKey(
      'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybystudio.837',
    ),
    quantityCard: messageKey(
      'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybystudio.838',
    ),
    valueCard: messageKey(
      'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybystudio.839',
    ),
    valueChart: messageKey('dashboardReports.procurement.byStudio.valueChart'),
    countChart: messageKey('dashboardReports.procurement.byStudio.countChart'),
    empty: messageKey('dashboardReports.procurement.byStudio.empty'),
  },
  'by-day': {
    rowName: (row) => formatReportShortDate(row.date),
    nameLabel: messageKey('auto.views.backoffice.cashiersession.closecashiersessionview.458'),
    title: messageKey(
      'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybyday.830',
    ),
    description: messageKey(
      'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybyday.831',
    ),
    quantityCard: messageKey(
      'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybyday.832',
    ),
    valueCard: messageKey(
      'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybyday.833',
    ),
    valueChart: messageKey('dashboardReports.procurement.byDay.valueChart'),
    countChart: messageKey('dashboardReports.procurement.byDay.countChart'),
    empty: messageKey('dashboardReports.procurement.byDay.empty'),
  },
}

/** Message keys of the two series, named alike in both panels. */
export const PROCUREMENT_SERIES = {
  value: messageKey(
    'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybyday.834',
  ),
  quantity: messageKey(
    'auto.views.backoffice.dashboard.procurement.summary.procurementsummarybyday.835',
  ),
}

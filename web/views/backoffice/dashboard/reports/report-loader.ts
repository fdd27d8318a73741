// The report loaders of the dashboard views: one request per report with the
// view's period and studio, again each time the shell sets them, held back
// while the panel is out of view. Each loader keeps only its newest request's
// outcome: an answer for a period or studio the view has moved on from is dropped.
import { ref, shallowRef, watch, type Ref, type WatchSource } from 'vue'
import { messageKey, t } from '@/core/i18n'
import { ApiFailure } from '@/services/api-client'
import { getBody } from '@/services/api-service'
import type { ApiErrorBody } from '@/services/models'
import type { DashboardViewProps } from '../dashboard-views'

export type ReportInputs = Readonly<DashboardViewProps>
export type ReportQuery = { from: string; to: string; studio?: string }

export interface ReportState<T> {
  data: Ref<T>
  loading: Ref<boolean>
  error: Ref<string>
}

/** The query of a report, or null while a date is missing; `studio` only when one is chosen. */
export function reportQuery(inputs: ReportInputs, withStudio = true): ReportQuery | null {
  if (!inputs.dateFrom || !inputs.dateTo) return null
  const query: ReportQuery = { from: inputs.dateFrom, to: inputs.dateTo }
  const studio = inputs.selectedStudio?.id
  if (withStudio && studio !== undefined && studio !== null && studio !== '')
    query.studio = String(studio)
  return query
}

/** The `message` of a failed answer's body, else the report's own text. */
export function reportErrorText(failure: unknown, fallback: string): string {
  const body = failure instanceof ApiFailure ? failure.answer?.body : undefined
  const message =
    body && typeof body === 'object' ? (body as Partial<ApiErrorBody>).message : undefined
  if (Array.isArray(message) && message.length > 0) return message.join(', ')
  return typeof message === 'string' && message !== '' ? message : fallback
}

interface ReportFamily {
  /** Message key of the text shown when a load fails without a message. */
  fallback: string
  /** Whether the query carries the studio and a studio change reloads. */
  studio: boolean
}

function loadReport<T>(
  family: ReportFamily,
  path: string,
  inputs: ReportInputs,
  empty: () => T,
  gate?: Readonly<Ref<boolean>>,
): ReportState<T> {
  const data = shallowRef(empty()) as Ref<T>
  const loading = ref(false)
  const error = ref('')
  let pending = false
  // Counts the loads; only the newest one may touch the state.
  let newest = 0

  async function load() {
    const query = reportQuery(inputs, family.studio)
    if (!query) {
      newest += 1
      pending = false
      data.value = empty()
      loading.value = false
      error.value = ''
      return
    }
    if (gate && !gate.value) {
      pending = true
      return
    }
    pending = false
    const ticket = (newest += 1)
    loading.value = true
    error.value = ''
    try {
      const body = await getBody<T>(path, { query })
      if (ticket === newest) data.value = body
    } catch (failure) {
      if (ticket !== newest) return
      data.value = empty()
      error.value = reportErrorText(failure, t(family.fallback))
    } finally {
      if (ticket === newest) loading.value = false
    }
  }

  const sources: WatchSource[] = [
    () => inputs.dateFrom,
    () => inputs.dateTo,
    () => inputs.reload?.period,
  ]
  if (family.studio)
    sources.push(
      () => inputs.selectedStudio?.id,
      () => inputs.reload?.studio,
    )
  watch(sources, () => void load(), { immediate: true })
  if (gate)
    watch(gate, (open) => {
      if (open && pending) void load()
    })
  return { data, loading, error }
}

/** A loader of a family with one report per panel, named by the last path segment. */
function perReport(prefix: string, fallback: string) {
  const family: ReportFamily = { fallback, studio: true }
  return <T>(
    report: string,
    inputs: ReportInputs,
    empty: () => T,
    gate?: Readonly<Ref<boolean>>,
  ): ReportState<T> =>
    loadReport(family, `/dashboard/${prefix}/${encodeURIComponent(report)}`, inputs, empty, gate)
}

/** A loader of a family whose one answer all panels of its view share. */
function shared(path: string, fallback: string, studio = true) {
  const family: ReportFamily = { fallback, studio }
  return <T>(inputs: ReportInputs, empty: () => T, gate?: Readonly<Ref<boolean>>): ReportState<T> =>
    loadReport(family, path, inputs, empty, gate)
}

export const useDailyOverviewReport = perReport(
  'daily-overview',
  messageKey('auto.views.backoffice.dashboard.daily.overview.utils.793'),
)
export const useBusinessSummaryReport = perReport(
  'business-summary',
  messageKey('auto.views.backoffice.dashboard.business.summary.utils.719'),
)
export const useProcurementSummaryReport = perReport(
  'procurement-summary',
  messageKey('auto.views.backoffice.dashboard.procurement.summary.utils.840'),
)
export const useDiscountedSalesReport = shared(
  '/dashboard/discounted-sales',
  messageKey('auto.views.backoffice.dashboard.discounted.sales.utils.811'),
)
export const useCommissionSummaryReport = shared(
  '/dashboard/commission-summary',
  messageKey('auto.views.backoffice.dashboard.commission.summary.utils.744'),
)
export const useCashMovementsReport = shared(
  '/dashboard/cash-movements',
  messageKey('auto.views.backoffice.dashboard.cash.movements.utils.731'),
)
export const useCashierSessionsReport = shared(
  '/dashboard/cashier-sessions',
  messageKey('dashboardAnalytics.sessionsLoadFailed'),
)
// The e-mail figures are the company's: no studio in the query, and a studio change loads nothing.
export const useEmailStatsReport = shared(
  '/dashboard/email-stats',
  messageKey('auto.views.backoffice.dashboard.email.stats.utils.823'),
  false,
)

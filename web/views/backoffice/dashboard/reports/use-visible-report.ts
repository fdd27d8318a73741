import type { Ref } from 'vue'
import type { ReportInputs, ReportState } from './report-loader'
import { useHasBeenVisible } from './use-has-been-visible'

type PerReportLoader = <T>(
  report: string,
  inputs: ReportInputs,
  empty: () => T,
  gate?: Readonly<Ref<boolean>>,
) => ReportState<T>

/**
 * A panel's report, held back until the panel has been in view: bind `el` to
 * the panel's root.
 */
export function useVisibleReport<T>(
  loader: PerReportLoader,
  report: string,
  inputs: ReportInputs,
  empty: () => T,
) {
  const { el, hasBeenVisible } = useHasBeenVisible()
  return { el, ...loader(report, inputs, empty, hasBeenVisible) }
}

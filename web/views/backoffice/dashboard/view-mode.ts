import { computed, inject, ref, type InjectionKey, type Ref } from 'vue'
import type { DisplayMode } from './dashboard-filter'

/** What the dashboard shell provides to every report below it. */
export const DASHBOARD_VIEW_MODE = 'dashboardViewMode' as unknown as InjectionKey<
  Readonly<Ref<DisplayMode>>
>

/** The display mode of the dashboard around the caller; "default" outside a dashboard. */
export function useDashboardViewMode() {
  const mode = inject(DASHBOARD_VIEW_MODE, ref<DisplayMode>('default'))
  const viewMode = computed<DisplayMode>(() => mode.value)
  const isListView = computed(() => mode.value === 'list')
  return { viewMode, isListView }
}

// Test-only entry (built by the e2e suite, never part of the app build): the
// dashboard shell whose first view is a page of report panels over the kit,
// so the kit's loading, gating and display modes run against the stand-in
// before the report pages themselves exist.
import { createApp, h } from 'vue'
import { createPinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n } from '@/core/i18n'
import { provideApiServices } from '@/services/api-service-factory'
import { ANALYTICS_SETTINGS, builtAnalyticsSettings } from '../analytics/embed-token'
import DashboardView from '../DashboardView.vue'
import { DASHBOARD_VIEWS, INITIAL_VIEW } from '../dashboard-views'
import '@/core/style.css'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const views = DASHBOARD_VIEWS.map((row) =>
  row.id === INITIAL_VIEW ? { ...row, load: () => import('./HarnessReportView.vue') } : row,
)

const app = createApp({ setup: () => () => h(DashboardView, { views }) })
app.use(createPinia())
app.use(i18n)
app.use(
  createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/', component: { render: () => null } }],
  }),
)
provideApiServices(app)
// "?analytics=unset": the detailed statistics page as a build without its signing key shows it.
if (new URLSearchParams(location.search).get('analytics') === 'unset')
  app.provide(ANALYTICS_SETTINGS, { ...builtAnalyticsSettings(), embedKey: '' })
// Shown by itself, the component has no screen to bring its texts: all of them come first.
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#dashboard'))

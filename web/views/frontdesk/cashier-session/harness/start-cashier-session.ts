// Test-only entry (built by the e2e suite, never part of the app build): shows
// the opening panel by itself, as the dashboard's checkout column holds it,
// with the id of the session the store now holds.
import { createApp, h } from 'vue'
import { createPinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n } from '@/core/i18n'
import { Toaster } from '@/core/components'
import { useAppState } from '@/core/stores/app-state'
import { StartCashierSessionView } from '..'
import '@/core/style.css'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const router = createRouter({
  history: createMemoryHistory(),
  routes: [
    { path: '/', component: { render: () => null } },
    { path: '/settings/machines', name: 'settings_machines', component: { render: () => null } },
  ],
})

const app = createApp({
  setup() {
    const state = useAppState()
    return () =>
      h('div', { class: 'max-w-md' }, [
        h(StartCashierSessionView),
        h('output', { 'data-testid': 'stored-session' }, String(state.cashierSession?.id ?? '')),
        h(Toaster),
      ])
  },
})
app.use(createPinia())
app.use(router)
app.use(i18n)
// Shown by itself, the component has no screen to bring its texts: all of them come first.
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#start-cashier-session'))

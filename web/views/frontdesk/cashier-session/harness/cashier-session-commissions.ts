// Test-only entry (built by the e2e suite, never part of the app build): shows
// the commission tab of the session named by `?session=`, as the session
// details dialog holds it.
import { createApp, h } from 'vue'
import { createPinia } from 'pinia'
import { i18n } from '@/core/i18n'
import { CashierSessionCommissionList } from '..'
import '@/core/style.css'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const session = new URLSearchParams(location.search).get('session') ?? ''
const app = createApp({
  setup: () => () => h(CashierSessionCommissionList, { cashierSession: { id: session } }),
})
app.use(createPinia())
app.use(i18n)
// Shown by itself, the component has no screen to bring its texts: all of them come first.
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#cashier-session-commissions'))

// Test-only entry (built by the e2e suite, never part of the app build): shows
// the fiscal device panel by itself, for the cashier session named in the
// query, the way the dashboard's checkout column will hold it.
import { createApp, h } from 'vue'
import { createPinia } from 'pinia'
import { i18n } from '@/core/i18n'
import { Toaster } from '@/core/components'
import { FiscalDeviceStatusPanel } from '..'
import '@/core/style.css'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const cashierSessionId = new URLSearchParams(location.search).get('session') ?? ''

const app = createApp({
  setup() {
    return () =>
      h('div', { class: 'max-w-sm' }, [
        h(FiscalDeviceStatusPanel, { cashierSessionId }),
        h(Toaster),
      ])
  },
})
app.use(createPinia())
app.use(i18n)
// Shown by itself, the component has no screen to bring its texts: all of them come first.
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#fiscal-device-status'))

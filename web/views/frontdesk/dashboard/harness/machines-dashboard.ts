// Test-only entry (built by the e2e suite, never part of the app build): the
// bed dashboard by itself over the station's stored state, without the
// start-up that empties a stored cart, and with the page's event channel. It
// lists the cart's sessions as they stand in the store.
import { computed, createApp, h } from 'vue'
import { createPinia } from 'pinia'
import { i18n } from '@/core/i18n'
import { Toaster } from '@/core/components'
import { useAppState } from '@/core/stores/app-state'
import { useCheckoutState } from '@/core/stores/checkout-state'
import { provideApiServices } from '@/services/api-service-factory'
import { openSyncEventChannel } from '@/services/sse-handler'
import MachinesDashboard from '../MachinesDashboard.vue'
import '@/core/style.css'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const query = new URLSearchParams(location.search)

const app = createApp({
  setup() {
    const checkout = useCheckoutState()
    const sessions = computed(() =>
      JSON.stringify(
        checkout.sessions.map((s) => ({ device: s.device.id, seconds: s.seconds, parts: s.parts })),
      ),
    )
    return () =>
      h('div', { class: 'p-6' }, [
        h('pre', { 'data-testid': 'harness-cart' }, sessions.value),
        h(MachinesDashboard),
        h(Toaster),
      ])
  },
})
app.use(createPinia())
app.use(i18n)
provideApiServices(app)
useAppState().setUser({ id: query.get('user') ?? 'a-1' })
openSyncEventChannel()
// Shown by itself, the component has no screen to bring its texts: all of them come first.
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#machines-dashboard'))

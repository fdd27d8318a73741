// Test-only entry (built by the e2e suite, never part of the app build): shows
// one POS dialog by itself, the way the device screens would open it, and
// writes what it emitted onto the page.
import { createApp, h, ref } from 'vue'
import { createPinia } from 'pinia'
import { i18n } from '@/core/i18n'
import { Toaster } from '@/core/components'
import { provideApiServices } from '@/services/api-service-factory'
import {
  PosDeviceEditModal,
  PosTerminalCreateModal,
  PosTerminalDeveloperModeModal,
  PosTerminalPaymentTestModal,
} from '@/core/pos-terminals'
import '@/core/style.css'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const query = new URLSearchParams(location.search)
const id = query.get('id') ?? ''
const events = ref<string[]>([])
const open = ref(true)
const note = (line: string) => (events.value = [...events.value, line])
const close = () => {
  note('close')
  open.value = false
}

function dialog() {
  switch (query.get('dialog')) {
    case 'edit':
      return h(PosDeviceEditModal, {
        id,
        open: open.value,
        onClose: close,
        onSaved: (answer: unknown) => note(`saved ${JSON.stringify(answer)}`),
      })
    case 'payment':
      return h(PosTerminalPaymentTestModal, { open: open.value, terminalId: id, onClose: close })
    case 'handbook':
      return h(PosTerminalDeveloperModeModal, { open: open.value, onClose: close })
    default:
      return h(PosTerminalCreateModal, { id: open.value ? 'create' : '', onClose: close })
  }
}

const app = createApp({
  setup() {
    return () =>
      h('div', [
        h(
          'ul',
          { 'data-testid': 'harness-events' },
          events.value.map((e) => h('li', e)),
        ),
        dialog(),
        h(Toaster),
      ])
  },
})
app.use(createPinia())
app.use(i18n)
provideApiServices(app)
// Shown by itself, the component has no screen to bring its texts: all of them come first.
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#pos-terminals'))

// Test-only entry (built by the e2e suite, never part of the app build): the customer
// profile by itself for the customer named in the query, as the checkout screen opens
// it (`change=1` allows the card change), with what it reported to its opener.
import { createApp, h, ref } from 'vue'
import { createPinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { i18n } from '@/core/i18n'
import { Toaster } from '@/core/components'
import UserDetailsModal from '@/core/customers/UserDetailsModal.vue'
import '@/core/style.css'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const query = new URLSearchParams(location.search)
const router = createRouter({
  history: createMemoryHistory(),
  routes: [{ path: '/', component: { render: () => null } }],
})

const app = createApp({
  setup() {
    const userId = ref(query.get('user') ?? '')
    const reported = ref<string[]>([])
    const report = (name: string) => (payload?: unknown) =>
      reported.value.push(payload === undefined ? name : `${name} ${JSON.stringify(payload)}`)
    return () =>
      h('div', [
        h(UserDetailsModal, {
          userId: userId.value,
          barcodeChangeEnabled: query.get('change') === '1',
          onClose: () => {
            report('close')()
            userId.value = ''
          },
          onBarcodeAssigned: report('barcodeAssigned'),
          onBarcodeUnassigned: report('barcodeUnassigned'),
        }),
        h('output', { 'data-testid': 'reported' }, reported.value.join('\n')),
        h(Toaster),
      ])
  },
})
app.use(createPinia())
app.use(router)
app.use(i18n)
// Shown by itself, the component has no screen to bring its texts: all of them come first.
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#user-details'))

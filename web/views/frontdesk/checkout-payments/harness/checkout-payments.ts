// Test-only entry (built by the e2e suite, never part of the app build): the payment
// actions of one checkout (named in the query) hosted as the checkout details host
// them: the details keep the record and its first payment, take the changes the
// actions report, and forget the first payment until the payments list answers again.
import { createApp, defineComponent, h, ref } from 'vue'
import { createPinia } from 'pinia'
import { i18n } from '@/core/i18n'
import { Toaster } from '@/core/components'
import { TooltipProvider } from '@/core/ui/tooltip'
import { useAppState } from '@/core/stores/app-state'
import { apiServiceFactory, provideApiServices } from '@/services/api-service-factory'
import type { CashierSession, Checkout } from '@/services/models'
import { getBody } from '@/services/api-service'
import CheckoutPaymentActions from '../CheckoutPaymentActions.vue'
import { loadItems, loadPayments } from '../payment-requests'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const query = new URLSearchParams(location.search)
const checkoutId = query.get('checkout') ?? ''

const Host = defineComponent({
  setup() {
    const record = ref<Checkout | null>(null)
    const firstPayment = ref<Record<string, unknown> | null>(null)
    const hasItems = ref(true)
    const changes = ref<unknown[]>([])

    async function loadLists() {
      firstPayment.value = null
      hasItems.value = true
      const [payments, items] = await Promise.all([loadPayments(checkoutId), loadItems(checkoutId)])
      firstPayment.value = (payments[0] as Record<string, unknown> | undefined) ?? null
      hasItems.value = items.length > 0
    }
    async function start() {
      const app = useAppState()
      // The header keeps the studio's open cashier session in the store.
      const session = await getBody<CashierSession>('/cashier-sessions')
      app.setCashierSession(session?.id ? session : null)
      record.value = (await apiServiceFactory
        .getService('checkoutApiService')
        .getOne(checkoutId)) as Checkout
      await loadLists()
    }
    void start()

    return () =>
      h(TooltipProvider, null, () =>
        h('div', { class: 'flex flex-col gap-4 p-6' }, [
          record.value
            ? h(CheckoutPaymentActions, {
                checkout: record.value,
                firstPayment: firstPayment.value,
                hasItems: hasItems.value,
                onCheckoutChanged: (fields: Partial<Checkout>) => {
                  changes.value.push({ checkout: fields })
                  record.value = { ...record.value, ...fields }
                  void loadLists()
                },
                onPaymentChanged: (fields: Record<string, unknown>) => {
                  changes.value.push({ payment: fields })
                  if (firstPayment.value) firstPayment.value = { ...firstPayment.value, ...fields }
                },
              })
            : null,
          h('pre', { 'data-testid': 'harness-changes' }, JSON.stringify(changes.value)),
          h(Toaster),
        ]),
      )
  },
})

const app = createApp(Host)
app.use(createPinia())
app.use(i18n)
provideApiServices(app)
useAppState().setUser({ id: query.get('user') ?? 'a-1' })
// Shown by itself, the component has no screen to bring its texts: all of them come first.
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#checkout-payments'))

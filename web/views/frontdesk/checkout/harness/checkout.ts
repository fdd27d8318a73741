// Test-only entry (built by the e2e suite, never part of the app build): the
// checkout over the station's stored cart, hosted the simplest way the cart
// column does it. It lists the events the checkout sent, and each payment step
// slot shows the props it was given.
import { createApp, defineComponent, h, ref } from 'vue'
import { createPinia } from 'pinia'
import { i18n } from '@/core/i18n'
import { Toaster } from '@/core/components'
import { TooltipProvider } from '@/core/ui/tooltip'
import { useAppState } from '@/core/stores/app-state'
import { useCheckoutState } from '@/core/stores/checkout-state'
import type { CartPass, CartProductLine, CartSession } from '@/core/stores/cart-entries'
import { provideApiServices } from '@/services/api-service-factory'
import type { Id, User } from '@/services/models'
import type { DiscountValues } from '../discount'
import type { CheckoutViewState } from '@/core/sales/bed-grid'
import CheckoutSummary from '../CheckoutSummary.vue'
import UserState from '../UserState.vue'
import PassState from '../PassState.vue'
import UserSearchModal from '../UserSearchModal.vue'
import { removeNewPass } from '@/core/stores/cart-entries'
import type { CreatedCheckout } from '../checkout-requests'
import type { StepCheckout, StepPayment } from '../checkout-steps'
import { loadTextGroups, TEXT_GROUPS } from '@/core/i18n'

const query = new URLSearchParams(location.search)

const Host = defineComponent({
  setup() {
    const cart = useCheckoutState()
    const events = ref<unknown[]>([])
    const checkout = ref<StepCheckout | null>(null)
    const payment = ref<StepPayment | null>(null)
    const sessions = ref<unknown[] | null>(null)
    const searchOpen = ref(false)
    const view = ref<CheckoutViewState>((query.get('view') as CheckoutViewState) ?? 'devices')
    const log = (name: string) => (payload?: unknown) => events.value.push({ name, payload })

    function reset() {
      checkout.value = null
      payment.value = null
      sessions.value = null
      void cart.resetCheckoutState()
    }
    function finalize(answer: CreatedCheckout) {
      log('finalize')(answer)
      if (answer.payment?.mode === 'nothing') return reset()
      checkout.value = answer.checkout
      payment.value = answer.payment
      sessions.value = answer.sessions
    }
    function takeUser(payload: { user: User | null }) {
      log('user')(payload)
      cart.setUser(payload.user)
    }
    function showView(payload: { state: CheckoutViewState }) {
      log('state')(payload)
      view.value = payload.state
    }
    const step = (name: string) => (given: Record<string, unknown>) =>
      h('pre', { 'data-testid': `step-${name}` }, JSON.stringify(given))

    return () =>
      h(TooltipProvider, null, () =>
        h('div', { class: 'p-6 flex gap-6' }, [
          h('div', { class: 'w-96 flex flex-col gap-3' }, [
            h(UserState, {
              user: cart.user as User | null,
              onSearch: () => (searchOpen.value = true),
              onUser: takeUser,
            }),
            h(PassState, {
              viewState: view.value,
              passes: cart.passes as CartPass[],
              user: cart.user as User | null,
              'onRemove-pass': ({ index }: { index: number }) => removeNewPass(cart, index),
              'onUpdate-pass': (payload: { id: Id; pass: DiscountValues }) =>
                cart.updatePass(payload.id, { ...payload.pass }),
              onState: showView,
              onUser: takeUser,
            }),
            h(UserSearchModal, {
              open: searchOpen.value,
              onClose: () => (searchOpen.value = false),
              onUser: (payload: { user: User | null }) => {
                searchOpen.value = false
                takeUser(payload)
              },
            }),
            h(
              CheckoutSummary,
              {
                passes: cart.passes as CartPass[],
                items: cart.cart as CartProductLine[],
                sessions: cart.sessions as CartSession[],
                viewState: view.value,
                user: cart.user as User | null,
                barcodeAssigned: query.get('assigned') ?? '',
                barcodeUnassigned: '',
                checkout: checkout.value,
                payment: payment.value,
                browningSessionsResult: sessions.value,
                onFinalize: finalize,
                onReset: () => {
                  log('reset')()
                  reset()
                },
                onUser: takeUser,
                onState: showView,
                onCampaigns: log('campaigns'),
                onPay: log('pay'),
                onFulfill: log('fulfill'),
                onChangePaymentMethod: log('changePaymentMethod'),
              },
              { card: step('card'), cash: step('cash'), fulfill: step('fulfill') },
            ),
          ]),
          h(
            'pre',
            { 'data-testid': 'harness-events', class: 'text-xs' },
            JSON.stringify(events.value),
          ),
          h(
            'pre',
            { 'data-testid': 'harness-cart', class: 'text-xs' },
            JSON.stringify({ items: cart.cart, passes: cart.passes, prev: cart.prevCheckoutId }),
          ),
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
void loadTextGroups(TEXT_GROUPS).then(() => app.mount('#checkout'))

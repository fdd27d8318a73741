import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, type SetupContext } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { resetToasts, useToast } from '@/core/components/use-toast'
import { createCatalogues } from '@/core/i18n'
import { useCheckoutState } from '@/core/stores/checkout-state'
import { ApiFailure } from '@/services/api-client'

const steps = vi.hoisted(() => ({
  payCheckout: vi.fn(),
  changePaymentMode: vi.fn(),
  fulfillCheckout: vi.fn(),
}))
vi.mock('../checkout-payments/payment-requests', () => steps)
vi.mock('./column-requests', () => ({ loadUserPasses: vi.fn(async () => []) }))

// The bed grid and the column are stood in for: what is under test is how the
// dashboard answers the steps the column reports.
const grid = vi.hoisted(() => ({ switchView: vi.fn(), releaseCartBeds: vi.fn() }))
vi.mock('./MachinesDashboard.vue', () => ({
  default: {
    setup(_props: unknown, { slots, expose }: SetupContext) {
      expose(grid)
      return () => h('div', slots.checkout?.({ view: 'checkout', removeSession: () => {} }))
    },
  },
}))
vi.mock('./CheckoutColumn.vue', () => ({
  default: {
    name: 'CheckoutColumnStandIn',
    props: {
      viewState: { type: String, default: '' },
      checkout: { type: Object, default: null },
      payment: { type: Object, default: null },
      browningSessionsResult: { type: Array, default: null },
      payError: { type: String, default: '' },
    },
    emits: ['finalize', 'pay', 'fulfill', 'changePaymentMethod'],
    setup: () => () => h('div'),
  },
}))
vi.mock('../checkout/UserSearchModal.vue', () => ({ default: defineComponent(() => () => null) }))
vi.mock('../checkout-payments/PayWithKiosk.vue', () => ({
  default: defineComponent(() => () => null),
}))

const { default: FrontDeskDashboard } = await import('./FrontDeskDashboard.vue')

const REFUSED = 'A pénztárgép nem válaszol'
const refusal = () =>
  new ApiFailure('answer', 'status 502', {
    status: 502,
    statusText: '',
    headers: {},
    body: { message: REFUSED, statusCode: 502 },
  })
const CHECKOUT = { id: 'ck-1', status: 'created' }
const PAYMENT = { id: 'pm-1', mode: 'cash' }
const LINE = { product: { id: 'p-1', name: 'Krém' }, quantity: 1 }

beforeEach(() => {
  vi.clearAllMocks()
  localStorage.clear()
  localStorage.setItem('kestrow_AppState', JSON.stringify({ id: 's-1' }))
  setActivePinia(createPinia())
  resetToasts()
})

async function runningPurchase() {
  const cart = useCheckoutState()
  cart.setUser({ id: 'u-1', firstName: 'Anna' })
  cart.addCartItem(structuredClone(LINE) as never)
  const wrapper = mount(FrontDeskDashboard, { global: { plugins: [createCatalogues()] } })
  await flushPromises()
  const column = wrapper.findComponent({ name: 'CheckoutColumnStandIn' })
  column.vm.$emit('finalize', { checkout: CHECKOUT, payment: PAYMENT, sessions: [] })
  await flushPromises()
  return column
}

type Column = Awaited<ReturnType<typeof runningPurchase>>

describe('a checkout step the back end refuses', () => {
  it.each([
    {
      step: 'pay',
      request: steps.payCheckout,
      send: (c: Column) =>
        c.vm.$emit('pay', { checkoutId: 'ck-1', paymentId: 'pm-1', paidAmount: 5000 }),
      answer: { status: 'paid' },
      payError: REFUSED,
      done: (c: Column) => expect(c.props('checkout')).toMatchObject({ status: 'paid' }),
    },
    {
      step: 'payment-mode change',
      request: steps.changePaymentMode,
      send: (c: Column) => c.vm.$emit('changePaymentMethod', 'card'),
      answer: undefined,
      payError: '',
      done: (c: Column) => expect(c.props('payment')).toMatchObject({ mode: 'card' }),
    },
    {
      step: 'fulfilment',
      request: steps.fulfillCheckout,
      send: (c: Column) => c.vm.$emit('fulfill', { checkoutId: 'ck-1', items: [] }),
      answer: undefined,
      payError: '',
      done: (c: Column) => {
        expect(c.props('checkout')).toBeNull()
        expect(useCheckoutState().cart).toEqual([])
        expect(grid.switchView).toHaveBeenCalledWith('devices')
      },
    },
  ])(
    'a failed $step says "Hiba történt" with the reason and keeps the step; a retry goes on',
    async ({ request, send, answer, payError, done }) => {
      const column = await runningPurchase()
      request.mockRejectedValueOnce(refusal())
      send(column)
      await flushPromises()

      expect(useToast().toasts.value.map((t) => [t.title, t.description, t.variant])).toEqual([
        ['Hiba történt', REFUSED, 'destructive'],
      ])
      expect(column.props('checkout')).toEqual(CHECKOUT)
      expect(column.props('payment')).toEqual(PAYMENT)
      expect(column.props('payError')).toBe(payError)
      const cart = useCheckoutState()
      expect(cart.user).toMatchObject({ id: 'u-1' })
      expect(cart.cart).toEqual([LINE])
      expect(grid.releaseCartBeds).not.toHaveBeenCalled()
      expect(grid.switchView).not.toHaveBeenCalled()

      request.mockResolvedValueOnce(answer)
      send(column)
      await flushPromises()
      expect(request).toHaveBeenCalledTimes(2)
      done(column)
    },
  )
})

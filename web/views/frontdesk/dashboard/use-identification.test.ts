import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useCheckoutState } from '@/core/stores/checkout-state'
import type { User } from '@/services/models'

const requests = vi.hoisted(() => ({
  loadFreshUser: vi.fn(),
  searchUsers: vi.fn(),
  loadProductCatalogue: vi.fn(),
  loadProductStock: vi.fn(),
}))
vi.mock('./column-requests', () => requests)
const { useIdentification, PIN_DIALOG_DELAY_MS } = await import('./use-identification')
const { useCatalogue } = await import('./use-catalogue')

type Identification = ReturnType<typeof useIdentification>
let api: Identification
const closeSearch = vi.fn()

let catalogue: ReturnType<typeof useCatalogue>

function mountHost(options: { realCatalogue?: boolean } = {}) {
  const Host = defineComponent({
    setup() {
      catalogue = options.realCatalogue
        ? useCatalogue({ findCustomer: () => undefined })
        : ({ products: { value: [] } } as never)
      api = useIdentification({ catalogue, closeSearch })
      return () => h('div')
    },
  })
  return mount(Host, { global: { plugins: [createCatalogues()] } })
}

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
  localStorage.setItem('kestrow_AppState', JSON.stringify({ id: 's-1' }))
  setActivePinia(createPinia())
  vi.clearAllMocks()
})
afterEach(() => vi.useRealTimers())
// A host left mounted would keep listening to the page's keys.
enableAutoUnmount(afterEach)

describe('identification', () => {
  it('of two overlapping identifications only the later one counts', async () => {
    let answerFirst: (u: User) => void = () => undefined
    requests.loadFreshUser.mockImplementation((id: string) =>
      id === 'u-1'
        ? new Promise<User>((resolve) => (answerFirst = resolve))
        : Promise.resolve({ id, firstName: 'Bence' }),
    )
    mountHost()
    const first = api.identify({ id: 'u-1' })
    await api.identify({ id: 'u-2' })
    answerFirst({ id: 'u-1', pinCode: '1234' })
    await first
    vi.advanceTimersByTime(PIN_DIALOG_DELAY_MS)
    expect(useCheckoutState().user).toMatchObject({ id: 'u-2' })
    expect(api.pinOpen.value).toBe(false)
  })

  it('a PIN waits for the dialog; "Mégse" leaves the cart and a later right PIN enters without it', async () => {
    requests.loadFreshUser.mockResolvedValue({ id: 'u-1', pinCode: '1234', pin: '9' })
    mountHost()
    await api.identify({ id: 'u-1' })
    expect(api.pinOpen.value).toBe(false)
    vi.advanceTimersByTime(PIN_DIALOG_DELAY_MS)
    expect(api.pinOpen.value).toBe(true)
    api.cancelPin()
    expect(useCheckoutState().user).toBeNull()

    await api.identify({ id: 'u-1' })
    vi.advanceTimersByTime(PIN_DIALOG_DELAY_MS)
    api.typedPin.value = ' 1234 '
    expect(api.confirmPin()).toBe(true)
    expect(useCheckoutState().user).toEqual({ id: 'u-1' })
    expect(localStorage.getItem('kestrow_CheckoutState_user_s-1')).not.toContain('1234')
  })

  it('a failed fresh read identifies with the record given; a reader event with a customer in the cart is ignored', async () => {
    requests.loadFreshUser.mockRejectedValue(new Error('offline'))
    mountHost()
    await api.identify({ id: 'u-3', firstName: 'Csilla' })
    expect(useCheckoutState().user).toEqual({ id: 'u-3', firstName: 'Csilla' })
    window.dispatchEvent(new CustomEvent('user_auth', { detail: { userId: 'u-9' } }))
    await flushPromises()
    expect(requests.searchUsers).not.toHaveBeenCalled()
  })
})

/** What a keyboard-wedge reader types into the page body: the code and Enter. */
function scan(code: string) {
  for (const key of [...code, 'Enter'])
    document.body.dispatchEvent(new KeyboardEvent('keyup', { key, bubbles: true }))
}

describe('a scanned product barcode', () => {
  const CODE = '5991234567890'
  const CREAM = { id: 'p-1', name: 'Krém', barcodes: JSON.stringify([CODE]), price: 1500 }

  it('once the product grid has loaded the catalogue, each scan adds the product once and its stock is read once', async () => {
    requests.loadProductCatalogue.mockResolvedValue({ categories: [], products: [CREAM] })
    requests.loadProductStock.mockResolvedValue({ productId: 'p-1', available: 4 })
    mountHost({ realCatalogue: true })
    // What the grid does as it opens.
    await catalogue.ensureProducts()

    scan(CODE)
    await flushPromises()
    const cart = useCheckoutState()
    expect(cart.cart).toEqual([expect.objectContaining({ quantity: 1 })])
    expect(cart.cart[0]!.product).toMatchObject({ id: 'p-1' })

    scan(CODE)
    await flushPromises()
    expect(cart.cart).toEqual([expect.objectContaining({ quantity: 2 })])
    expect(requests.loadProductStock).toHaveBeenCalledTimes(1)
  })
})

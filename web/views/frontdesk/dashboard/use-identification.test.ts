import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useCheckoutState } from '@/core/stores/checkout-state'
import type { User } from '@/services/models'

const requests = vi.hoisted(() => ({ loadFreshUser: vi.fn(), searchUsers: vi.fn() }))
vi.mock('./column-requests', () => requests)
const { useIdentification, PIN_DIALOG_DELAY_MS } = await import('./use-identification')

type Identification = ReturnType<typeof useIdentification>
let api: Identification
const closeSearch = vi.fn()

function mountHost() {
  const catalogue = { products: { value: [] } } as never
  const Host = defineComponent({
    setup() {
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

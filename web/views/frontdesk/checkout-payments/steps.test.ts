import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import FulfillModal from './FulfillModal.vue'
import PayWithKiosk from './PayWithKiosk.vue'

const requests = vi.hoisted(() => ({ loadItems: vi.fn<(id: unknown) => Promise<unknown[]>>() }))
vi.mock('./payment-requests', () => requests)

let wrapper: VueWrapper | null = null
function mountStep(component: typeof FulfillModal | typeof PayWithKiosk, props: object) {
  wrapper = mount(component as typeof FulfillModal, {
    props: props as never,
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  return wrapper
}
const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)
const all = (id: string) => [...document.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)]
const text = (id: string) => q(id)?.textContent?.trim()
const PAID = { id: 'k-1', status: 'paid' }
const ITEMS = [
  { product: { id: 'pr-1', name: 'Napozókrém' }, quantity: 2 },
  { product: { id: 'pr-2', name: 'Szemüveg' }, quantity: 1 },
]
const SESSION = { id: 'bs-1', sequenceNumber: 7, device: { name: 'Szolárium 3' }, seconds: 600 }

beforeEach(() => {
  vi.useFakeTimers()
  setActivePinia(createPinia())
  useAppState().setStudio({ id: 's-1' })
  requests.loadItems.mockReset().mockResolvedValue([])
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  vi.useRealTimers()
})

describe('the product-issue step', () => {
  it.each([
    // studio setting, sessions, items, issued by itself
    ['nothing to hand over', false, [], [], []],
    [
      'items and the studio issuing them',
      true,
      [],
      ITEMS,
      [
        { productId: 'pr-1', quantity: 2 },
        { productId: 'pr-2', quantity: 1 },
      ],
    ],
    ['items without the studio setting', false, [], ITEMS, null],
    ['tanning sessions', true, [SESSION], [], null],
  ] as const)('with %s', async (_case, automatic, sessions, items, issued) => {
    useAppState().setStudio({ id: 's-1', automaticProductIssueInModal: automatic })
    requests.loadItems.mockResolvedValue([...items])
    mountStep(FulfillModal, { checkout: PAID, embedded: true, browningSessions: [...sessions] })
    await flushPromises()
    expect(requests.loadItems).toHaveBeenCalledWith('k-1')
    expect(wrapper!.emitted('done')).toEqual(
      issued === null ? undefined : [[{ checkoutId: 'k-1', items: issued }]],
    )
  })

  it('issues a checkout by itself only once', async () => {
    mountStep(FulfillModal, { checkout: PAID, embedded: true })
    await flushPromises()
    await wrapper!.setProps({ checkout: { ...PAID, status: 'created' } })
    await wrapper!.setProps({ checkout: { ...PAID } })
    await flushPromises()
    expect(wrapper!.emitted('done')).toHaveLength(1)
  })

  it('shows the tickets and the products, and locks its button for 3000 ms', async () => {
    requests.loadItems.mockResolvedValue(ITEMS)
    mountStep(FulfillModal, { checkout: PAID, embedded: true, browningSessions: [SESSION] })
    await flushPromises()
    expect(text('fulfill-step')).toContain('Kiadható termékek')
    expect(text('browning-session-ticket')).toContain('7')
    expect(text('fulfill-session')).toContain('Szolárium 3')
    const rows = all('fulfill-item').map((row) => [...row.children].map((c) => c.textContent))
    expect(rows).toEqual([
      ['Napozókrém', '2 db'],
      ['Szemüveg', '1 db'],
    ])
    const button = q('fulfill-finish') as HTMLButtonElement
    expect(button.textContent?.trim()).toBe('Kiadtam a termékeket')
    button.click()
    button.click()
    await flushPromises()
    expect(wrapper!.emitted('done')).toHaveLength(1)
    expect(button.disabled).toBe(true)
    await vi.advanceTimersByTimeAsync(3000)
    await flushPromises()
    expect(button.disabled).toBe(false)
  })

  it('with sessions only, says there is no product and goes on with "Tovább"', async () => {
    requests.loadItems.mockRejectedValue(new Error('offline'))
    mountStep(FulfillModal, { checkout: PAID, embedded: true, browningSessions: [] })
    await flushPromises()
    // A failed items request runs no check: nothing is issued unasked.
    expect(wrapper!.emitted('done')).toBeUndefined()
    expect(text('fulfill-empty')).toBe('Nincs kiadható termék a vásárlásban.')
    expect(text('fulfill-finish')).toBe('Tovább')
  })

  it('as a dialog, is open while the checkout is paid and closes with "Kiadás később"', async () => {
    requests.loadItems.mockResolvedValue(ITEMS)
    mountStep(FulfillModal, { checkout: { id: 'k-1', status: 'created' } })
    await flushPromises()
    expect(q('fulfill-step')).toBeNull()
    await wrapper!.setProps({ checkout: PAID })
    await flushPromises()
    expect(text('modal-close')).toBe('Kiadás később')
    q('modal-close')!.click()
    expect(wrapper!.emitted('close')).toHaveLength(1)
  })
})

describe('the kiosk notice', () => {
  const KIOSK = { id: 'p-1', mode: 'kiosk' }
  const CREATED = { id: 'k-1', status: 'created' }

  it('counts down from 0:05 and closes by itself after 5 s', async () => {
    mountStep(PayWithKiosk, { checkout: CREATED, payment: KIOSK })
    await flushPromises()
    expect(text('kiosk-countdown')).toBe('Automatikus bezárás 0:05 másodpercen belül.')
    await vi.advanceTimersByTimeAsync(4000)
    expect(text('kiosk-countdown')).toBe('Automatikus bezárás 0:01 másodpercen belül.')
    expect(wrapper!.emitted('close')).toBeUndefined()
    await vi.advanceTimersByTimeAsync(1000)
    await flushPromises()
    expect(wrapper!.emitted('close')).toHaveLength(1)
    expect(q('pay-with-kiosk')).toBeNull()
  })

  it('closed by hand, leaves no countdown running; opened again, starts from 5', async () => {
    mountStep(PayWithKiosk, { checkout: CREATED, payment: KIOSK })
    await vi.advanceTimersByTimeAsync(2000)
    q('modal-close')!.click()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(wrapper!.emitted('close')).toHaveLength(1)
    await wrapper!.setProps({ payment: { ...KIOSK, mode: 'cash' } })
    await wrapper!.setProps({ payment: KIOSK })
    await flushPromises()
    expect(text('kiosk-countdown')).toContain('0:05')
  })

  it('stays shut for a payment of another mode', async () => {
    mountStep(PayWithKiosk, { checkout: CREATED, payment: { id: 'p-1', mode: 'cash' } })
    await vi.advanceTimersByTimeAsync(6000)
    expect(q('pay-with-kiosk')).toBeNull()
    expect(wrapper!.emitted('close')).toBeUndefined()
  })
})

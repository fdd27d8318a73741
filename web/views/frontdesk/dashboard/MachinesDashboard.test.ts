import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { useCheckoutState } from '@/core/stores/checkout-state'

const requests = vi.hoisted(() => ({
  loadBeds: vi.fn(),
  loadOpenCashierSession: vi.fn(),
  confirmCleaning: vi.fn(),
  hardResetPath: (id: string) => `/devices/${id}/hard-reset`,
}))
vi.mock('./bed-requests', () => requests)
const reservations = vi.hoisted(() => ({ reserveDevice: vi.fn(), unreserveDevice: vi.fn() }))
vi.mock('@/core/stores/cart-entries', async (original) => ({
  ...(await original<object>()),
  ...reservations,
}))
const stream = vi.hoisted(() => ({ onStatus: (_: string) => {}, close: vi.fn() }))
vi.mock('@/services/dashboard-stream', () => ({
  openDashboardStream: (_company: string, onStatus: (text: string) => void) => {
    stream.onStatus = onStatus
    return stream.close
  },
}))

const { default: MachinesDashboard } = await import('./MachinesDashboard.vue')

const BEDS = [
  { id: 'd-1', type: 'lay_down_tanning_bed', status: 'ready', placeNumber: 1, minutePrice: 100 },
  { id: 'd-2', type: 'stand_up_tanning_bed', status: 'cleaning', placeNumber: 2 },
]

beforeEach(() => {
  vi.clearAllMocks()
  localStorage.clear()
  localStorage.setItem('kestrow_AppState', JSON.stringify({ id: 's-1' }))
  setActivePinia(createPinia())
  useAppState().setUser({ id: 'a-1' })
  requests.loadBeds.mockResolvedValue(structuredClone(BEDS))
  requests.loadOpenCashierSession.mockResolvedValue({ id: 'cs-1', startedBy: { userId: 'a-1' } })
  requests.confirmCleaning.mockResolvedValue(undefined)
  reservations.reserveDevice.mockResolvedValue(undefined)
  reservations.unreserveDevice.mockResolvedValue(undefined)
})
afterEach(() => {
  document.body.innerHTML = ''
  vi.useRealTimers()
})

async function mountDashboard() {
  const wrapper = mount(MachinesDashboard, {
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  return wrapper
}
const card = (id: string) =>
  document.querySelector<HTMLElement>(`[data-testid="bed-card"][data-bed-id="${id}"]`)!
const dialOpen = () => document.querySelector('[data-testid="time-selector"]') !== null
const reservation = (detail: unknown) =>
  window.dispatchEvent(new CustomEvent('device_reservation', { detail }))

describe('MachinesDashboard', () => {
  it('a reservation by this station changes nothing; one by another closes the open dial', async () => {
    await mountDashboard()
    card('d-1').click()
    await flushPromises()
    expect(dialOpen()).toBe(true)
    reservation({ deviceId: useAppState().uuid, tanningBedDeviceId: 'd-1', reserved: true })
    await flushPromises()
    expect(dialOpen()).toBe(true)
    reservation({
      payload: JSON.stringify({ deviceId: 'other', tanningBedDeviceId: 'd-1', reserved: true }),
    })
    await flushPromises()
    expect(dialOpen()).toBe(false)
    expect(card('d-1').dataset.reservedElsewhere).toBe('true')
  })

  it.each([
    ['no cashier session is open', {}, 'd-1'],
    ['the bed waits for cleaning', { id: 'cs-1', startedBy: { userId: 'a-1' } }, 'd-2'],
  ])('no dial when %s', async (_n, session, bed) => {
    requests.loadOpenCashierSession.mockResolvedValue(session)
    await mountDashboard()
    card(bed).click()
    await flushPromises()
    expect(dialOpen()).toBe(false)
  })

  it('removing a session restored from storage frees its bed at once and releases it', async () => {
    localStorage.setItem(
      'kestrow_CheckoutState_sessions_s-1',
      JSON.stringify([{ device: { id: 'd-1', reserved: true }, seconds: 600, parts: [] }]),
    )
    requests.loadBeds.mockResolvedValue([{ ...BEDS[0], reserved: true }, BEDS[1]])
    const wrapper = await mountDashboard()
    expect(card('d-1').dataset.inCart).toBe('true')
    ;(wrapper.vm as unknown as { removeSession: (i: number) => void }).removeSession(0)
    await flushPromises()
    expect(card('d-1').dataset.inCart).toBe('false')
    expect(card('d-1').dataset.reservedElsewhere).toBe('false')
    expect(reservations.unreserveDevice).toHaveBeenCalledWith('d-1')
    expect(reservations.reserveDevice).not.toHaveBeenCalled()
    expect(useCheckoutState().sessions).toEqual([])
  })

  it('the cleaning clock keeps its start through a stream event; confirming sends it and makes the bed ready', async () => {
    vi.useFakeTimers({ now: Date.parse('2026-12-16T08:00:00Z') })
    requests.loadBeds.mockResolvedValue([
      BEDS[0],
      { ...BEDS[1], lastEnteredCleaningAt: '2026-12-16T07:58:55Z' },
    ])
    await mountDashboard()
    vi.advanceTimersByTime(1000)
    await flushPromises()
    expect(card('d-2').textContent).toContain('Kitakarítottam a gépet (01:06)')
    stream.onStatus(JSON.stringify({ deviceId: 'd-2', status: 'cleaning', thin: true }))
    card('d-2').querySelector<HTMLElement>('[data-testid="bed-cleaned"]')!.click()
    await flushPromises()
    expect(requests.confirmCleaning).toHaveBeenCalledWith('d-2', 66)
    expect(card('d-2').dataset.status).toBe('ready')
  })

  it('leaving the screen ends its stream and keeps the cart', async () => {
    const wrapper = await mountDashboard()
    useCheckoutState().addSession({ device: { id: 'd-1' }, seconds: 60, parts: [] })
    wrapper.unmount()
    expect(stream.close).toHaveBeenCalled()
    expect(reservations.unreserveDevice).not.toHaveBeenCalled()
    expect(useCheckoutState().sessions).toHaveLength(1)
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { useCheckoutState } from '@/core/stores/checkout-state'
import { accessibleName } from '@/testing/modal-probe'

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

async function mountDashboard(props: { singleLines?: boolean } = {}) {
  const wrapper = mount(MachinesDashboard, {
    props,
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

describe('the bed number, the keyboard’s way to choose a bed', () => {
  const OPEN_SESSION = { id: 'cs-1', startedBy: { userId: 'a-1' } }
  const numberOf = (id: string) =>
    card(id).querySelector<HTMLElement>('button[data-testid="bed-choose"]')

  it('is a button named after the bed, with its state, that opens the dial as the card does', async () => {
    requests.loadBeds.mockResolvedValue([{ ...BEDS[0], status: 'browning' }, BEDS[1]])
    await mountDashboard()
    const number = numberOf('d-1')!
    expect(number.getAttribute('aria-label')).toBe('1. gép')
    const described = document.getElementById(number.getAttribute('aria-describedby')!)
    expect(described?.textContent?.trim()).toBe('Barnítás folyamatban')
    number.click()
    await flushPromises()
    expect(dialOpen()).toBe(true)
    expect(accessibleName(document.querySelector('[role="dialog"]')!)).toBe('Szoláriumidő: 1. gép')
  })

  it.each([
    ['ready', { status: 'ready' }, OPEN_SESSION, null],
    ['offline', { status: 'offline' }, OPEN_SESSION, null],
    ['in error', { status: 'error' }, OPEN_SESSION, null],
    ['waiting for cleaning', { status: 'cleaning' }, OPEN_SESSION, 'true'],
    ['disabled', { status: 'disabled' }, OPEN_SESSION, 'true'],
    ['reserved by another purchase', { reserved: true }, OPEN_SESSION, 'true'],
    ['ready with no cashier session open', { status: 'ready' }, {}, 'true'],
  ])(
    'of a bed %s is marked unavailable only when a press does nothing',
    async (_n, bed, session, unavailable) => {
      requests.loadBeds.mockResolvedValue([{ ...BEDS[0], ...bed }])
      requests.loadOpenCashierSession.mockResolvedValue(session)
      await mountDashboard()
      expect(numberOf('d-1')!.getAttribute('aria-disabled')).toBe(unavailable)
      numberOf('d-1')!.click()
      await flushPromises()
      expect(dialOpen()).toBe(unavailable === null)
    },
  )

  it('of a bed in the cart stays available: a press says it is there already', async () => {
    localStorage.setItem(
      'kestrow_CheckoutState_sessions_s-1',
      JSON.stringify([{ device: { id: 'd-1', reserved: true }, seconds: 600, parts: [] }]),
    )
    requests.loadBeds.mockResolvedValue([{ ...BEDS[0], reserved: true }])
    await mountDashboard()
    expect(numberOf('d-1')!.getAttribute('aria-disabled')).toBeNull()
  })

  it('is no button on the read-only wall of beds', async () => {
    await mountDashboard({ singleLines: true })
    expect(numberOf('d-1')).toBeNull()
    expect(card('d-1').querySelector('[data-testid="bed-place-number"]')?.textContent?.trim()).toBe(
      '1',
    )
  })
})

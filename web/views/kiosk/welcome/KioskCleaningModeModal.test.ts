import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { apiServiceFactory } from '@/services/api-service-factory'
import KioskCleaningModeModal from './KioskCleaningModeModal.vue'

vi.mock('../lib/kiosk-requests', () => ({
  loadKioskBeds: vi.fn(async () => [
    { id: 'd-1', name: 'Gép 1', placeNumber: 1, type: 'lay_down_tanning_bed' },
    { id: 'd-2', name: 'Gép 2', type: 'legacy_stand_up_tanning_bed' },
    { id: 'cr', name: 'Kassza', type: 'cash_register' },
  ]),
}))

let wrapper: VueWrapper | null = null
const $ = <T extends HTMLElement>(id: string) => document.querySelector<T>(`[data-testid="${id}"]`)!

beforeEach(() => {
  vi.useFakeTimers()
  setActivePinia(createPinia())
  vi.spyOn(
    apiServiceFactory.getService('employeePresenceApiService'),
    'currentDuties',
  ).mockResolvedValue([])
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  vi.useRealTimers()
  vi.restoreAllMocks()
})

async function open() {
  wrapper = mount(KioskCleaningModeModal, {
    props: { open: true, userId: 'u-7' },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
}

describe('cleaning mode closing dialog', () => {
  it('offers the beds only, with the place number or the type label', async () => {
    await open()
    const cards = [...document.querySelectorAll('[data-bed]')].map((b) => b.textContent?.trim())
    expect(cards).toEqual(['Gép 11', 'Gép 2álló szoli (L)'])
  })

  it('the heartbeat is locked for 10 s after a success', async () => {
    const beat = vi
      .spyOn(apiServiceFactory.getService('physicalPresenceApiService'), 'heartbeat')
      .mockResolvedValue(undefined)
    await open()
    const button = $<HTMLButtonElement>('kiosk-cleaning-heartbeat')
    button.click()
    await flushPromises()
    expect(button.textContent).toContain('Jelenlét elküldve')
    expect(button.disabled).toBe(true)
    button.click()
    vi.advanceTimersByTime(9999)
    await flushPromises()
    expect(button.disabled).toBe(true)
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(button.textContent).toContain('Itt vagyok még')
    button.click()
    await flushPromises()
    expect(beat).toHaveBeenCalledTimes(2)
    expect(beat).toHaveBeenCalledWith('u-7')
  })

  it('closing sends the chosen beds in the order chosen and clears the station state', async () => {
    const end = vi
      .spyOn(apiServiceFactory.getService('employeePresenceApiService'), 'end')
      .mockResolvedValue(undefined)
    await open()
    const finished = vi.fn()
    await wrapper!.setProps({ onFinished: finished } as never)
    for (const id of ['d-2', 'd-1', 'd-1', 'd-1'])
      document.querySelector<HTMLButtonElement>(`[data-bed="${id}"]`)!.click()
    await flushPromises()
    $<HTMLButtonElement>('kiosk-cleaning-finish').click()
    await flushPromises()
    expect(end).toHaveBeenCalledWith('u-7', ['d-2', 'd-1'])
    expect(finished).toHaveBeenCalled()
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import { useToast } from '@/core/components'

const ROWS = [
  { id: 'd-1', type: 'lay_down_tanning_bed', placeNumber: 1, name: 'Szoli', runningSeconds: 5400 },
  { id: 'c-1', type: 'cash_register', name: 'Kassza 1', default: true },
  { id: 'c-2', type: 'cash_register', name: 'Kassza 2', default: false },
  { id: 'f-1', type: 'fiscal_cash_register', name: 'Régi pénztárgép' },
]
const machines = {
  getName: () => 'devices',
  getFormattedName: () => 'devices',
  getAll: vi.fn(),
  syncFiscalCashRegisters: vi.fn(),
}
vi.mock('@/services/api-service-factory', () => ({
  useApiServiceFactory: () => ({ getService: () => machines }),
}))

const { default: MachinesList } = await import('./MachinesList.vue')

beforeEach(() => {
  setActivePinia(createPinia())
  useToast().dismiss()
  machines.getAll.mockResolvedValue({
    items: ROWS,
    meta: { totalItems: 4, itemCount: 4, itemsPerPage: 20, totalPages: 1, currentPage: 1 },
  })
})
afterEach(() => {
  document.body.innerHTML = ''
})

async function mountList() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/', component: { template: '<div />' } },
      {
        path: '/settings/machines/network-discovery',
        name: 'settings_machines_network_discovery',
        component: { template: '<div />' },
      },
    ],
  })
  const wrapper = mount(MachinesList, {
    global: { plugins: [createCatalogues(), router] },
    attachTo: document.body,
  })
  await flushPromises()
  return { wrapper, router }
}
const rows = () =>
  [...document.querySelectorAll('[data-testid="data-table-row"]')].map((r) =>
    [...r.querySelectorAll('td')].slice(0, 5).map((c) => c.textContent?.trim()),
  )
const lastToast = () => {
  const shown = useToast().toasts.value[0]
  return shown && [shown.title, shown.description, shown.variant ?? 'default']
}

describe('machine list', () => {
  it('lists the devices: type, number, name with the default register marked, running time, id', async () => {
    const { wrapper } = await mountList()
    expect(machines.getAll).toHaveBeenCalledWith({ page: 1, limit: 20, query: '' }, undefined)
    expect([...document.querySelectorAll('th')].map((h) => h.textContent?.trim())).toEqual([
      'Típus',
      'Sorszám',
      'Eszköz név',
      'Futási idő (óra)',
      'Eszköz azonosító',
      '',
    ])
    expect(rows()).toEqual([
      ['fekvő szoli', '1', 'Szoli', '1 óra 30 perc', 'd-1'],
      ['kassza', '', 'Kassza 1(alapértelmezett)', '0 óra 0 perc', 'c-1'],
      ['kassza', '', 'Kassza 2', '0 óra 0 perc', 'c-2'],
      ['pénztárgép', '', 'Régi pénztárgép', '0 óra 0 perc', 'f-1'],
    ])
    wrapper.unmount()
  })

  it('merges the synced registers into the rows shown and says how many came', async () => {
    const { wrapper } = await mountList()
    let finish!: (v: unknown) => void
    machines.syncFiscalCashRegisters.mockReturnValue(new Promise((r) => (finish = r)))
    const button = document.querySelector<HTMLButtonElement>('[data-testid="machines-sync"]')!
    button.click()
    await flushPromises()
    expect(button.disabled).toBe(true)
    expect(button.querySelector('svg')?.getAttribute('class')).toContain('animate-spin')
    finish([
      { id: 'f-2', type: 'fiscal_cash_register', name: 'Új pénztárgép' },
      { id: 'c-2', type: 'fiscal_cash_register', name: 'Kassza 2 (fiskális)' },
    ])
    await flushPromises()
    expect(button.disabled).toBe(false)
    expect(rows().map((r) => r[4])).toEqual(['d-1', 'c-1', 'f-2', 'c-2'])
    expect(lastToast()).toEqual(['Szinkron kész', '2 pénztárgép szinkronizálva.', 'default'])
    wrapper.unmount()
  })

  it.each([
    ['a refused request', () => Promise.reject(new Error('500'))],
    ['an answer that is no list', () => Promise.resolve({ synced: [] })],
  ])('keeps the rows after %s and says the sync failed', async (_, answer) => {
    const { wrapper } = await mountList()
    machines.syncFiscalCashRegisters.mockImplementation(answer)
    document.querySelector<HTMLButtonElement>('[data-testid="machines-sync"]')!.click()
    await flushPromises()
    expect(rows().map((r) => r[4])).toEqual(['d-1', 'c-1', 'c-2', 'f-1'])
    expect(lastToast()).toEqual([
      'A pénztárgép szinkron nem sikerült',
      'Próbáld újra később.',
      'destructive',
    ])
    wrapper.unmount()
  })

  it('goes to the network map', async () => {
    const { wrapper, router } = await mountList()
    document.querySelector<HTMLButtonElement>('[data-testid="machines-network"]')!.click()
    await flushPromises()
    expect(router.currentRoute.value.name).toBe('settings_machines_network_discovery')
    wrapper.unmount()
  })
})

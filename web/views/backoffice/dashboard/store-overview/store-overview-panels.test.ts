import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import { BarChart } from '../charts'
import BusinessSummaryCashMovements from './BusinessSummaryCashMovements.vue'

vi.mock('@/services/api-service', () => ({
  getBody: async () => ({
    items: [],
    byStudio: [{ studioName: 'Buda', cashIn: 100, cashOut: 40 }],
    total: { cashIn: 100, cashOut: 40 },
  }),
}))

// Every panel counts as in view at once.
beforeAll(() => {
  vi.stubGlobal(
    'IntersectionObserver',
    class {
      constructor(private readonly notify: IntersectionObserverCallback) {}
      observe(target: Element) {
        this.notify(
          [{ isIntersecting: true, target } as IntersectionObserverEntry],
          this as unknown as IntersectionObserver,
        )
      }
      unobserve() {}
      disconnect() {}
    },
  )
})
afterEach(() => vi.unstubAllGlobals())

describe('store overview charts', () => {
  it('rename their series and the rows’ fields together when the language changes', async () => {
    const i18n = createCatalogues()
    const wrapper = mount(BusinessSummaryCashMovements, {
      props: { selectedStudio: null, dateFrom: '2026-03-01', dateTo: '2026-03-31' },
      global: { plugins: [i18n], stubs: { BarChart: true } },
    })
    await flushPromises()
    const chart = () => wrapper.findComponent(BarChart)
    expect(chart().props('categories')).toEqual(['Készpénz be', 'Készpénz ki'])
    expect(chart().props('data')).toEqual([
      { studioName: 'Buda', 'Készpénz be': 100, 'Készpénz ki': 40 },
    ])

    i18n.global.locale.value = 'en'
    await flushPromises()
    expect(chart().props('categories')).toEqual(['Cash in', 'Cash out'])
    expect(chart().props('data')).toEqual([{ studioName: 'Buda', 'Cash in': 100, 'Cash out': 40 }])
  })
})

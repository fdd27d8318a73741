import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { stubFetch } from '@/services/testing/fetch-stub'
import StockTakingDetailView from './StockTakingDetailView.vue'

const P = '/my/product-stock-takings/st3'
const line = (id: string, difference: number) => ({
  id,
  count: 1,
  checked: true,
  lowerBound: 1,
  upperBound: 2,
  correction: 0,
  difference,
  product: { id: `p-${id}`, name: `Termék ${id}`, barcodes: '[]' },
})

let wrapper: VueWrapper | undefined
beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  app.setMockJwt('t')
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  vi.useRealTimers()
  document.body.innerHTML = ''
})

it('embedded read-only, a closed taking shows only its differences and never posts', async () => {
  const f = stubFetch((call) => {
    if (call.path === P)
      return { body: { id: 'st3', type: 'quick', status: 'done', createdAt: '2026-03-01' } }
    if (call.path === `${P}/categories`) return { body: [] }
    if (call.path === `${P}/products`) return { body: [line('a', -1), line('b', 0)] }
    return { status: 404, body: { message: 'nincs' } }
  })
  wrapper = mount(StockTakingDetailView, {
    props: { id: 'st3', embedded: true, readonly: true },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  vi.useFakeTimers()
  const lines = wrapper.findAll('[data-testid="stock-product-line"]')
  expect(lines).toHaveLength(1)
  expect(lines[0]!.text()).toContain('1 db hiány')
  for (const id of ['stock-tick', 'stock-search', 'stock-finalize', 'stock-revert'])
    expect(wrapper.find(`[data-testid="${id}"]`).exists()).toBe(false)
  const count = wrapper.find('[data-testid="stock-count"]')
  expect(count.attributes('readonly')).toBeDefined()
  await count.setValue('7')
  vi.advanceTimersByTime(2000)
  await flushPromises()
  expect(f.calls.map((c) => `${c.method} ${c.path}`).sort()).toEqual(
    [`GET ${P}`, `GET ${P}/categories`, `GET ${P}/products`].sort(),
  )
  wrapper.unmount()
  wrapper = undefined
  await flushPromises()
  expect(f.calls.filter((c) => c.method !== 'GET')).toHaveLength(0)
})

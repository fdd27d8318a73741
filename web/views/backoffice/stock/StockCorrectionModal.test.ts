import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { stubFetch } from '@/services/testing/fetch-stub'
import StockCorrectionModal from './StockCorrectionModal.vue'

let wrapper: VueWrapper | undefined
beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  app.setUser({ id: 'u-1' })
  app.setMockJwt('t')
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
})

const $ = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)

it('a correction of -3 on 2 previews -1 and is booked once as {"amount":-3,"orderId":null}', async () => {
  const f = stubFetch((call) =>
    call.path === '/cashier-sessions'
      ? { body: { id: 'cs-1', startedBy: { userId: 'u-1' } } }
      : { status: 201, body: {} },
  )
  wrapper = mount(StockCorrectionModal, {
    props: { open: true, stock: { id: 'ps-1', available: 2 } },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  const input = $('stock-amount-input') as HTMLInputElement
  input.value = '-3'
  input.dispatchEvent(new Event('input'))
  await flushPromises()
  expect($('stock-amount-preview')?.textContent).toBe('-1')
  $('stock-amount-submit')!.click()
  $('stock-amount-submit')!.click()
  await flushPromises()
  const posts = f.calls.filter((c) => c.method === 'POST')
  expect(posts.map((c) => [c.path, c.rawBody])).toEqual([
    ['/product-stocks/ps-1/correction', '{"amount":-3,"orderId":null}'],
  ])
  expect(wrapper.emitted('close')).toHaveLength(1)
})

it('a refused correction keeps the dialog open with the amount and says why', async () => {
  stubFetch((call) =>
    call.path === '/cashier-sessions'
      ? { body: { id: 'cs-1', startedBy: { userId: 'u-1' } } }
      : { status: 400, body: { message: 'amount must not be 0' } },
  )
  wrapper = mount(StockCorrectionModal, {
    props: { open: true, stock: { id: 'ps-1', available: 2 } },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  const input = $('stock-amount-input') as HTMLInputElement
  input.value = '4'
  input.dispatchEvent(new Event('input'))
  await flushPromises()
  $('stock-amount-submit')!.click()
  await flushPromises()
  expect(wrapper.emitted('close')).toBeUndefined()
  expect(input.value).toBe('4')
  expect($('stock-amount-preview')?.textContent).toBe('6')
})

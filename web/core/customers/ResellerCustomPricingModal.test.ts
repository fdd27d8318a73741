import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { resetToasts, useToast } from '@/core/components/use-toast'
import { apiServiceFactory } from '@/services/api-service-factory'
import ResellerCustomPricingModal from './ResellerCustomPricingModal.vue'
import type { PricingCategoryNode } from './pricing-tree'

const storefronts = apiServiceFactory.getService('storefrontApiService')
let wrapper: VueWrapper | null = null
const $ = <T extends HTMLElement>(id: string) => document.querySelector<T>(`[data-testid="${id}"]`)
const lastToast = () => useToast().toasts.value[0]?.description

const tree = (): PricingCategoryNode[] => [
  {
    id: 'c1',
    name: 'Krémek',
    enabled: true,
    pricingPlan: null,
    products: [],
    children: [{ id: 'c2', name: 'Napozókrémek', enabled: true, pricingPlan: null, products: [] }],
  },
]

let getTree: ReturnType<typeof vi.fn>
beforeEach(() => {
  setActivePinia(createPinia())
  resetToasts()
  vi.spyOn(storefronts, 'getAll').mockResolvedValue([{ id: 'sf-1', name: 'Webshop' }] as never)
  vi.spyOn(
    apiServiceFactory.getService('productPricingPlanApiService'),
    'getAll',
  ).mockResolvedValue([{ id: 'pp-1', name: 'Viszonteladói' }] as never)
  getTree = vi.fn(async () => tree())
  vi.spyOn(storefronts, 'getPricingTree').mockImplementation(getTree as never)
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
})

async function open() {
  wrapper = mount(ResellerCustomPricingModal, {
    props: { open: true, id: 'u-2' },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
}

async function choosePlanEverywhere() {
  $('pricing-plan-button')!.click()
  await flushPromises()
}

describe('reseller pricing dialog', () => {
  it('a refused save says so and keeps the choices, so the next save sends them again', async () => {
    const save = vi
      .spyOn(storefronts, 'saveUserPricingPlans')
      .mockRejectedValueOnce(new Error('500'))
      .mockResolvedValueOnce({})
    await open()
    await choosePlanEverywhere()
    const loads = getTree.mock.calls.length
    $('pricing-save')!.click()
    await flushPromises()
    expect(lastToast()).toBe('Az árazást nem sikerült menteni; a beállított értékek megmaradtak.')
    // No reload replaced what was chosen.
    expect(getTree).toHaveBeenCalledTimes(loads)
    expect($<HTMLButtonElement>('pricing-save')!.disabled).toBe(false)

    $('pricing-save')!.click()
    await flushPromises()
    expect(save).toHaveBeenCalledTimes(2)
    const sent = [
      { storefrontId: 'sf-1', categoryId: 'c1', pricingPlanId: 'pp-1', enabled: true },
      { storefrontId: 'sf-1', categoryId: 'c2', pricingPlanId: 'pp-1', enabled: true },
    ]
    expect(save.mock.calls[0]).toEqual(['u-2', sent])
    expect(save.mock.calls[1]).toEqual(['u-2', sent])
  })

  it('a failed tree load says so and leaves nothing busy', async () => {
    getTree.mockRejectedValueOnce(new Error('502'))
    await open()
    expect(lastToast()).toBe('A kategóriákat nem sikerült betölteni.')
    expect($('pricing-busy')).toBeNull()
    expect($<HTMLButtonElement>('pricing-preview-open')!.disabled).toBe(false)
  })

  it('after a save the preview is made anew from the saved tree', async () => {
    vi.spyOn(storefronts, 'saveUserPricingPlans').mockResolvedValue({})
    await open()
    // The dialog's own load, and the preview's, made ready while it is closed.
    expect(getTree).toHaveBeenCalledTimes(2)
    await choosePlanEverywhere()
    $('pricing-save')!.click()
    await flushPromises()
    // The dialog reloads its tree, and the preview, made anew, loads the saved one.
    expect(getTree).toHaveBeenCalledTimes(4)
    $('pricing-preview-open')!.click()
    await flushPromises()
    expect(getTree).toHaveBeenCalledTimes(4)
    expect(getTree.mock.calls.every((call) => call[0] === 'u-2' && call[1] === 'sf-1')).toBe(true)
  })
})

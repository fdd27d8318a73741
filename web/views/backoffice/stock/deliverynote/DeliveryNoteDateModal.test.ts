import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { resetToasts } from '@/core/components/use-toast'
import { useAppState } from '@/core/stores/app-state'
import { stubFetch } from '@/services/testing/fetch-stub'
import DeliveryNoteDateModal from './DeliveryNoteDateModal.vue'

// East of UTC a local midnight is the day before in UTC: the day must go out as itself.
const SAVED_TZ = process.env.TZ
beforeAll(() => {
  process.env.TZ = 'Europe/Budapest'
})
afterAll(() => {
  if (SAVED_TZ === undefined) delete process.env.TZ
  else process.env.TZ = SAVED_TZ
})

beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  app.setMockJwt('t')
  resetToasts()
})
let mounted: VueWrapper | undefined
afterEach(() => {
  mounted?.unmount()
  mounted = undefined
  document.body.innerHTML = ''
})

const button = (text: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('button')].find((b) =>
    b.textContent?.includes(text),
  )!

describe('the dated steps of a delivery note', () => {
  it.each([
    ['schedule', 'deliveryDate'],
    ['deliver', 'finalDeliveryDate'],
  ] as const)('%s: 15 March chosen goes out as 15 March 00:00 UTC', async (step, field) => {
    const f = stubFetch((call) =>
      call.method === 'GET'
        ? { body: { id: 'n-1', [field]: '2025-03-10T00:00:00.000Z' } }
        : { status: 201, body: {} },
    )
    const wrapper = (mounted = mount(DeliveryNoteDateModal, {
      props: { id: 'n-1', step },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    }))
    await flushPromises()
    // The form shows the note's own day, and its calendar opens on that month.
    button('2025. március 10.').click()
    await flushPromises()
    document.querySelector<HTMLElement>('[data-value="2025-03-15"]')!.click()
    await flushPromises()
    button('Rögzítés').click()
    await vi.waitFor(() => expect(wrapper.emitted('close')).toHaveLength(1))
    const posts = f.calls.filter((c) => c.method === 'POST')
    expect(posts.map((c) => [c.path, c.body])).toEqual([
      [`/product-delivery-notes/n-1/${step}`, { deliveryDate: '2025-03-15T00:00:00.000Z' }],
    ])
  })
})

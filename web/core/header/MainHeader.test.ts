import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'

interface Pending {
  path: string
  resolve: (body: unknown) => void
  reject: (failure: unknown) => void
}
const pending: Pending[] = []
const answer = (path: string) =>
  new Promise((resolve, reject) =>
    pending.push({ path, resolve: (body) => resolve({ body }), reject }),
  )

vi.mock('@/services/api-client', () => ({
  apiClient: {
    get: vi.fn((path: string) => answer(path)),
    post: vi.fn((path: string) => answer(path)),
    delete: vi.fn((path: string) => answer(path)),
  },
}))

vi.mock('@/services/api-service-factory', () => ({
  useApiServiceFactory: () => ({ getService: () => ({ getAll: () => answer('/studios') }) }),
}))

const { default: MainHeader } = await import('./MainHeader.vue')
const { MORE_MENU, ROOT_MENU, STUDIO_MENU } = await import('./header-state')

function stubRouter() {
  const Blank = { template: '<div />' }
  const names = [...ROOT_MENU, ...STUDIO_MENU, ...MORE_MENU]
    .map((i) => i.route)
    .filter((n) => n !== '')
  return createRouter({
    history: createMemoryHistory(),
    routes: [
      ...[...new Set(names)].map((name) => ({ path: `/${name}`, name, component: Blank })),
      { path: '/:rest(.*)*', name: 'other', component: Blank },
    ],
  })
}

const sessionRequests = () => pending.filter((p) => p.path === '/cashier-sessions')

beforeEach(() => {
  localStorage.clear()
  pending.length = 0
  setActivePinia(createPinia())
})
afterEach(() => {
  document.body.innerHTML = ''
})

async function mountHeader() {
  const app = useAppState()
  app.setMockJwt('a.b.c')
  app.setStudio({ id: 's-1', name: 'Belváros' })
  app.setActivated(true)
  const router = stubRouter()
  await router.push('/machines')
  const wrapper = mount(MainHeader, {
    global: { plugins: [router, createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  return { app, router, wrapper }
}

describe('main header', () => {
  it('stores only the answer of the newest cashier session request', async () => {
    const { app, router, wrapper } = await mountHeader()
    await router.push('/users')
    await flushPromises()
    const [older, newer] = sessionRequests().slice(-2)
    newer!.resolve({ id: 'cs-new' })
    await flushPromises()
    older!.resolve({ id: 'cs-old' })
    await flushPromises()
    expect(app.cashierSession?.id).toBe('cs-new')
    wrapper.unmount()
  })

  it('drops an answer for a studio the user has left for the company view', async () => {
    const { app, wrapper } = await mountHeader()
    const first = sessionRequests().at(-1)!
    app.setStudio({ id: 'root' })
    await flushPromises()
    first.resolve({ id: 'cs-1' })
    await flushPromises()
    expect(app.cashierSession).toBeNull()
    wrapper.unmount()
  })

  it('shows the global message as a banner and clears the offset at unmount', async () => {
    const { wrapper } = await mountHeader()
    const fetch = pending.find((p) => p.path === '/studio/current/global-message')!
    fetch.resolve({ globalMessage: 'Ma zárva' })
    await flushPromises()
    expect(wrapper.find('[data-testid="global-message-banner"]').text()).toBe('Ma zárva')
    const style = document.documentElement.style
    expect(style.getPropertyValue('--main-header-extra-offset')).toBe('40px')
    document.dispatchEvent(
      new CustomEvent('studioGlobalMessageChanged', { detail: { globalMessage: '' } }),
    )
    await flushPromises()
    expect(wrapper.find('[data-testid="global-message-banner"]').exists()).toBe(false)
    wrapper.unmount()
    expect(style.getPropertyValue('--main-header-extra-offset')).toBe('')
  })
})

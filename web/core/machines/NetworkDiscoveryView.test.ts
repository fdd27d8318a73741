import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'

interface Call {
  method: string
  path: string
  body?: unknown
  resolve: (body: unknown) => void
  reject: (failure: unknown) => void
}
const calls: Call[] = []
const answer = (method: string, path: string, body?: unknown) =>
  new Promise((resolve, reject) =>
    calls.push({ method, path, body, resolve: (b) => resolve({ body: b }), reject }),
  )
vi.mock('@/services/api-client', async (original) => ({
  ...(await original<object>()),
  apiClient: {
    get: vi.fn((path: string) => answer('GET', path)),
    post: vi.fn((path: string, body: unknown) => answer('POST', path, body)),
  },
}))

const { default: NetworkDiscoveryView } = await import('./NetworkDiscoveryView.vue')

const DISCOVERY = {
  devices: [
    { id: 'st', name: 'Recepció', type: 'kestrow', legacyIp: '10.0.0.1', legacyPort: '80' },
    { id: 'pos', name: 'POS', type: 'terminal', legacyIp: '10.0.0.2', legacyPort: '9100' },
    { id: 'safe', name: 'Széf', type: 'safe' },
  ],
  connections: [{ fromDeviceId: 'pos', toDeviceId: 'st', type: 'terminal' }],
}

beforeEach(() => {
  localStorage.clear()
  calls.length = 0
  setActivePinia(createPinia())
})
afterEach(() => {
  document.body.innerHTML = ''
})

async function mountView(env: string) {
  useAppState().setEnv(env)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/', component: { template: '<div />' } }],
  })
  const wrapper = mount(NetworkDiscoveryView, {
    global: { plugins: [createCatalogues(), router] },
    attachTo: document.body,
  })
  await flushPromises()
  return wrapper
}
const byTest = (id: string) => document.querySelectorAll<HTMLElement>(`[data-testid="${id}"]`)

describe('network discovery view', () => {
  it('against the cloud API shows only the warning and asks nothing, and loads once local', async () => {
    const wrapper = await mountView('st1')
    expect(byTest('network-unavailable')[0]?.textContent).toContain(
      'A hálózati felderítéshez szükséges az offline data service',
    )
    expect(byTest('network-local-url')[0]?.textContent).toBe('http://127.0.0.1:24015')
    expect(byTest('network-toolbar')).toHaveLength(0)
    expect(calls).toEqual([])

    useAppState().setEnv('local-data-service')
    await flushPromises()
    expect(calls.map((c) => `${c.method} ${c.path}`)).toEqual(['GET /network-discovery'])
    expect(byTest('network-loading')).toHaveLength(1)
    wrapper.unmount()
  })

  it('draws the nodes, pings the pingable ones, and a ping button waits for its answer', async () => {
    const wrapper = await mountView('local-data-service')
    calls.shift()!.resolve(DISCOVERY)
    await flushPromises()
    const nodes = [...byTest('network-node')].map((n) => [n.dataset.key, n.dataset.x, n.dataset.y])
    expect(nodes).toEqual([
      ['st', '550', '320'],
      // The safe has no link: it joins the row under the first station, beside the terminal.
      ['pos', '464', '550'],
      ['safe', '656', '550'],
    ])
    expect(calls.map((c) => [c.path, c.body])).toEqual([
      ['/devices/ping', { ip: '10.0.0.1', port: 80 }],
      ['/devices/ping', { ip: '10.0.0.2', port: 9100 }],
    ])
    expect(byTest('ping-panel')).toHaveLength(2)
    const buttons = [...byTest('ping-button')] as HTMLButtonElement[]
    expect(buttons.map((b) => b.disabled)).toEqual([true, true])

    calls[0]!.resolve({ success: true, current: true })
    calls[1]!.reject(new Error('Failed to fetch'))
    await flushPromises()
    expect([...byTest('ping-pill')].map((p) => p.textContent?.trim())).toEqual([
      'Jelenlegi gép',
      'Nem elérhető',
    ])
    expect(byTest('network-node-error')).toHaveLength(1)
    expect(buttons.map((b) => b.disabled)).toEqual([false, false])
    expect(byTest('network-link-label')[0]?.textContent?.trim()).toBe('Terminál')
    wrapper.unmount()
  })

  it('keeps the zoom between 45 and 250 percent, and resets it', async () => {
    const wrapper = await mountView('local-data-service')
    calls.shift()!.resolve({ devices: [] })
    await flushPromises()
    expect(byTest('network-empty')[0]?.textContent).toContain(
      'Nem található megjeleníthető hálózati eszköz.',
    )
    const zoom = () => byTest('network-zoom')[0]!.textContent!.trim()
    for (let i = 0; i < 20; i++) byTest('network-zoom-in')[0]!.click()
    await flushPromises()
    expect(zoom()).toBe('Zoom: 250%')
    for (let i = 0; i < 20; i++) byTest('network-zoom-out')[0]!.click()
    await flushPromises()
    expect(zoom()).toBe('Zoom: 45%')
    byTest('network-reset')[0]!.click()
    await flushPromises()
    expect(zoom()).toBe('Zoom: 100%')
    wrapper.unmount()
  })

  it('shows the back end’s message when the load fails, and a reload asks again', async () => {
    const { ApiFailure } = await import('@/services/api-client')
    const wrapper = await mountView('local-data-service')
    calls.shift()!.reject(
      new ApiFailure('answer', 'HTTP 503', {
        status: 503,
        statusText: '',
        headers: {},
        body: { message: 'Nem fut a felderítés' },
      }),
    )
    await flushPromises()
    expect(byTest('network-error')[0]?.textContent).toContain(
      'Nem sikerült lekérni a hálózati felderítést',
    )
    expect(byTest('network-error')[0]?.textContent).toContain('Nem fut a felderítés')
    byTest('network-refresh')[0]!.click()
    await flushPromises()
    expect(calls.map((c) => c.path)).toEqual(['/network-discovery'])
    expect(byTest('network-error')).toHaveLength(0)
    wrapper.unmount()
  })
})

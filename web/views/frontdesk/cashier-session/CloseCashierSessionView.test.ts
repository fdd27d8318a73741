import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { stubFetch } from '@/services/testing/fetch-stub'
import CloseCashierSessionView from './CloseCashierSessionView.vue'
import { closedStep, countdownText, deficitOverTolerance, type ClosedState } from './closing-steps'

describe('closing steps', () => {
  it.each<[number, unknown, boolean]>([
    [500, 500, false],
    [-500, 500, false],
    [501, 500, true],
    [-600, 500, true],
    [-600, -700, false],
    [1, undefined, true],
    [0, undefined, false],
  ])('a deficit of %d with a tolerance of %j is over it: %s', (deficit, max, over) => {
    expect(deficitOverTolerance(deficit, max)).toBe(over)
  })

  it.each([
    [120, '02:00'],
    [119, '01:59'],
    [61, '01:01'],
    [1, '00:01'],
    [0, '00:00'],
  ])('%d seconds read %s', (seconds, text) => {
    expect(countdownText(seconds)).toBe(text)
  })

  const base: ClosedState = {
    skipped: false,
    verified: false,
    deficitLoaded: true,
    overTolerance: false,
    countdown: 0,
  }
  it.each<[string, Partial<ClosedState>, string]>([
    ['nothing decided yet', {}, 'salary'],
    [
      'skipped before the deficit is known',
      { skipped: true, deficitLoaded: false },
      'deficitPending',
    ],
    ['skipped over tolerance', { skipped: true, overTolerance: true }, 'deficit'],
    ['skipped within tolerance, counting', { skipped: true, countdown: 90 }, 'waiting'],
    ['verified over tolerance', { verified: true, overTolerance: true, countdown: 5 }, 'waiting'],
    ['verified and counted down', { verified: true }, 'done'],
  ])('%s: %s', (_name, state, step) => {
    expect(closedStep({ ...base, ...state })).toBe(step)
  })
})

describe('closing screen reports', () => {
  let wrapper: VueWrapper | undefined
  beforeEach(() => {
    localStorage.clear()
    setActivePinia(createPinia())
    const app = useAppState()
    app.setStudio({ id: 's-1' })
    app.setCompany({ id: 'c-1' })
    app.setMockJwt('t')
    app.setUser({ id: 'a-1' })
    app.setCashierSession({ id: 'cs-1', startedBy: { userId: 'a-1' } })
  })
  afterEach(() => {
    wrapper?.unmount()
    wrapper = undefined
    vi.unstubAllGlobals()
  })

  it('drops an answer for a tab left before it arrived', async () => {
    const rows = (name: string) => [{ id: name, productName: name }]
    const f = stubFetch((call) => {
      const report = call.path.replace('/cashier-sessions/current/', '')
      if (report === 'product-sales') return { body: rows('late') }
      if (report === 'pass-sales') return { body: rows('newer') }
      if (report === 'commissions') return { body: [] }
      if (report === 'summary' || call.path.endsWith('/status')) return { body: {} }
      if (call.path.endsWith('/end/available')) return { body: true }
      return { body: [] }
    })
    // The product sales answer is held until the test lets it through.
    let release: () => void = () => undefined
    const held = new Promise<void>((r) => (release = r))
    vi.stubGlobal('fetch', async (input: string, init?: RequestInit) => {
      if (String(input).includes('/product-sales')) await held
      return f.fn(input, init)
    })
    const router = createRouter({
      history: createMemoryHistory(),
      routes: [
        { path: '/', component: { render: () => null } },
        { path: '/transactions', name: 'transactions', component: { render: () => null } },
      ],
    })
    wrapper = mount(CloseCashierSessionView, {
      global: { plugins: [createCatalogues(), router] },
    })
    await flushPromises()
    const panel = () => wrapper!.get('[data-testid="report-panel"]').text()
    await wrapper.get('[data-testid="report-tab-productSales"]').trigger('click')
    await wrapper.get('[data-testid="report-tab-passSales"]').trigger('click')
    await flushPromises()
    expect(panel()).toContain('newer')
    release()
    await flushPromises()
    expect(panel()).toContain('newer')
    expect(panel()).not.toContain('late')
  })
})

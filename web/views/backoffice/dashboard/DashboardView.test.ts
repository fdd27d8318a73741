import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { defineComponent, h } from 'vue'
import { createCatalogues } from '@/core/i18n'
import { APP_STATE_KEYS } from '@/core/stores/app-state'
import DashboardView from './DashboardView.vue'
import { DASHBOARD_VIEWS, INITIAL_VIEW, type DashboardViewProps } from './dashboard-views'
import { useDashboardViewMode } from './view-mode'

const tokenWith = (roles: string[]) => `x.${btoa(JSON.stringify({ realm_access: { roles } }))}.y`

// A stand-in report page that notes each creation and the props it was given.
const created: string[] = []
const seen: DashboardViewProps[] = []
const ProbeView = defineComponent({
  props: {
    selectedStudio: { type: Object, default: null },
    dateFrom: { type: String, default: null },
    dateTo: { type: String, default: null },
    reload: { type: Object, default: undefined },
  },
  setup(props) {
    const { viewMode } = useDashboardViewMode()
    created.push(viewMode.value)
    return () => {
      seen.push({ ...(props as DashboardViewProps) })
      return h('div', { 'data-testid': 'probe', 'data-mode': viewMode.value })
    }
  },
})
const views = DASHBOARD_VIEWS.map((row) =>
  row.id === INITIAL_VIEW ? { ...row, load: async () => ProbeView } : row,
)

function resize(width: number) {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true })
  window.dispatchEvent(new Event('resize'))
}

async function mountAs(roles: string[], width = 1200) {
  resize(width)
  localStorage.setItem(APP_STATE_KEYS.jwt, tokenWith(roles))
  setActivePinia(createPinia())
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/', component: { render: () => null } }],
  })
  const wrapper = mount(DashboardView, {
    props: { views },
    global: { plugins: [createCatalogues(), router] },
    attachTo: document.body,
  })
  await vi.dynamicImportSettled()
  await flushPromises()
  return wrapper
}

beforeEach(() => {
  // The dialog's studio list asks the back end; it answers no studios here.
  vi.stubGlobal(
    'fetch',
    vi.fn(
      async () => new Response('{"items":[]}', { headers: { 'Content-Type': 'application/json' } }),
    ),
  )
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
  vi.setSystemTime(new Date(2025, 2, 31, 10))
  created.length = 0
  seen.length = 0
  localStorage.clear()
})
afterEach(() => {
  vi.unstubAllGlobals()
  vi.useRealTimers()
  document.body.innerHTML = ''
})

describe('DashboardView', () => {
  it('shows nothing to a manager', async () => {
    const wrapper = await mountAs(['manager', 'employee'])
    expect(wrapper.find('[data-testid="dashboard-view"]').exists()).toBe(false)
    expect(created).toEqual([])
    wrapper.unmount()
  })

  it('hands the view today as the period, all studios, and the mode of the window', async () => {
    const wrapper = await mountAs(['admin'], 999)
    expect(created).toEqual(['list'])
    expect(seen.at(-1)).toMatchObject({
      selectedStudio: null,
      dateFrom: '2025-03-31',
      dateTo: '2025-03-31',
      reload: { period: 0, studio: 0 },
    })
    wrapper.unmount()
  })

  it('re-creates the view once the width has settled, at the latest every 500 ms', async () => {
    const wrapper = await mountAs(['superadmin'], 1200)
    expect(created).toEqual(['default'])
    // A narrowing across 1000 px switches the mode at once; the view stays until the width settles.
    resize(900)
    await flushPromises()
    expect(wrapper.find('[data-testid="probe"]').attributes('data-mode')).toBe('list')
    vi.advanceTimersByTime(149)
    await flushPromises()
    expect(created).toHaveLength(1)
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(created).toEqual(['default', 'list'])

    // A window that keeps changing still gets a fresh view every 500 ms.
    for (let i = 1; i <= 6; i += 1) {
      resize(900 - i * 10)
      vi.advanceTimersByTime(100)
      await flushPromises()
    }
    expect(created).toHaveLength(3)
    wrapper.unmount()
  })

  it('counts a quick period chosen twice as two settings of the period', async () => {
    const wrapper = await mountAs(['admin'])
    await wrapper.find('[data-testid="dashboard-fab-button"]').trigger('click')
    await flushPromises()
    const quick = () =>
      document.querySelector<HTMLElement>('[data-testid="dashboard-quick-previousMonth"]')!
    quick().click()
    await flushPromises()
    quick().click()
    await flushPromises()
    expect(seen.at(-1)).toMatchObject({
      dateFrom: '2025-02-01',
      dateTo: '2025-02-28',
      reload: { period: 2, studio: 0 },
    })
    expect(created).toHaveLength(1)
    wrapper.unmount()
  })
})

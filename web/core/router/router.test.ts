import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory } from 'vue-router'
// The stations' screens, as the app registers them before the router is created.
import '@/app/stations'
import { APP_STATE_KEYS, useAppState } from '@/core/stores/app-state'
import type { AppMode, Studio } from '@/services/models'
import { createAppRouter } from '.'
import { decideNavigation, screensVisible } from './navigation-guard'
import { ROUTE_ROWS, SCREENS } from './routes'

// The guard is under test, not the screens: the bed dashboard the redirects land on stays out.
vi.mock('@/views/frontdesk/dashboard/FrontDeskDashboard.vue', () => ({
  default: { render: () => null },
}))

// A staff station shows screens only to someone logged in, so the stations under test have a
// token unless a case says otherwise.
function station(stored: { mode?: AppMode; studio?: Studio; token?: string | null } = {}) {
  localStorage.clear()
  const token = stored.token === undefined ? 'token' : stored.token
  if (token !== null) localStorage.setItem(APP_STATE_KEYS.jwt, token)
  if (stored.mode) localStorage.setItem(APP_STATE_KEYS.mode, stored.mode)
  if (stored.studio) localStorage.setItem(APP_STATE_KEYS.studio, JSON.stringify(stored.studio))
  setActivePinia(createPinia())
  return { app: useAppState(), router: createAppRouter(createMemoryHistory()) }
}

describe('route table', () => {
  it('has 90 children of "/" with unique names and paths', () => {
    expect(ROUTE_ROWS).toHaveLength(90)
    expect(new Set(ROUTE_ROWS.map((r) => r[1])).size).toBe(90)
    expect(new Set(ROUTE_ROWS.map((r) => r[0])).size).toBe(90)
  })

  const { router } = station({ studio: { id: 's-1' } })
  const concrete = (path: string) => path.replace(':id', '42')

  it.each(ROUTE_ROWS.map(([path, name, screen]) => [path, name, screen]))(
    '%s resolves to %s, also in capitals and with a trailing slash',
    (path, name, screen) => {
      for (const variant of [concrete(path), concrete(path).toUpperCase(), `${concrete(path)}/`]) {
        const found = router.resolve(variant)
        expect(found.name, variant).toBe(name)
        expect(found.meta.screen).toBe(screen)
      }
      expect(router.resolve({ name, params: path.includes(':id') ? { id: '7' } : {} }).path).toBe(
        path.replace(':id', '7'),
      )
    },
  )

  it('names the transitions the kiosk and sync screens ask for', () => {
    expect(router.resolve('/sync').meta.transition).toBe('none')
    expect(router.resolve('/kiosk/cart').meta.transition).toBe('circular')
    expect(router.resolve('/machines').meta.transition).toBeUndefined()
  })

  it('has no catch-all: an unknown path matches nothing', () => {
    expect(router.resolve('/no/such/screen').matched).toHaveLength(0)
  })

  it('routes only the built screens to their own component', () => {
    expect(Object.keys(SCREENS).sort()).toEqual([
      'AvailabilityView',
      'BillListView',
      'BillTemplateListView',
      'BrowningSessionsList',
      'CampaignListView',
      'CashFlowMenuView',
      'CashInOutView',
      'CashierSessionListView',
      'CheckoutListView',
      'CloseCashierSessionView',
      'CouponListView',
      'CouponTypeListView',
      'CronMonitoringView',
      'CurrencyRateListView',
      'DashboardView',
      'DeliveryNoteListView',
      'DocumentTypeListView',
      'DutiesView',
      'DutyTemplateListView',
      'EmployeeGoalListView',
      'EmployeeListView',
      'EmployeeMenuView',
      'EmployeeNewsListView',
      'EmployeePerformanceView',
      'EmployeePresenceListView',
      'EmployeeWorktimeView2',
      'ExpiringDocumentListView',
      'FlowListView',
      'GameListView',
      'IncidentListView',
      'InventoryList',
      'KioskCartView',
      'KioskItemsView',
      'KioskSuccessView',
      'KioskWelcomeView',
      'LaborInspectionListView',
      'LevelListView',
      'LogsView',
      'MachinesDashboard',
      'MachinesList',
      'MarketingMenuView',
      'MySalaryView',
      'NetworkDiscoveryView',
      'NewsListView',
      'NewsView',
      'NotImplementedView',
      'NotificationsView',
      'OfflineModeView',
      'PassTypesSettingsView',
      'PassesList',
      'PhysicalPresenceListView',
      'PreorderListView',
      'PresenceListView',
      'PriceOfferListView',
      'ProductCategoryListView',
      'ProductCategoryStockTakingSettingsView',
      'ProductListView',
      'ProductMenuView',
      'ProductPackagingListView',
      'ProductPricingPlanListView',
      'ProductReviewListView',
      'ProductStockTakingListView',
      'ProjectsGanttView',
      'ReleasesView',
      'RentingIncomeListView',
      'RentingIncomeTemplateListView',
      'ResellerList',
      'ResellerRequestList',
      'SalaryListView',
      'SettingsView',
      'SetupView',
      'ShiftJobTypeSettingsView',
      'ShiftTypeSettingsView',
      'StockMenuView',
      'StockOrderIdListView',
      'StockTakingDetailView',
      'StockTakingListView',
      'StockTakingMassUploadView',
      'StockTakingView',
      'StorefrontsSettingsView',
      'StudioDutiesView',
      'StudioElectricalSettingsView',
      'StudioReviewListView',
      'SubcompaniesSettingsView',
      'SyncView',
      'TransactionListView',
      'UsbKeyView',
      'UsersList',
      'WorktimeMenuView',
    ])
    const statistics = router.resolve('/root/statistics').matched.at(-1)
    expect(statistics?.components?.default).toBe(SCREENS.NotImplementedView)
    const offline = router.resolve('/offline-mode').matched.at(-1)
    expect(offline?.components?.default).toBe(SCREENS.OfflineModeView)
    // The stock taking's id reaches its screen as a prop; other screens get no route props.
    const taking = router.resolve('/stock/takings/st1').matched.at(-1)
    expect(taking?.props.default).toBe(true)
    expect(offline?.props.default).toBeFalsy()
  })
})

describe('navigation guard', () => {
  beforeEach(() => localStorage.clear())
  // The screens a navigation ends on load lazily; their first import is slow on a busy machine.
  beforeAll(() => Promise.all([SCREENS.DashboardView!(), SCREENS.MachinesList!()]), 60000)

  it.each<[string, AppMode, Studio, true | string, Studio]>([
    ['kiosk without studio', 'kiosk', {}, true, {}],
    ['fitness without studio', 'fitness', {}, true, {}],
    ['staff with a concrete studio', 'kestrow', { id: 's-1' }, true, { id: 's-1' }],
    ['staff with root', 'kestrow', { id: 'root' }, true, { id: 'root' }],
    ['staff without studio', 'kestrow', {}, '/root/dashboard', { id: 'root' }],
    ['staff with an empty id', 'kestrow', { id: '' }, '/root/dashboard', { id: 'root' }],
  ])('%s', (_name, mode, studio, verdict, after) => {
    let current = studio
    const state = { mode, studio, setStudio: (s: Studio) => (current = s) }
    expect(decideNavigation(state)).toEqual(verdict)
    expect(current).toEqual(after)
  })

  it.each<[string, { mode?: AppMode; studio?: Studio }, string, string]>([
    ['"/" with a concrete studio opens the machines', { studio: { id: 's-1' } }, '/', '/machines'],
    [
      '"/" with root opens the company dashboard',
      { studio: { id: 'root' } },
      '/',
      '/root/dashboard',
    ],
    ['staff without studio ends on the company dashboard', {}, '/machines', '/root/dashboard'],
    ['kiosk without studio keeps its path', { mode: 'kiosk' }, '/kiosk/welcome', '/kiosk/welcome'],
    ['capitals and a trailing slash', { studio: { id: 's-1' } }, '/MACHINES/', '/MACHINES/'],
    ['a stock-taking detail', { studio: { id: 's-1' } }, '/stock/takings/15', '/stock/takings/15'],
  ])('%s', async (_name, stored, from, to) => {
    const { app, router } = station(stored)
    await router.push(from)
    expect(router.currentRoute.value.fullPath).toBe(to)
    if (from === '/machines' && !stored.studio) {
      expect(app.studio).toEqual({ id: 'root' })
      expect(JSON.parse(localStorage.getItem(APP_STATE_KEYS.studio)!)).toEqual({ id: 'root' })
    }
    if (to.startsWith('/stock/takings/')) expect(router.currentRoute.value.params.id).toBe('15')
  })
})

describe('screens before login', () => {
  it.each<[string, AppMode, string | null, boolean]>([
    ['staff station without a token', 'kestrow', null, false],
    ['staff station with an empty token', 'kestrow', '', false],
    ['staff station with a token', 'kestrow', 'token', true],
    ['kiosk without a token', 'kiosk', null, true],
    ['gym entry without a token', 'fitness', null, true],
  ])('%s (%s)', (_name, mode, mockJwt, visible) => {
    expect(screensVisible({ mode, mockJwt })).toBe(visible)
  })

  it('holds a navigation back until someone logs in, without fetching its screen', async () => {
    const { app, router } = station({ studio: { id: 's-1' }, token: null })
    const failure = await router.push('/machines')
    expect(failure).toBeTruthy()
    expect(router.currentRoute.value.matched).toHaveLength(0)
    // The record still holds its loader: the router has not fetched the screen.
    const record = router.resolve('/machines').matched.at(-1)
    expect(record?.components?.default).toBe(SCREENS.MachinesDashboard)
    app.setMockJwt('token')
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/machines'))
    expect(record?.components?.default).not.toBe(SCREENS.MachinesDashboard)
  })

  it('redirects a station without studio at once, and fetches its screen only after the login', async () => {
    localStorage.clear()
    setActivePinia(createPinia())
    const history = createMemoryHistory()
    const app = useAppState()
    const router = createAppRouter(history)
    await router.push('/machines')
    expect(app.studio).toEqual({ id: 'root' })
    expect(JSON.parse(localStorage.getItem(APP_STATE_KEYS.studio)!)).toEqual({ id: 'root' })
    expect(history.location).toBe('/root/dashboard')
    expect(router.currentRoute.value.matched).toHaveLength(0)
    const record = router.resolve('/root/dashboard').matched.at(-1)
    expect(record?.components?.default).toBe(SCREENS.DashboardView)
    app.setMockJwt('token')
    await vi.waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/root/dashboard'))
  })
})

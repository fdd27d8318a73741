// The staff interface's route table: every path, its name (the navigation
// vocabulary of menus and screens), the name of the screen it shows and the
// transition the shell wraps that screen in. The core's screens are listed here;
// each station's come from its own route module, registered by the app at start.
// Routes check no roles: what a user may do inside a screen is decided by the
// guards in core/auth and by the back end.
import type { Component } from 'vue'
import type { RouteRecordRaw } from 'vue-router'

export type TransitionName = 'scale' | 'circular' | 'none'
export const DEFAULT_TRANSITION: TransitionName = 'scale'

declare module 'vue-router' {
  interface RouteMeta {
    /** Name of the screen component the route shows. */
    screen?: string
    transition?: TransitionName
  }
}

type RouteRow = readonly [path: string, name: string, screen: string, transition?: TransitionName]

/** Children of "/", in declaration order. */
export const ROUTE_ROWS: readonly RouteRow[] = [
  ['/sync', 'sync', 'SyncView', 'none'],
  ['/setup', 'setup', 'SetupView'],
  ['/root/dashboard', 'root_dashboard', 'DashboardView'],
  ['/root/projects', 'root_projects', 'ProjectsGanttView'],
  ['/root/employees', 'root_employees', 'EmployeeMenuView'],
  ['/root/employees/worktime2', 'root_employees_worktime2', 'EmployeeWorktimeView2'],
  ['/root/employees/list', 'root_employees_list', 'EmployeeListView'],
  ['/root/employees/goals', 'root_employees_goals', 'EmployeeGoalListView'],
  ['/root/employees/duty-templates', 'root_employees_duty_templates', 'DutyTemplateListView'],
  ['/root/employees/document-types', 'root_employees_document_types', 'DocumentTypeListView'],
  [
    '/root/employees/labor-inspections',
    'root_employees_labor_inspections',
    'LaborInspectionListView',
  ],
  [
    '/root/employees/expiring-documents',
    'root_employees_expiring_documents',
    'ExpiringDocumentListView',
  ],
  ['/root/employees/presence', 'root_employees_presence', 'PresenceListView'],
  [
    '/root/employees/employee-presences',
    'root_employees_employee_presences',
    'EmployeePresenceListView',
  ],
  [
    '/root/employees/physical-presences',
    'root_employees_physical_presences',
    'PhysicalPresenceListView',
  ],
  ['/root/employees/news', 'root_employees_news', 'EmployeeNewsListView'],
  ['/root/incidents', 'root_incidents', 'IncidentListView'],
  ['/root/products', 'root_products', 'ProductMenuView'],
  ['/root/products/preorders', 'root_products_preorders', 'PreorderListView'],
  ['/root/products/list', 'root_products_list', 'ProductListView'],
  ['/root/products-categories', 'root_products_categories', 'ProductCategoryListView'],
  ['/root/products-pricing-plans', 'root_products_pricing_plans', 'ProductPricingPlanListView'],
  ['/root/products-packaging', 'root_products_packaging', 'ProductPackagingListView'],
  ['/root/statistics', 'root_statistics', 'NotImplementedView'],
  ['/root/settings/shift-job-types', 'settings_shift_job_types', 'ShiftJobTypeSettingsView'],
  ['/root/marketing', 'root_marketing', 'MarketingMenuView'],
  ['/root/marketing/levels', 'root_marketing_levels', 'LevelListView'],
  ['/root/marketing/news', 'root_marketing_news', 'NewsListView'],
  ['/root/marketing/campaigns', 'root_marketing_campaigns', 'CampaignListView'],
  ['/root/marketing/coupon-types', 'root_marketing_coupon_types', 'CouponTypeListView'],
  ['/root/marketing/coupons', 'root_marketing_coupons', 'CouponListView'],
  ['/root/marketing/games', 'root_marketing_games', 'GameListView'],
  ['/root/marketing/studio-reviews', 'root_marketing_studio_reviews', 'StudioReviewListView'],
  ['/root/marketing/product-reviews', 'root_marketing_product_reviews', 'ProductReviewListView'],
  ['/root/cash-flow', 'root_cash_flow', 'CashFlowMenuView'],
  ['/root/cash-flow/flow', 'root_cash_flow_flow', 'FlowListView'],
  ['/root/cash-flow/bills', 'root_cash_flow_bill', 'BillListView'],
  ['/root/cash-flow/salaries', 'root_cash_flow_salaries', 'SalaryListView'],
  ['/root/cash-flow/renting-incomes', 'root_cash_flow_renting_incomes', 'RentingIncomeListView'],
  ['/root/cash-flow/bills/templates', 'root_cash_flow_bill_templates', 'BillTemplateListView'],
  [
    '/root/cash-flow/renting-incomes/templates',
    'root_cash_flow_renting_income_templates',
    'RentingIncomeTemplateListView',
  ],
  ['/cashier-session/close', 'cashier_session_close', 'CloseCashierSessionView'],
  ['/cashier-session/details', 'cashier_session_details', 'CashInOutView'],
  ['/cashier-session/salary', 'cashier_session_salary', 'MySalaryView'],
  ['/transactions', 'transactions', 'TransactionListView'],
  ['/stock-takings', 'stock_takings', 'StockTakingListView'],
  ['/cashier-sessions', 'cashier_session_list', 'CashierSessionListView'],
  ['/product-stock-takings', 'product_stock_taking_list', 'ProductStockTakingListView'],
  ['/checkout', 'checkout_list', 'CheckoutListView'],
  ['/price-offers', 'checkout_list-price_offers', 'PriceOfferListView'],
  ['/duties', 'duties', 'DutiesView'],
  ['/employee-performance', 'employee_performance', 'EmployeePerformanceView'],
  ['/machines', 'machines', 'MachinesDashboard'],
  ['/users', 'users', 'UsersList'],
  ['/passes', 'passes', 'PassesList'],
  ['/inventory', 'inventory', 'InventoryList'],
  ['/resellers', 'resellers', 'ResellerList'],
  ['/resellers/requests', 'reseller_requests', 'ResellerRequestList'],
  ['/news', 'news', 'NewsView'],
  ['/worktime-scheduler', 'worktime_scheduler', 'WorktimeMenuView'],
  ['/worktime-scheduler/availability', 'worktime_scheduler_availability', 'AvailabilityView'],
  ['/browning-sessions', 'browning_sessions', 'BrowningSessionsList'],
  ['/settings', 'settings', 'SettingsView'],
  ['/releases', 'releases', 'ReleasesView'],
  ['/offline-mode', 'offline_mode', 'OfflineModeView'],
  ['/usb-key', 'usb_key', 'UsbKeyView'],
  ['/settings/logs', 'settings_logs', 'LogsView'],
  ['/settings/notifications', 'settings_notifications', 'NotificationsView'],
  ['/settings/cron-monitoring', 'settings_cron_monitoring', 'CronMonitoringView'],
  ['/settings/machines', 'settings_machines', 'MachinesList'],
  [
    '/settings/machines/network-discovery',
    'settings_machines_network_discovery',
    'NetworkDiscoveryView',
  ],
  ['/settings/shift-types', 'settings_shift_types', 'ShiftTypeSettingsView'],
  ['/settings/pass-types', 'settings_pass_types', 'PassTypesSettingsView'],
  ['/settings/studio-duties', 'settings_studio_duties', 'StudioDutiesView'],
  ['/settings/studio-electrical', 'settings_studio_electrical', 'StudioElectricalSettingsView'],
  [
    '/settings/product-category-stock-taking-settings',
    'settings_product_category_stock_taking_settings',
    'ProductCategoryStockTakingSettingsView',
  ],
  ['/settings/subcompanies', 'settings_subcompanies_list', 'SubcompaniesSettingsView'],
  ['/settings/storefronts', 'settings_storefronts_list', 'StorefrontsSettingsView'],
  ['/settings/currency-rates', 'settings_currency-rates_list', 'CurrencyRateListView'],
  ['/stock', 'stock', 'StockMenuView'],
  ['/stock/products-stock-taking', 'products_stock_taking', 'StockTakingView'],
  ['/stock/products-stock-taking/mass', 'products_stock_taking_mass', 'StockTakingMassUploadView'],
  ['/stock/products-stock-taking/order', 'products_stock_taking_order', 'StockOrderIdListView'],
  ['/stock/takings/:id', 'stock_takings_detail', 'StockTakingDetailView'],
  ['/product-delivery-notes', 'stock_product-delivery-notes', 'DeliveryNoteListView'],
  ['/root/product-delivery-notes', 'root_stock_product-delivery-notes', 'DeliveryNoteListView'],
  ['/kiosk/welcome', 'kiosk_welcome', 'KioskWelcomeView', 'circular'],
  ['/kiosk/items', 'kiosk_items', 'KioskItemsView', 'circular'],
  ['/kiosk/cart', 'kiosk_cart', 'KioskCartView', 'circular'],
  ['/kiosk/success', 'kiosk_success', 'KioskSuccessView', 'circular'],
]

export type ScreenLoader = () => Promise<Component>
export type ScreenTable = Readonly<Record<string, ScreenLoader>>

const screens: Record<string, ScreenLoader> = {
  SyncView: () => import('@/core/shell/SyncView.vue'),
  NotImplementedView: () => import('./NotImplementedView.vue'),
  OfflineModeView: () => import('@/core/offline/OfflineModeView.vue'),
  UsbKeyView: () => import('@/core/offline/UsbKeyView.vue'),
  ReleasesView: () => import('@/core/releases/ReleasesView.vue'),
  MachinesList: () => import('@/core/machines/MachinesList.vue'),
  NetworkDiscoveryView: () => import('@/core/machines/NetworkDiscoveryView.vue'),
  StudioElectricalSettingsView: () =>
    import('@/core/studio-electrical/StudioElectricalSettingsView.vue'),
}

/**
 * The screens that exist: the core's own, then the stations' as the app registers them at
 * start. A row whose screen is not listed here shows the placeholder, which names the screen
 * and says it is not available yet.
 */
export const SCREENS: ScreenTable = screens

let routesBuilt = false

/**
 * Adds a station's screens. The routes take the screens listed when they are built, so a
 * station registered later would silently show placeholders: that is refused instead.
 */
export function registerScreens(table: ScreenTable): void {
  if (routesBuilt) throw new Error('screens registered after the routes were built')
  Object.assign(screens, table)
}

const pendingScreen: ScreenLoader = () => import('./PendingScreen.vue')

/** Screens that take their route's parameters as props. */
const PARAM_PROPS: ReadonlySet<string> = new Set(['StockTakingDetailView'])

export const ROOT_DASHBOARD_PATH = '/root/dashboard'
export const MACHINES_PATH = '/machines'

export function buildRoutes(isRootStudio: () => boolean): RouteRecordRaw[] {
  routesBuilt = true
  return [
    {
      path: '/',
      redirect: () => (isRootStudio() ? ROOT_DASHBOARD_PATH : MACHINES_PATH),
      children: ROUTE_ROWS.map(([path, name, screen, transition]) => ({
        path,
        name,
        component: SCREENS[screen] ?? pendingScreen,
        ...(PARAM_PROPS.has(screen) && SCREENS[screen] ? { props: true } : {}),
        meta: transition ? { screen, transition } : { screen },
      })),
    },
  ]
}

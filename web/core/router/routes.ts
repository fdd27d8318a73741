// The staff interface's route table: every path, its name (the navigation
// vocabulary of menus and screens), the screen it shows and the transition the
// shell wraps that screen in. Routes check no roles: what a user may do inside
// a screen is decided by the guards in core/auth and by the back end.
import type { Component } from 'vue'
import type { RouteRecordRaw } from 'vue-router'
import { withTexts } from '@/core/i18n'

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

type ScreenLoader = () => Promise<Component>

/**
 * The screens that exist. A row whose screen is not listed here shows the
 * placeholder, which names the screen and says it is not available yet.
 */
export const SCREENS: Readonly<Record<string, ScreenLoader>> = {
  SyncView: () => import('@/core/shell/SyncView.vue'),
  DashboardView: withTexts(
    'dashboard-reports',
    () => import('@/views/backoffice/dashboard/DashboardView.vue'),
  ),
  NotImplementedView: () => import('./NotImplementedView.vue'),
  OfflineModeView: () => import('@/core/offline/OfflineModeView.vue'),
  UsbKeyView: () => import('@/core/offline/UsbKeyView.vue'),
  ReleasesView: () => import('@/core/releases/ReleasesView.vue'),
  MachinesList: () => import('@/core/machines/MachinesList.vue'),
  MachinesDashboard: withTexts(
    'frontdesk-column',
    () => import('@/views/frontdesk/dashboard/FrontDeskDashboard.vue'),
  ),
  NetworkDiscoveryView: () => import('@/core/machines/NetworkDiscoveryView.vue'),
  StudioElectricalSettingsView: () =>
    import('@/core/studio-electrical/StudioElectricalSettingsView.vue'),
  BrowningSessionsList: () =>
    import('@/views/frontdesk/browning-sessions/BrowningSessionsList.vue'),
  PassesList: () => import('@/views/frontdesk/passes/PassesList.vue'),
  UsersList: () => import('@/views/frontdesk/customers/UsersList.vue'),
  StockTakingDetailView: () => import('@/views/frontdesk/stock-taking/StockTakingDetailView.vue'),
  ProductStockTakingListView: () =>
    import('@/views/frontdesk/stock-taking/ProductStockTakingListView.vue'),
  CloseCashierSessionView: () =>
    import('@/views/frontdesk/cashier-session/CloseCashierSessionView.vue'),
  KioskWelcomeView: withTexts(
    ['devices', 'kiosk-keyboard', 'kiosk-report-cleaning', 'kiosk-shell'],
    () => import('@/views/kiosk/welcome/KioskWelcomeView.vue'),
  ),
  KioskItemsView: withTexts(
    ['devices', 'frontdesk-passes', 'kiosk-items', 'kiosk-keyboard', 'kiosk-shell'],
    () => import('@/views/kiosk/items/KioskItemsView.vue'),
  ),
  KioskCartView: withTexts(
    ['frontdesk-passes', 'kiosk-cart', 'kiosk-items', 'kiosk-keyboard', 'kiosk-shell'],
    () => import('@/views/kiosk/cart/KioskCartView.vue'),
  ),
  KioskSuccessView: withTexts(
    ['kiosk-cart', 'kiosk-items'],
    () => import('@/views/kiosk/success/KioskSuccessView.vue'),
  ),
  ProductMenuView: () => import('@/views/backoffice/root/products/ProductMenuView.vue'),
  ProductListView: () => import('@/views/backoffice/root/products/ProductListView.vue'),
  ProductCategoryListView: () =>
    import('@/views/backoffice/root/products/ProductCategoryListView.vue'),
  ProductPricingPlanListView: () =>
    import('@/views/backoffice/root/products/ProductPricingPlanListView.vue'),
  ProductPackagingListView: () =>
    import('@/views/backoffice/root/products/ProductPackagingListView.vue'),
  EmployeeMenuView: () => import('@/views/backoffice/root/employee/EmployeeMenuView.vue'),
  EmployeeListView: () => import('@/views/backoffice/root/employee/EmployeeListView.vue'),
  EmployeeWorktimeView2: withTexts(
    'worktime-editor',
    () => import('@/views/backoffice/root/employee/EmployeeWorktimeView2.vue'),
  ),
  IncidentListView: withTexts(
    'incidents',
    () => import('@/views/backoffice/root/incident/IncidentListView.vue'),
  ),
  ProjectsGanttView: withTexts(
    'incidents',
    () => import('@/views/backoffice/root/projects/ProjectsGanttView.vue'),
  ),
  DocumentTypeListView: () => import('@/views/backoffice/root/employee/DocumentTypeListView.vue'),
  LaborInspectionListView: () =>
    import('@/views/backoffice/root/employee/LaborInspectionListView.vue'),
  ExpiringDocumentListView: () =>
    import('@/views/backoffice/root/employee/ExpiringDocumentListView.vue'),
  EmployeePresenceListView: withTexts(
    'staff-notices',
    () => import('@/views/backoffice/root/employee/EmployeePresenceListView.vue'),
  ),
  PhysicalPresenceListView: withTexts(
    'staff-notices',
    () => import('@/views/backoffice/root/employee/PhysicalPresenceListView.vue'),
  ),
  EmployeeNewsListView: withTexts(
    'staff-notices',
    () => import('@/views/backoffice/root/employee/EmployeeNewsListView.vue'),
  ),
  EmployeeGoalListView: withTexts(
    'staff-notices',
    () => import('@/views/backoffice/root/employee/EmployeeGoalListView.vue'),
  ),
  EmployeePerformanceView: withTexts(
    'staff-notices',
    () => import('@/views/backoffice/root/employee/EmployeePerformanceView.vue'),
  ),
  ShiftTypeSettingsView: () => import('@/views/backoffice/settings/ShiftTypeSettingsView.vue'),
  ShiftJobTypeSettingsView: () =>
    import('@/views/backoffice/settings/ShiftJobTypeSettingsView.vue'),
  DutyTemplateListView: withTexts(
    'worktime-self',
    () => import('@/views/backoffice/root/employee/DutyTemplateListView.vue'),
  ),
  StudioDutiesView: withTexts(
    'worktime-self',
    () => import('@/views/backoffice/settings/StudioDutiesView.vue'),
  ),
  PresenceListView: withTexts(
    'worktime-self',
    () => import('@/views/backoffice/root/employee/PresenceListView.vue'),
  ),
  WorktimeMenuView: withTexts(
    'worktime-self',
    () => import('@/views/backoffice/worktimescheduler/WorktimeMenuView.vue'),
  ),
  AvailabilityView: withTexts(
    'worktime-self',
    () => import('@/views/backoffice/worktimescheduler/AvailabilityView.vue'),
  ),
  CashInOutView: () => import('@/views/frontdesk/cash/CashInOutView.vue'),
  MySalaryView: () => import('@/views/frontdesk/cash/MySalaryView.vue'),
  TransactionListView: () => import('@/views/frontdesk/cash/TransactionListView.vue'),
  DutiesView: () => import('@/views/frontdesk/session-details/DutiesView.vue'),
  CashierSessionListView: () =>
    import('@/views/frontdesk/session-details/CashierSessionListView.vue'),
  SettingsView: () => import('@/views/backoffice/settings/SettingsView.vue'),
  NotificationsView: () => import('@/views/backoffice/settings/NotificationsView.vue'),
  PassTypesSettingsView: () => import('@/views/backoffice/settings/PassTypesSettingsView.vue'),
  CheckoutListView: () => import('@/views/frontdesk/checkout-details/CheckoutListView.vue'),
  PriceOfferListView: () => import('@/views/frontdesk/checkout-details/PriceOfferListView.vue'),
  InventoryList: () => import('@/views/frontdesk/checkout-details/InventoryList.vue'),
  ResellerList: () => import('@/views/backoffice/root/resellers/ResellerList.vue'),
  ResellerRequestList: () => import('@/views/backoffice/root/resellers/ResellerRequestList.vue'),
  StorefrontsSettingsView: () =>
    import('@/views/backoffice/settings/storefronts/StorefrontsSettingsView.vue'),
  SetupView: withTexts('settings-system', () => import('@/views/backoffice/SetupView.vue')),
  CurrencyRateListView: withTexts(
    'settings-system',
    () => import('@/views/backoffice/settings/CurrencyRateListView.vue'),
  ),
  CronMonitoringView: withTexts(
    'settings-system',
    () => import('@/views/backoffice/settings/CronMonitoringView.vue'),
  ),
  LogsView: withTexts('settings-system', () => import('@/views/backoffice/settings/LogsView.vue')),
  CashFlowMenuView: withTexts(
    'finance',
    () => import('@/views/backoffice/root/cashflow/CashFlowMenuView.vue'),
  ),
  BillListView: withTexts(
    'finance',
    () => import('@/views/backoffice/root/cashflow/BillListView.vue'),
  ),
  BillTemplateListView: withTexts(
    'finance',
    () => import('@/views/backoffice/root/cashflow/BillTemplateListView.vue'),
  ),
  RentingIncomeTemplateListView: withTexts(
    'finance',
    () => import('@/views/backoffice/root/cashflow/RentingIncomeTemplateListView.vue'),
  ),
  RentingIncomeListView: withTexts(
    'finance',
    () => import('@/views/backoffice/root/cashflow/RentingIncomeListView.vue'),
  ),
  FlowListView: withTexts(
    'finance',
    () => import('@/views/backoffice/root/cashflow/FlowListView.vue'),
  ),
  SalaryListView: withTexts(
    'finance',
    () => import('@/views/backoffice/root/cashflow/SalaryListView.vue'),
  ),
  MarketingMenuView: withTexts(
    'marketing',
    () => import('@/views/backoffice/root/marketing/MarketingMenuView.vue'),
  ),
  CampaignListView: withTexts(
    'marketing',
    () => import('@/views/backoffice/root/marketing/CampaignListView.vue'),
  ),
  CouponTypeListView: withTexts(
    'marketing',
    () => import('@/views/backoffice/root/marketing/CouponTypeListView.vue'),
  ),
  CouponListView: withTexts(
    'marketing',
    () => import('@/views/backoffice/root/marketing/CouponListView.vue'),
  ),
  GameListView: withTexts(
    'marketing',
    () => import('@/views/backoffice/root/marketing/GameListView.vue'),
  ),
  LevelListView: withTexts(
    'marketing',
    () => import('@/views/backoffice/root/marketing/LevelListView.vue'),
  ),
  StudioReviewListView: withTexts(
    'marketing',
    () => import('@/views/backoffice/root/marketing/StudioReviewListView.vue'),
  ),
  ProductReviewListView: withTexts(
    'marketing',
    () => import('@/views/backoffice/root/marketing/ProductReviewListView.vue'),
  ),
  NewsListView: withTexts(
    'marketing',
    () => import('@/views/backoffice/root/marketing/NewsListView.vue'),
  ),
  NewsView: withTexts('marketing', () => import('@/views/backoffice/root/marketing/NewsView.vue')),
  SubcompaniesSettingsView: withTexts(
    'settings-subcompanies',
    () => import('@/views/backoffice/settings/subcompanies/SubcompaniesSettingsView.vue'),
  ),
  StockMenuView: withTexts('stock', () => import('@/views/backoffice/stock/StockMenuView.vue')),
  StockTakingView: withTexts('stock', () => import('@/views/backoffice/stock/StockTakingView.vue')),
  StockTakingMassUploadView: withTexts(
    'stock',
    () => import('@/views/backoffice/stock/StockTakingMassUploadView.vue'),
  ),
  StockTakingListView: withTexts(
    'stock',
    () => import('@/views/backoffice/stock/StockTakingListView.vue'),
  ),
  ProductCategoryStockTakingSettingsView: withTexts(
    'stock',
    () => import('@/views/backoffice/stock/ProductCategoryStockTakingSettingsView.vue'),
  ),
  StockOrderIdListView: withTexts(
    'stock',
    () => import('@/views/backoffice/stock/StockOrderIdListView.vue'),
  ),
  // The order dialog's search and availability texts are the front desk column's.
  DeliveryNoteListView: withTexts(
    ['stock', 'frontdesk-column'],
    () => import('@/views/backoffice/stock/deliverynote/DeliveryNoteListView.vue'),
  ),
  PreorderListView: withTexts(
    'stock',
    () => import('@/views/backoffice/stock/preorder/PreorderListView.vue'),
  ),
}

const pendingScreen: ScreenLoader = () => import('./PendingScreen.vue')

/** Screens that take their route's parameters as props. */
const PARAM_PROPS: ReadonlySet<string> = new Set(['StockTakingDetailView'])

export const ROOT_DASHBOARD_PATH = '/root/dashboard'
export const MACHINES_PATH = '/machines'

export function buildRoutes(isRootStudio: () => boolean): RouteRecordRaw[] {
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

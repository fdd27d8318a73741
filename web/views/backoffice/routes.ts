// The back office's screens, by the names its route rows give them: each loads when its route is first
// visited, and the app hands the table to the router at start.
import { withTexts } from '@/core/i18n'
import type { ScreenTable } from '@/core/router/routes'

export const BACKOFFICE_SCREENS: ScreenTable = {
  DashboardView: withTexts(
    'dashboard-reports',
    () => import('@/views/backoffice/dashboard/DashboardView.vue'),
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
  SettingsView: () => import('@/views/backoffice/settings/SettingsView.vue'),
  NotificationsView: () => import('@/views/backoffice/settings/NotificationsView.vue'),
  PassTypesSettingsView: () => import('@/views/backoffice/settings/PassTypesSettingsView.vue'),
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

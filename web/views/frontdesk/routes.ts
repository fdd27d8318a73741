// The front desk's screens, by the names its route rows give them: each loads when its route is first
// visited, and the app hands the table to the router at start.
import { withTexts } from '@/core/i18n'
import type { ScreenTable } from '@/core/router/routes'

/** The sale's details, which the session details open wherever they show. */
export const loadCheckoutDetails = () =>
  import('@/views/frontdesk/checkout-details/CheckoutDetails.vue')

export const FRONTDESK_SCREENS: ScreenTable = {
  MachinesDashboard: withTexts(
    'frontdesk-column',
    () => import('@/views/frontdesk/dashboard/FrontDeskDashboard.vue'),
  ),
  BrowningSessionsList: () =>
    import('@/views/frontdesk/browning-sessions/BrowningSessionsList.vue'),
  PassesList: () => import('@/views/frontdesk/passes/PassesList.vue'),
  UsersList: () => import('@/views/frontdesk/customers/UsersList.vue'),
  StockTakingDetailView: () => import('@/core/stock-taking/StockTakingDetailView.vue'),
  ProductStockTakingListView: () =>
    import('@/views/frontdesk/stock-taking/ProductStockTakingListView.vue'),
  CloseCashierSessionView: () =>
    import('@/views/frontdesk/cashier-session/CloseCashierSessionView.vue'),
  CashInOutView: () => import('@/views/frontdesk/cash/CashInOutView.vue'),
  MySalaryView: () => import('@/views/frontdesk/cash/MySalaryView.vue'),
  TransactionListView: () => import('@/views/frontdesk/cash/TransactionListView.vue'),
  DutiesView: () => import('@/views/frontdesk/session-details/DutiesView.vue'),
  CashierSessionListView: () =>
    import('@/views/frontdesk/session-details/CashierSessionListView.vue'),
  CheckoutListView: () => import('@/views/frontdesk/checkout-details/CheckoutListView.vue'),
  PriceOfferListView: () => import('@/views/frontdesk/checkout-details/PriceOfferListView.vue'),
  InventoryList: () => import('@/views/frontdesk/checkout-details/InventoryList.vue'),
}

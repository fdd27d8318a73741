// The report pages the dashboard offers, in the order of its view list. A page
// plugs in with one row: its id, its label and the loader of its component; a
// row without a loader shows the placeholder of screens still to come.
import type { Component } from 'vue'
import { messageKey } from '@/core/i18n'
import type { Studio } from '@/services/models'
import type { CalendarDay } from './dashboard-filter'

/**
 * Counts how often the shell set the period and the studio, so that a view
 * reloads also when a value is set to what it already was.
 */
export interface DashboardReload {
  period: number
  studio: number
}

/** The props every dashboard view takes. */
export interface DashboardViewProps {
  selectedStudio: Studio | null
  dateFrom: CalendarDay | null
  dateTo: CalendarDay | null
  reload?: DashboardReload
}

export interface DashboardViewRow {
  id: string
  /** Message key of the label in the filter dialog. */
  label: string
  /** Component name, which the placeholder shows until the view exists. */
  screen: string
  load?: () => Promise<Component>
}

export const DASHBOARD_VIEWS: readonly DashboardViewRow[] = [
  {
    id: 'cashier-sessions',
    label: messageKey('dashboard.views.cashierSessions'),
    screen: 'CashierSessionsOverviewView',
    load: () => import('./analytics/CashierSessionsOverviewView.vue'),
  },
  {
    id: 'daily-overview',
    label: messageKey('dashboard.views.dailyOverview'),
    screen: 'DailyOverviewView',
    load: () => import('./daily-overview/DailyOverviewView.vue'),
  },
  {
    id: 'store-overview',
    label: messageKey('dashboard.views.storeOverview'),
    screen: 'StoreOverviewView',
    load: () => import('./store-overview/StoreOverviewView.vue'),
  },
  {
    id: 'transactions-overview',
    label: messageKey('dashboard.views.transactionsOverview'),
    screen: 'TransactionsOverviewView',
    load: () => import('./analytics/TransactionsOverviewView.vue'),
  },
  {
    id: 'terminal-transactions',
    label: messageKey('dashboard.views.terminalTransactions'),
    screen: 'TerminalTransactionsView',
    load: () => import('./terminal-transactions/TerminalTransactionsView.vue'),
  },
  {
    id: 'stock-in-overview',
    label: messageKey('dashboard.views.stockInOverview'),
    screen: 'StockInOverviewView',
    load: () => import('./stock-in-overview/StockInOverviewView.vue'),
  },
  {
    id: 'discounted-purchases',
    label: messageKey('dashboard.views.discountedPurchases'),
    screen: 'DiscountedPurchasesView',
    load: () => import('./discounted-purchases/DiscountedPurchasesView.vue'),
  },
  {
    id: 'commission-overview',
    label: messageKey('dashboard.views.commissionOverview'),
    screen: 'CommissionOverviewView',
    load: () => import('./money-reports/CommissionOverviewView.vue'),
  },
  {
    id: 'cash-in-out-overview',
    label: messageKey('dashboard.views.cashInOutOverview'),
    screen: 'CashInOutOverviewView',
    load: () => import('./money-reports/CashInOutOverviewView.vue'),
  },
  {
    id: 'email-overview',
    label: messageKey('dashboard.views.emailOverview'),
    screen: 'EmailOverviewView',
    load: () => import('./money-reports/EmailOverviewView.vue'),
  },
  {
    id: 'dashboard',
    label: messageKey('dashboard.views.dashboard'),
    screen: 'DashboardOverviewView',
    load: () => import('./analytics/DashboardOverviewView.vue'),
  },
]

export const INITIAL_VIEW = 'store-overview'
const FALLBACK_VIEW = 'dashboard'

/** The row of a view id; an unknown id gets the detailed statistics. */
export function dashboardView(
  id: string,
  views: readonly DashboardViewRow[] = DASHBOARD_VIEWS,
): DashboardViewRow {
  return (
    views.find((v) => v.id === id) ??
    views.find((v) => v.id === FALLBACK_VIEW) ??
    DASHBOARD_VIEWS.find((v) => v.id === FALLBACK_VIEW)!
  )
}

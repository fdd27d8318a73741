// Pure pieces of the main header: its menus, the studio lists, the request
// ordering guard and the item states, kept apart from the components so they
// can be checked without a page.
import type { Component } from 'vue'
import {
  BadgePercent,
  Banknote,
  BarChart3,
  Boxes,
  CalendarDays,
  ClipboardCheck,
  ClipboardList,
  FolderKanban,
  HelpCircle,
  LayoutDashboard,
  ListChecks,
  Lock,
  Newspaper,
  Package,
  Receipt,
  Settings,
  ShoppingCart,
  Sun,
  Ticket,
  TrendingUp,
  Truck,
  Users,
  Wallet,
} from 'lucide-vue-next'

export interface MenuItem {
  icon: Component
  route: string
  key: string
  withSession?: boolean
  requiresCashierOwner?: boolean
  /** Runs instead of navigating (the help tile). */
  click?: 'help'
}

export const ROOT_MENU: readonly MenuItem[] = [
  { icon: LayoutDashboard, route: 'root_dashboard', key: 'mainHeader.dashboard' },
  { icon: Users, route: 'root_employees', key: 'mainHeader.employees' },
  { icon: Package, route: 'root_products', key: 'mainHeader.products' },
  { icon: BarChart3, route: 'root_cash_flow', key: 'mainHeader.statistics' },
  { icon: BadgePercent, route: 'root_marketing', key: 'mainHeader.marketing' },
  { icon: FolderKanban, route: 'root_projects', key: 'mainHeader.projects' },
  { icon: Settings, route: 'settings', key: 'mainHeader.settings' },
]

export const STUDIO_MENU: readonly MenuItem[] = [
  { icon: Sun, route: 'machines', key: 'mainHeader.frontDesk' },
  { icon: Users, route: 'users', key: 'mainHeader.users' },
  { icon: ShoppingCart, route: 'checkout_list', key: 'mainHeader.checkout' },
  { icon: Receipt, route: 'browning_sessions', key: 'mainHeader.browningSessions' },
  { icon: Boxes, route: 'products_stock_taking', key: 'stock.list.title' },
  { icon: Wallet, route: 'cashier_session_details', key: 'mainHeader.cashier' },
  {
    icon: ListChecks,
    route: 'duties',
    key: 'mainHeader.duties',
    withSession: true,
    requiresCashierOwner: true,
  },
  {
    icon: Lock,
    route: 'cashier_session_close',
    key: 'mainHeader.closeCashierSession',
    withSession: true,
    requiresCashierOwner: true,
  },
]

export const MORE_MENU: readonly MenuItem[] = [
  { icon: ClipboardCheck, route: 'stock_takings', key: 'mainHeader.stockTakings' },
  { icon: Ticket, route: 'passes', key: 'mainHeader.passes' },
  { icon: TrendingUp, route: 'employee_performance', key: 'mainHeader.performance' },
  { icon: CalendarDays, route: 'worktime_scheduler', key: 'mainHeader.worktimeScheduler' },
  { icon: Newspaper, route: 'news', key: 'mainHeader.news' },
  { icon: Truck, route: 'stock_product-delivery-notes', key: 'productDeliveryNotes.list.title' },
  { icon: Banknote, route: 'transactions', key: 'mainHeader.transactions' },
  { icon: ClipboardList, route: 'cashier_session_list', key: 'cashierSession.list.title' },
  { icon: Settings, route: 'settings', key: 'mainHeader.settings' },
  { icon: HelpCircle, route: '', key: 'checkout.menu.help', click: 'help' },
]

export const ROOT_STUDIO_ID = 'root'

/** What the company-wide switch changes in the store; the store itself fits. */
export interface StudioChoice {
  readonly studio: { id?: unknown } | null | undefined
  setStudio(studio: never): void
  setPrevStudio(studio: never): void
}

/**
 * Makes the company-wide studio the chosen one. A concrete studio left for it is kept as
 * the previous studio, so the header offers the way back; switching again from the
 * company-wide studio keeps the one remembered.
 */
export function switchToRootStudio(app: StudioChoice): void {
  if (String(app.studio?.id ?? '') !== ROOT_STUDIO_ID) app.setPrevStudio(app.studio as never)
  app.setStudio({ id: ROOT_STUDIO_ID } as never)
}
export const INTERNAL_PREFIX = 'INTERNAL_'
export const STUDIO_LIST_LIMIT = 500
export const GLOBAL_MESSAGE_POLL_MS = 60_000
export const GLOBAL_MESSAGE_EVENT = 'studioGlobalMessageChanged'
export const HEADER_COLLAPSED_KEY = 'header-collapsed'
export const BANNER_HEIGHT = '40px'
export const HEADER_HEIGHT = '4rem'
export const TV_SCREEN_POLL_MS = 2000

/** Roles of the token that say nothing to the user and get no badge. */
export const HIDDEN_ROLE_BADGES: ReadonlySet<string> = new Set([
  'orvanta_desktop_switch_studio',
  'uma_authorization',
  'offline_access',
  'default-roles-kelbrandt',
])

export interface StudioLike {
  id?: unknown
  name?: unknown
  address?: unknown
  order?: unknown
  subcompany?: unknown
  [key: string]: unknown
}

export function idText(value: unknown): string {
  return value === undefined || value === null ? '' : String(value)
}

export function isInternalStudio(studio: StudioLike | null | undefined): boolean {
  return typeof studio?.name === 'string' && studio.name.startsWith(INTERNAL_PREFIX)
}

export function internalLabelKey(studio: StudioLike): string {
  return `studios.internal.${String(studio.name)}`
}

/** Orders by `order` (stable for equal ones) and parts the internal warehouses off. */
export function splitStudios<T extends StudioLike>(
  items: readonly T[],
): {
  regular: T[]
  internal: T[]
} {
  const rank = (s: T) => (typeof s.order === 'number' ? s.order : Number(s.order ?? 0) || 0)
  const sorted = items
    .map((studio, index) => ({ studio, index }))
    .sort((a, b) => rank(a.studio) - rank(b.studio) || a.index - b.index)
    .map((e) => e.studio)
  return {
    regular: sorted.filter((s) => !isInternalStudio(s)),
    internal: sorted.filter((s) => isInternalStudio(s)),
  }
}

/** Numbers requests so that only the answer of the newest one is taken. */
export function latestOnly() {
  let counter = 0
  return {
    next(): number {
      counter += 1
      return counter
    },
    isLatest(ticket: number): boolean {
      return ticket === counter
    },
  }
}

/** The current route name starts with the item's route. */
export function isItemActive(routeName: unknown, item: MenuItem): boolean {
  return item.route !== '' && typeof routeName === 'string' && routeName.startsWith(item.route)
}

export interface ItemContext {
  isRoot: boolean
  sessionOpen: boolean
  canOperateCashier: boolean
  cashierReadOnly: boolean
}

export interface ItemState {
  /** Clicks are ignored and the item is faded. */
  blocked: boolean
  /** A forbidden cursor and no focus: the cashier session is someone else's. */
  forbidden: boolean
  tooltip: string | null
}

export function itemState(item: MenuItem, ctx: ItemContext): ItemState {
  const forbidden = item.requiresCashierOwner === true && !ctx.canOperateCashier
  const noSession = item.withSession === true && !ctx.isRoot && !ctx.sessionOpen
  return {
    blocked: forbidden || noSession,
    forbidden,
    tooltip:
      item.requiresCashierOwner === true && ctx.cashierReadOnly ? 'cashierOwnershipRequired' : null,
  }
}

export function roleBadges(roles: readonly string[] | null): string[] {
  return (roles ?? []).filter((r) => !HIDDEN_ROLE_BADGES.has(r))
}

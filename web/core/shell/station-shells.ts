// The shells a window shows once it knows what it is: the staff application after the
// login, the kiosk, the gym entry and the TV screen. None comes with the page: the login
// form needs none of them. Each brings the texts of the header, menus and dialogs it
// shows from everywhere; a screen brings its own texts.
import { defineAsyncComponent, type Component } from 'vue'
import { withTexts } from '@/core/i18n'
import TvScreenLoading from './TvScreenLoading.vue'

/** Text groups shown from every screen of a station (its header, menus and shared dialogs). */
export const SHELL_TEXT_GROUPS: readonly string[] = [
  'dashboard',
  'dashboard-analytics',
  'dashboard-money',
  'dashboard-store',
  'desktop',
  'device-dialogs',
  'devices',
  'employees',
  'fiscal-device-status',
  'frontdesk-cash',
  'frontdesk-cashier-session',
  'frontdesk-checkout',
  'frontdesk-checkout-details',
  'frontdesk-customers',
  'frontdesk-dashboard',
  'frontdesk-passes',
  'frontdesk-payments',
  'frontdesk-session-details',
  'frontdesk-sessions',
  'frontdesk-stock',
  'header',
  'kiosk-cart',
  'kiosk-items',
  'kiosk-keyboard',
  'kiosk-report-cleaning',
  'kiosk-shell',
  'machines',
  'pos-terminals',
  'product-dialogs',
  'products',
  'releases',
  'rich-text',
  'settings',
  'status',
  'storefronts',
  'worktime',
]

type ShellLoader = () => Promise<Component>

function shell(
  load: ShellLoader,
  groups: readonly string[] = SHELL_TEXT_GROUPS,
  loadingComponent?: Component,
) {
  const loader = withTexts(groups, load)
  let pending: Promise<Component> | null = null
  // Asked for early (the staff shell while the start-up runs) and again when shown: one fetch.
  const once = () =>
    (pending ??= loader().catch((failure: unknown) => {
      pending = null
      throw failure
    }))
  return {
    load: once,
    component: loadingComponent
      ? defineAsyncComponent({ loader: once, loadingComponent, delay: 0 })
      : defineAsyncComponent(once),
  }
}

export const desktopShell = shell(() => import('./DesktopApp.vue'))
// The kiosk's screens bring their own groups; the gym entry and the TV screen show only texts
// of the start catalogue.
let kioskApp: ShellLoader = () => Promise.reject(new Error('no kiosk station is registered'))
export const KIOSK_SHELL_TEXT_GROUPS: readonly string[] = ['kiosk-shell', 'kiosk-keyboard']
export const kioskShell = shell(() => kioskApp(), KIOSK_SHELL_TEXT_GROUPS)

/** The kiosk station hands over its shell at start, before any window asks for it. */
export function registerKioskShell(load: ShellLoader): void {
  kioskApp = load
}
export const fitnessShell = shell(() => import('@/core/gym-entry/FitnessApp.vue'), [])
export const tvScreenShell = shell(
  () => import('@/core/tv-screen/TvScreenApp.vue'),
  [],
  TvScreenLoading,
)

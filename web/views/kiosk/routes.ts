// The kiosk's screens, by the names its route rows give them: each loads when its route is first
// visited, and the app hands the table to the router at start.
import { withTexts } from '@/core/i18n'
import type { ScreenTable } from '@/core/router/routes'

export const KIOSK_SCREENS: ScreenTable = {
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
}

/** The kiosk window's shell, shown around these screens. */
export const loadKioskShell = () => import('@/views/kiosk/shell/KioskApp.vue')

// What the kiosk shell and its screens tell each other, and the one purchase reset.
import type { CheckoutStateStore } from '@/core/stores/checkout-state'

/** Shell to welcome screen: the idle prompt ran out. */
export const KIOSK_IDLE_EXIT = 'kiosk_idle_exit'
/** Shell to welcome screen: the camera saw someone at the resting welcome screen. */
export const KIOSK_CAMERA_PRESENCE = 'kiosk_camera_presence'
/** Welcome screen to shell: {open} of its login panel. */
export const KIOSK_WELCOME_LOGIN_PANEL = 'kiosk_welcome_login_panel'

export const DEFAULT_SUPPORT_PHONE = '+36 30 123 4567'

/**
 * Abandons the purchase: the cart's beds are released in the background, the
 * customer and the cart are emptied at once.
 */
export function resetKioskPurchase(checkout: CheckoutStateStore): void {
  void checkout.resetCheckoutState({ kiosk: true })
}

export function reportWelcomePanel(open: boolean): void {
  window.dispatchEvent(new CustomEvent(KIOSK_WELCOME_LOGIN_PANEL, { detail: { open } }))
}

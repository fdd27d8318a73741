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

// A card payment that is being followed may still complete: dropping the
// purchase then would charge the customer without a ticket. The shell's idle
// exit and its health reset wait for it to end; after a paid one they are
// dropped (the success screen returns by itself), otherwise they run then.
// A terminal that never answers must not keep the kiosk and its beds for
// ever: after PAYMENT_HOLD_MS the hold lapses and what waits runs. The kiosk
// has no way to call the payment off, so the lapse first hands the payment to
// whoever keeps following it until the terminal settles it.
export const PAYMENT_HOLD_MS = 180_000

let paymentFollowed = false
let heldActions: Array<() => void> = []
let holdTimer: ReturnType<typeof setTimeout> | undefined
let handOver: (() => void) | undefined

/** Runs the action now, or once the followed card payment has ended unpaid. */
export function unlessPaying(action: () => void): void {
  if (paymentFollowed) heldActions.push(action)
  else action()
}

/** `onLapse` runs when the hold lapses, before anything that waited for the payment. */
export function paymentFollowStarted(onLapse?: () => void): void {
  paymentFollowed = true
  handOver = onLapse
  if (holdTimer !== undefined) clearTimeout(holdTimer)
  holdTimer = setTimeout(() => {
    holdTimer = undefined
    const lapse = handOver
    handOver = undefined
    lapse?.()
    paymentFollowEnded(false)
  }, PAYMENT_HOLD_MS)
}

export function paymentFollowEnded(paid: boolean): void {
  if (holdTimer !== undefined) clearTimeout(holdTimer)
  holdTimer = undefined
  handOver = undefined
  paymentFollowed = false
  const held = heldActions
  heldActions = []
  if (!paid) for (const action of held) action()
}

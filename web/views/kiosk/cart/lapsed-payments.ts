// Card payments the kiosk stopped waiting for. Once the payment hold lapses the
// kiosk returns to its welcome screen, yet the terminal may still take the
// card: each such payment is followed on until the terminal settles it, and a
// payment that goes through still gets its tickets.
import { loadKioskPayment } from '../lib/kiosk-requests'
import { createPaymentPoller, type PaymentPoller, type PollerTimers } from './payment-poller'

const followed = new Map<string, PaymentPoller>()

export interface LapsedPaymentDeps {
  fetchPayment?: (checkoutId: string) => Promise<unknown>
  timers?: PollerTimers
}

/** Follows the checkout's payment until it is paid (then `onPaid`), cancelled or declined. */
export function followLapsedPayment(
  checkoutId: string,
  onPaid: () => void,
  deps: LapsedPaymentDeps = {},
): void {
  if (checkoutId === '' || followed.has(checkoutId)) return
  const poller = createPaymentPoller({
    fetchPayment: deps.fetchPayment ?? loadKioskPayment,
    onPaid,
    // The customer left with the terminal's refusal on its screen; nothing is due.
    onCancelled: () => undefined,
    onRunning(running) {
      if (!running) followed.delete(checkoutId)
    },
    timers: deps.timers,
  })
  followed.set(checkoutId, poller)
  poller.start(checkoutId)
}

/** The checkouts whose payment is still followed after their hold lapsed. */
export function lapsedPayments(): string[] {
  return [...followed.keys()]
}

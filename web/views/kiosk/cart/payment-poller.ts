// Following one card payment: its state is asked at once and then every
// 1500 ms, one request at a time; `paid` is acted on once, `cancelled` or a
// declined card (`failed`) ends the following, a failed request is tried
// again on the next tick.
import { paymentStatusOf, type PaymentStatus } from './kiosk-cart'

export const POLL_MS = 1500

export interface PollerTimers {
  setInterval(run: () => void, ms: number): unknown
  clearInterval(handle: unknown): void
}

const windowTimers: PollerTimers = {
  setInterval: (run, ms) => setInterval(run, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
}

export interface PaymentPollerDeps {
  fetchPayment(checkoutId: string): Promise<unknown>
  onPaid(): void
  /** The terminal cancelled or declined the payment. */
  onCancelled(): void
  /** Polling started or stopped; `paid` tells whether it stopped on a paid answer. */
  onRunning?(running: boolean, paid: boolean): void
  timers?: PollerTimers
}

export function createPaymentPoller(deps: PaymentPollerDeps) {
  const timers = deps.timers ?? windowTimers
  let handle: unknown
  let checkoutId = ''
  let inFlight = false
  let paidHandled = false
  let running = false
  // Answers of an earlier following are dropped once it has stopped.
  let round = 0

  function stop() {
    if (handle !== undefined) timers.clearInterval(handle)
    handle = undefined
    inFlight = false
    round += 1
    if (running) {
      running = false
      deps.onRunning?.(false, paidHandled)
    }
  }

  async function poll() {
    if (inFlight || paidHandled || checkoutId === '') return
    const mine = round
    inFlight = true
    let status: PaymentStatus
    try {
      status = paymentStatusOf(await deps.fetchPayment(checkoutId))
    } catch {
      if (mine === round) inFlight = false
      return
    }
    if (mine !== round) return
    inFlight = false
    if (status === 'paid' && !paidHandled) {
      paidHandled = true
      // The sale is done before the following ends, so nothing waiting for its end drops it.
      deps.onPaid()
      stop()
    } else if (status === 'cancelled' || status === 'failed') {
      stop()
      deps.onCancelled()
    }
  }

  function start(id: string) {
    stop()
    checkoutId = id
    if (checkoutId === '') return
    paidHandled = false
    running = true
    deps.onRunning?.(true, false)
    handle = timers.setInterval(() => void poll(), POLL_MS)
    void poll()
  }

  return {
    start,
    stop,
    get running() {
      return running
    },
  }
}

export type PaymentPoller = ReturnType<typeof createPaymentPoller>

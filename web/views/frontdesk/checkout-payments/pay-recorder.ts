// How a host records a finished payment: one `pay` per payment at a time (a
// second hand-over while the first request runs is dropped, so the back end is
// never asked twice and the cashier never reads the refusal of the second), and
// a card payment's success shown on the card step, once recorded, before the
// step gives way to the product issue.
import { ref } from 'vue'
import { payCheckout, type PayAnswer } from './payment-requests'
import type { PaymentDone } from './payment-steps'

/** How long the card step shows its success once the payment is recorded. */
export const RECORDED_SHOWN_MS = 1500

export interface PayRecorderTimers {
  setTimeout(run: () => void, ms: number): unknown
}

const windowTimers: PayRecorderTimers = { setTimeout: (run, ms) => setTimeout(run, ms) }

export function createPayRecorder(
  options: {
    /** The failure's text for the card step; the host may tell the cashier more. */
    failed: (failure: unknown) => string
    timers?: PayRecorderTimers
  } = { failed: () => '' },
) {
  const timers = options.timers ?? windowTimers
  /** A `pay` request runs, or its recorded card payment is being shown. */
  const recording = ref(false)
  /** The last failure's text; empty while none. */
  const payError = ref('')
  /** The card payment is recorded: its step shows the success. */
  const payRecorded = ref(false)

  /**
   * Sends the payment once; `apply` takes the answer (after the card step has
   * shown its success when `showSuccess` is set). False when nothing was sent
   * because a payment is already being recorded, or when the request failed.
   */
  async function record(
    payload: PaymentDone,
    apply: (answer: PayAnswer) => void,
    showSuccess: boolean,
  ): Promise<boolean> {
    if (recording.value) return false
    recording.value = true
    payError.value = ''
    payRecorded.value = false
    let answer: PayAnswer
    try {
      answer = await payCheckout(payload.checkoutId, {
        paymentId: payload.paymentId,
        paidAmount: payload.paidAmount,
      })
    } catch (failure) {
      payError.value = options.failed(failure)
      recording.value = false
      return false
    }
    if (showSuccess) {
      payRecorded.value = true
      await new Promise<void>((done) => timers.setTimeout(done, RECORDED_SHOWN_MS))
    }
    apply(answer)
    recording.value = false
    payRecorded.value = false
    return true
  }

  /** Forgets the last outcome (a new purchase, a closed step). */
  function clear() {
    payError.value = ''
    payRecorded.value = false
  }

  return { recording, payError, payRecorded, record, clear }
}

export type PayRecorder = ReturnType<typeof createPayRecorder>

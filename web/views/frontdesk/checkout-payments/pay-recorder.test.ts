import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPayRecorder, RECORDED_SHOWN_MS } from './pay-recorder'

const requests = vi.hoisted(() => ({ payCheckout: vi.fn() }))
vi.mock('./payment-requests', () => requests)

const PAYLOAD = { paymentId: 'p-1', checkoutId: 'k-1', paidAmount: 4600 }

beforeEach(() => {
  vi.useFakeTimers()
  requests.payCheckout.mockReset()
})
afterEach(() => vi.useRealTimers())

describe('recording a payment', () => {
  it('sends one pay while the first is held, and applies its answer once', async () => {
    let answer: (value: unknown) => void = () => undefined
    requests.payCheckout.mockImplementation(() => new Promise((r) => (answer = r)))
    const recorder = createPayRecorder({ failed: () => 'x' })
    const apply = vi.fn()
    const first = recorder.record(PAYLOAD, apply, false)
    expect(await recorder.record(PAYLOAD, apply, false)).toBe(false)
    expect(requests.payCheckout).toHaveBeenCalledTimes(1)
    answer({ status: 'paid' })
    expect(await first).toBe(true)
    expect(apply.mock.calls).toEqual([[{ status: 'paid' }]])
    expect(recorder.recording.value).toBe(false)
  })

  it('shows a recorded card payment before applying it', async () => {
    requests.payCheckout.mockResolvedValue({ status: 'paid' })
    const recorder = createPayRecorder({ failed: () => 'x' })
    const apply = vi.fn()
    const done = recorder.record(PAYLOAD, apply, true)
    await vi.advanceTimersByTimeAsync(0)
    expect(recorder.payRecorded.value).toBe(true)
    await vi.advanceTimersByTimeAsync(RECORDED_SHOWN_MS - 1)
    expect(apply).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    await done
    expect(apply).toHaveBeenCalledTimes(1)
    expect(recorder.payRecorded.value).toBe(false)
  })

  it('a failure gives its text and lets the next pay go', async () => {
    requests.payCheckout.mockRejectedValueOnce(new Error('closed'))
    requests.payCheckout.mockResolvedValueOnce({ status: 'paid' })
    const recorder = createPayRecorder({ failed: (f) => (f as Error).message })
    const apply = vi.fn()
    expect(await recorder.record(PAYLOAD, apply, false)).toBe(false)
    expect(recorder.payError.value).toBe('closed')
    expect(await recorder.record(PAYLOAD, apply, false)).toBe(true)
    expect(recorder.payError.value).toBe('')
    expect(apply).toHaveBeenCalledTimes(1)
  })
})

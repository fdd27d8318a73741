import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { reactive } from 'vue'
import { createCatalogues } from '@/core/i18n'
import { ApiFailure } from '@/services/api-client'
import PayWithCard from './PayWithCard.vue'
import type { StepCheckout, StepPayment } from './payment-steps'

const requests = vi.hoisted(() => ({
  loadPayments: vi.fn<(id: unknown) => Promise<unknown[]>>(),
  retryCardPayment: vi.fn<(id: unknown) => Promise<void>>(),
}))
vi.mock('./payment-requests', () => requests)

let wrapper: VueWrapper | null = null
let payment: StepPayment
let checkout: StepCheckout

function step(props: Record<string, unknown> = {}) {
  wrapper = mount(PayWithCard, {
    props: { checkout, payment, embedded: true, ...props },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  return wrapper
}
const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)
const text = (id: string) => q(id)?.textContent?.trim()
const resendDisabled = () => (q('card-resend') as HTMLButtonElement | null)?.disabled
const statuses = (...values: string[]) => {
  for (const status of values) requests.loadPayments.mockResolvedValueOnce([{ id: 'p-1', status }])
}
async function tick(ms: number) {
  await vi.advanceTimersByTimeAsync(ms)
  await flushPromises()
}
const refusal = (body: unknown) =>
  new ApiFailure('answer', 'refused', { status: 400, statusText: '', headers: {}, body })

beforeEach(() => {
  vi.useFakeTimers()
  setActivePinia(createPinia())
  requests.loadPayments.mockReset().mockResolvedValue([{ id: 'p-1', status: 'created' }])
  requests.retryCardPayment.mockReset().mockResolvedValue(undefined)
  checkout = reactive({ id: 'k-1', status: 'created' })
  payment = reactive({ id: 'p-1', mode: 'card', status: 'created', amount: 4600 })
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  vi.useRealTimers()
})

describe('the card step with a terminal', () => {
  it('counts the resend button down from 15 and unlocks it at 0', async () => {
    step()
    await flushPromises()
    expect(text('card-title')).toBe('Fizetés a terminálnál')
    expect(text('card-resend')).toBe('Fizetés újraküldése (15)')
    expect(resendDisabled()).toBe(true)
    await tick(14_000)
    expect(text('card-resend')).toBe('Fizetés újraküldése (1)')
    expect(resendDisabled()).toBe(true)
    await tick(1_000)
    expect(text('card-resend')).toBe('Fizetés újraküldése')
    expect(resendDisabled()).toBe(false)
  })

  it('polls once at the start and every 1.5 s, one request at a time', async () => {
    let answer: (rows: unknown[]) => void = () => {}
    requests.loadPayments.mockImplementation(() => new Promise((r) => (answer = r)))
    step()
    await tick(4_500)
    // The first request is still open: no second one is sent beside it.
    expect(requests.loadPayments).toHaveBeenCalledTimes(1)
    answer([{ id: 'p-1', status: 'created' }])
    await tick(1_500)
    expect(requests.loadPayments).toHaveBeenCalledTimes(2)
    expect(requests.loadPayments).toHaveBeenLastCalledWith('k-1')
  })

  it('a failed terminal payment ("FAILED") stops polling and unlocks the resend at once', async () => {
    statuses('FAILED')
    step()
    await flushPromises()
    expect(text('card-title')).toBe('Hiba történt')
    expect(payment.status).toBe('FAILED')
    expect(text('card-resend')).toBe('Fizetés újraküldése')
    expect(resendDisabled()).toBe(false)
    await tick(6_000)
    expect(requests.loadPayments).toHaveBeenCalledTimes(1)
  })

  it('a resend returns to waiting with a fresh countdown and marks the payment created', async () => {
    statuses('cancelled')
    step()
    await flushPromises()
    q('card-resend')!.click()
    await flushPromises()
    expect(requests.retryCardPayment).toHaveBeenCalledWith('k-1')
    expect(payment.status).toBe('created')
    expect(text('card-title')).toBe('Fizetés a terminálnál')
    expect(text('card-resend')).toBe('Fizetés újraküldése (15)')
  })

  it.each([
    ['a list of messages', refusal({ message: ['a', 'b'] }), 'a, b'],
    ['one message', refusal({ message: 'Nincs terminál' }), 'Nincs terminál'],
    ['an error name only', refusal({ error: 'Bad Request' }), 'Bad Request'],
    ['no answer', new Error('offline'), 'A kártyás fizetés újraküldése sikertelen.'],
  ])('a resend refused with %s says why and may be tried again', async (_case, failure, shown) => {
    statuses('failed')
    requests.retryCardPayment.mockRejectedValueOnce(failure)
    step()
    await flushPromises()
    q('card-resend')!.click()
    await flushPromises()
    expect(text('card-resend-error')).toBe(shown)
    expect(resendDisabled()).toBe(false)
  })

  it('statuses created, created, paid hand the payment over once', async () => {
    statuses('created', 'created', 'PAID')
    step()
    await tick(3_000)
    expect(requests.loadPayments).toHaveBeenCalledTimes(3)
    expect(payment.status).toBe('PAID')
    await tick(10_000)
    expect(requests.loadPayments).toHaveBeenCalledTimes(3)
    expect(wrapper!.emitted('done')).toEqual([
      [{ paymentId: 'p-1', checkoutId: 'k-1', paidAmount: 4600 }],
    ])
  })

  it('a click on the waiting spinner changes nothing', async () => {
    step()
    await flushPromises()
    q('card-spinner')!.click()
    await tick(5_000)
    expect(wrapper!.emitted('done')).toBeUndefined()
    expect(text('card-title')).toBe('Fizetés a terminálnál')
  })

  it('drops a poll answer that comes after a resend began', async () => {
    let late: (rows: unknown[]) => void = () => {}
    requests.loadPayments.mockImplementationOnce(() => new Promise((r) => (late = r)))
    step()
    await tick(15_000)
    q('card-resend')!.click()
    await flushPromises()
    expect(requests.retryCardPayment).toHaveBeenCalledTimes(1)
    late([{ id: 'p-1', status: 'paid' }])
    await tick(5_000)
    expect(wrapper!.emitted('done')).toBeUndefined()
    expect(text('card-title')).toBe('Fizetés a terminálnál')
  })

  it('ignores a list without this payment, and stops when the host switches to cash', async () => {
    requests.loadPayments.mockResolvedValue([{ id: 'p-other', status: 'paid' }])
    step()
    await tick(3_000)
    expect(payment.status).toBe('created')
    const asked = requests.loadPayments.mock.calls.length
    payment.mode = 'cash'
    await tick(6_000)
    expect(requests.loadPayments).toHaveBeenCalledTimes(asked)
    expect(q('pay-with-card')).toBeNull()
  })
})

describe('the card step without a terminal', () => {
  it('sends nothing, and hands the payment over after the 200 ms blank passage', async () => {
    step({ manualCardPayment: true })
    await flushPromises()
    expect(text('card-title')).toBe('Nincs elérhető terminál')
    expect(q('card-resend')).toBeNull()
    q('card-confirm')!.click()
    await tick(199)
    expect(wrapper!.emitted('done')).toBeUndefined()
    await tick(1)
    expect(wrapper!.emitted('done')).toEqual([
      [{ paymentId: 'p-1', checkoutId: 'k-1', paidAmount: 4600 }],
    ])
    expect(requests.loadPayments).not.toHaveBeenCalled()
    expect(requests.retryCardPayment).not.toHaveBeenCalled()
  })

  it('closing the dialog in the blank passage sends no payment', async () => {
    step({ manualCardPayment: true, embedded: false })
    await flushPromises()
    q('card-confirm')!.click()
    await tick(100)
    q('modal-close')!.click()
    await tick(5_000)
    expect(wrapper!.emitted('close')).toHaveLength(1)
    expect(wrapper!.emitted('done')).toBeUndefined()
  })
})

describe('after the hand-over', () => {
  async function handedOver(props: Record<string, unknown> = {}) {
    step({ manualCardPayment: true, ...props })
    await flushPromises()
    q('card-confirm')!.click()
    await tick(200)
    expect(wrapper!.emitted('done')).toHaveLength(1)
  }

  it('claims no success while the host records the payment', async () => {
    await handedOver()
    expect(text('card-title')).toBe('A fizetés rögzítése folyamatban...')
    expect(document.body.textContent).not.toContain('Sikeres fizetés')
    expect(q('card-record-again')).toBeNull()
  })

  it("shows the host's failure and records again on request", async () => {
    await handedOver()
    await wrapper!.setProps({ payError: 'Zárva' })
    expect(text('card-title')).toBe('Hiba történt')
    expect(text('card-record-error')).toBe('Zárva')
    q('card-record-again')!.click()
    await flushPromises()
    expect(wrapper!.emitted('done')).toHaveLength(2)
    expect(text('card-title')).toBe('A fizetés rögzítése folyamatban...')
  })

  it('offers no second record while the host is still recording, however long it takes', async () => {
    await handedOver()
    await tick(60_000)
    expect(q('card-record-again')).toBeNull()
    expect(wrapper!.emitted('done')).toHaveLength(1)
    expect(text('card-title')).toBe('A fizetés rögzítése folyamatban...')
  })

  it('shows "Sikeres fizetés" with its check once the host has recorded it, and no way out', async () => {
    await handedOver({ embedded: false })
    expect(q('card-success-badge')).toBeNull()
    await wrapper!.setProps({ payRecorded: true })
    expect(text('card-title')).toBe('Sikeres fizetés')
    expect(q('card-success-badge')).not.toBeNull()
    expect(q('card-record-again')).toBeNull()
    expect(q('modal-close')).toBeNull()
  })

  it('disappears once the host has recorded it', async () => {
    await handedOver()
    checkout.status = 'paid'
    await flushPromises()
    expect(q('pay-with-card')).toBeNull()
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import { useToast } from '@/core/components'
import PosTerminalPaymentTestModal from './PosTerminalPaymentTestModal.vue'
import { backEnd, station, type Reply } from './test-backend'

const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)
const qText = (id: string) => q(id)?.textContent?.trim() ?? null
const button = () => q('pos-payment-test-start') as HTMLButtonElement

let api: ReturnType<typeof backEnd>
let replies: Array<Reply | 'hold'>

async function dialog(terminalId = 'd-pos-1') {
  const w = mount(PosTerminalPaymentTestModal, {
    props: { open: true, terminalId },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  return w
}

beforeEach(() => {
  vi.unstubAllGlobals()
  station()
  useToast().dismiss()
  replies = []
  api = backEnd(() => replies.shift() ?? { status: 500, body: {} })
})
afterEach(() => {
  document.body.innerHTML = ''
})
// Registered last so it runs first: a dialog left mounted keeps its focus trap watching the
// page after the test has ended, and it must unmount before the page is cleared.
enableAutoUnmount(afterEach)

describe('POS test payment', () => {
  it('starts one test payment without a body and shows what the start answered', async () => {
    replies.push('hold')
    await dialog()
    expect(document.body.textContent).toContain('Teszt fizetés')
    expect(document.body.textContent).toContain(
      'A gomb megnyomásával egy 1 egység összegű teszt fizetési command kerül a terminál queue-jába.',
    )
    expect(button().textContent?.trim()).toBe('Teszt fizetés indítása')
    button().click()
    await flushPromises()
    expect(button().disabled).toBe(true)
    expect(button().textContent?.trim()).toBe('Indítás...')
    expect(api.calls.map((c) => [c.method, c.path, c.body])).toEqual([
      ['POST', '/devices/d-pos-1/start-payment-test', undefined],
    ])
    api.held[0]!.release({
      body: { id: 'cmd-1', status: 'queued', payload: '{"amount":1,"transactionId":"tx-7"}' },
    })
    await flushPromises()
    expect(button().disabled).toBe(false)
    expect(qText('pos-payment-test-id')).toBe('cmd-1')
    expect(qText('pos-payment-test-status')).toBe('queued')
    expect(qText('pos-payment-test-amount')).toBe('1')
    expect(qText('pos-payment-test-transaction')).toBe('tx-7')
    const shown = useToast().toasts.value[0]!
    expect([shown.title, shown.description]).toEqual([
      'Teszt fizetés elindítva',
      'A start_payment command bekerült a terminál queue-jába.',
    ])
  })

  it('a payload that is no JSON shows only the identifier and the state', async () => {
    replies.push({ body: { id: 'cmd-2', status: 'queued', payload: 'amount=1' } })
    await dialog()
    button().click()
    await flushPromises()
    expect(qText('pos-payment-test-id')).toBe('cmd-2')
    expect(q('pos-payment-test-amount')).toBeNull()
    expect(q('pos-payment-test-transaction')).toBeNull()
  })

  it('a refused start keeps the earlier result, says nothing and can be pressed again', async () => {
    replies.push({ body: { id: 'cmd-3', status: 'queued', payload: '{"amount":1}' } })
    replies.push({ status: 409, body: { message: 'busy' } })
    replies.push({ body: { id: 'cmd-4', status: 'queued', payload: '' } })
    const w = await dialog()
    button().click()
    await flushPromises()
    useToast().dismiss()
    const before = useToast().toasts.value.filter((t) => t.open).length
    button().click()
    await flushPromises()
    expect(qText('pos-payment-test-id')).toBe('cmd-3')
    expect(qText('pos-payment-test-amount')).toBe('1')
    expect(useToast().toasts.value.filter((t) => t.open)).toHaveLength(before)
    expect(button().disabled).toBe(false)

    // The result outlives a closing and reopening; a new press replaces it.
    await w.setProps({ open: false })
    await w.setProps({ open: true })
    await flushPromises()
    expect(qText('pos-payment-test-id')).toBe('cmd-3')
    button().click()
    await flushPromises()
    expect(qText('pos-payment-test-id')).toBe('cmd-4')
    expect(q('pos-payment-test-amount')).toBeNull()
  })

  it('closes with the footer button', async () => {
    const w = await dialog()
    q('modal-close')!.click()
    expect(w.emitted('close')).toHaveLength(1)
  })
})

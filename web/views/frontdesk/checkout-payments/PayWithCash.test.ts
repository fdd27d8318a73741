import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'
import { cashFigures, cashRefundFigures, roundToFive } from './cash-payment'
import PayWithCash from './PayWithCash.vue'

const money = (n: number) => DataTableUtils.formatCurrency(n)

describe('cash rounding', () => {
  it.each([
    [4600, 4600],
    [4601, 4600],
    [4602, 4600],
    [4603, 4605],
    [4607, 4605],
    [4608, 4610],
    [1498, 1500],
    [1502, 1500],
    [-3, -5],
    [0, 0],
  ])('%i Ft is asked for as %i Ft', (amount, cash) => {
    expect(roundToFive(amount)).toBe(cash)
  })

  it.each([
    // amount, handed, tip sum, balance, change, tip, paid, may finish
    [4600, [10000], null, 0, 5400, 0, 4600, true],
    [4600, [10000], 5000, 0, 5000, 400, 5000, true],
    [4600, [10000], 4000, 0, 6000, 0, 4000, false],
    [4600, [10000], 4600, 0, 5400, 0, 4600, true],
    [4600, [4600], null, 0, 0, 0, 4600, true],
    [4603, [4605], null, 0, 0, 0, 4603, true],
    [4603, [4600], null, 5, 0, 0, 4603, false],
    [4603, [5000], null, 0, 395, 0, 4603, true],
    // What is handed over must cover the round sum the customer pays.
    [4600, [4700], 5000, 0, 0, 400, 5000, false],
    // The tip rules count from the rounded due: naming it is no tip, a
    // rounding difference is no tip, a tip is what lies above it.
    [4602, [4600], 4600, 0, 0, 0, 4602, true],
    [4602, [5000], 4600, 0, 400, 0, 4602, true],
    [4598, [4600], 4600, 0, 0, 0, 4598, true],
    [4598, [5000], null, 0, 400, 0, 4598, true],
    [4603, [4605], 4605, 0, 0, 0, 4603, true],
    [4602, [5000], 5000, 0, 0, 400, 5000, true],
    [4602, [10000], 5000, 0, 5000, 400, 5000, true],
    [4598, [5000], 5000, 0, 0, 400, 5000, true],
    [4602, [4600], 4595, 0, 5, 0, 4595, false],
  ] as const)(
    '%i due, %j handed, tip sum %s',
    (amount, handed, tipSum, balance, change, tip, paidAmount, canFinish) => {
      expect(cashFigures(amount, [...handed], tipSum)).toMatchObject({
        balance,
        change,
        tip,
        paidAmount,
        canFinish,
      })
    },
  )
})

describe('money paid back', () => {
  it.each([
    // amount, counted out, payout, remaining, over, recorded, may finish
    [-500, [], 500, 500, 0, -500, false],
    [-500, [200, 200], 500, 100, 0, -500, false],
    [-500, [500], 500, 0, 0, -500, true],
    [-500, [1000], 500, 0, 500, -500, false],
    // The payout is rounded to 5 Ft as the till pays it; the record follows it.
    [-502, [500], 500, 0, 0, -500, true],
    [-503, [500], 505, 5, 0, -505, false],
    [-503, [500, 5], 505, 0, 0, -505, true],
    [-2, [], 0, 0, 0, 0, true],
  ] as const)(
    '%i Ft with %j counted out',
    (amount, handed, payout, remaining, over, paidAmount, canFinish) => {
      expect(cashRefundFigures(amount, [...handed])).toEqual({
        payout,
        counted: handed.reduce((sum, v) => sum + v, 0),
        remaining,
        over,
        paidAmount,
        canFinish,
      })
    },
  )
})

let wrapper: VueWrapper | null = null
function step(props: Record<string, unknown> = {}) {
  wrapper = mount(PayWithCash, {
    props: {
      checkout: { id: 'k-1', status: 'created', total: 4600 },
      payment: { id: 'p-1', mode: 'cash', amount: 4600 },
      embedded: true,
      ...props,
    },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  return wrapper
}
const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)
const text = (id: string) => q(id)?.textContent?.trim()
const disabled = (id: string) => (q(id) as HTMLButtonElement).disabled
async function hand(...values: number[]) {
  for (const value of values) q(`cash-add-${value}`)!.click()
  await flushPromises()
}
async function tipSum(value: string) {
  const field = q('cash-tip') as HTMLInputElement
  field.value = value
  field.dispatchEvent(new Event('input'))
  await flushPromises()
}

beforeEach(() => {
  vi.useFakeTimers()
  setActivePinia(createPinia())
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  vi.useRealTimers()
})

describe('the cash step', () => {
  it('10000 for 4600 gives 5400 change; a tip sum of 5000 records 400 and pays 5000', async () => {
    step()
    await hand(10000)
    expect(text('cash-balance')).toBe(money(0))
    expect(text('cash-change')).toBe(money(5400))
    expect(q('cash-tip-note')).toBeNull()
    await tipSum('5000')
    expect(text('cash-change')).toBe(money(5000))
    expect(text('cash-tip-note')).toBe('Sikeresen feljegyeztünk neked 400 Ft borravalót.')
    expect(text('cash-tip-warn')).toBe('Figyelj rá, hogy a borravaló ne kerüljön be a kasszába!')
    expect(text('cash-finish')).toBe('Véglegesítés 5000 Ft-tal')
    q('cash-finish')!.click()
    expect(wrapper!.emitted('done')).toEqual([
      [{ paymentId: 'p-1', checkoutId: 'k-1', paidAmount: 5000 }],
    ])
    // The handed-over amounts go with the finish.
    await flushPromises()
    expect(document.querySelectorAll('[data-testid="cash-line"]')).toHaveLength(0)
  })

  it.each([
    ['a tip sum below the amount', [10000], '4000', false],
    ['too little for the tip sum', [2000, 2000, 500, 200], '5000', true],
    ['too little for the amount', [2000, 2000, 500], '', false],
  ])('cannot finish with %s', async (_case, handed, tip, noted) => {
    step()
    await hand(...handed)
    await tipSum(tip)
    expect(disabled('cash-finish')).toBe(true)
    expect(q('cash-tip-note') !== null).toBe(noted)
  })

  it('asks for 4605 Ft of a 4603 Ft payment and pays the payment', async () => {
    step({ payment: { id: 'p-1', mode: 'cash', amount: 4603 } })
    await flushPromises()
    expect(text('cash-line-due')).toContain(money(4605))
    await hand(2000, 2000, 500, 100)
    expect(text('cash-balance')).toBe(money(5))
    expect(disabled('cash-finish')).toBe(true)
    await hand(5)
    expect(text('cash-change')).toBe(money(0))
    q('cash-finish')!.click()
    expect(wrapper!.emitted('done')![0]).toEqual([
      { paymentId: 'p-1', checkoutId: 'k-1', paidAmount: 4603 },
    ])
  })

  it('pays 500 Ft back once exactly that is counted out, without tip or card', async () => {
    step({
      checkout: { id: 'k-1', status: 'created', total: -500 },
      payment: { id: 'p-1', mode: 'cash', amount: -500 },
    })
    await flushPromises()
    expect(text('cash-title')).toBe('Visszafizetés készpénzben')
    expect(text('cash-line-due')).toContain(money(500))
    for (const id of ['cash-tip', 'cash-change-mode', 'cash-change']) expect(q(id)).toBeNull()
    expect(disabled('cash-finish')).toBe(true)
    await hand(1000)
    expect(text('cash-refund-over')).toContain('500 Ft')
    expect(disabled('cash-finish')).toBe(true)
    q('cash-line')!.click()
    await hand(200, 200, 100)
    expect(text('cash-refund-remaining')).toBe(money(0))
    expect(text('cash-finish')).toBe('Visszafizetés véglegesítése (500 Ft)')
    q('cash-finish')!.click()
    expect(wrapper!.emitted('done')).toEqual([
      [{ paymentId: 'p-1', checkoutId: 'k-1', paidAmount: -500 }],
    ])
  })

  it.each([
    ['a payment', 12850, [20000], 'Véglegesítés 12 850 Ft-tal'],
    [
      'a refund',
      -12850,
      [10000, 2000, 500, 200, 100, 50],
      'Visszafizetés véglegesítése (12 850 Ft)',
    ],
  ])(
    'names the amount of %s on its button in the money format',
    async (_case, amount, handed, label) => {
      step({
        checkout: { id: 'k-1', status: 'created', total: amount },
        payment: { id: 'p-1', mode: 'cash', amount },
      })
      await flushPromises()
      await hand(...handed)
      expect(text('cash-finish')?.replace(/\s/g, ' ')).toBe(label)
      expect(money(12850).replace(/\s/g, ' ')).toBe('12 850 Ft')
    },
  )

  it('finishes once for a double click and unlocks 3000 ms later', async () => {
    step()
    await hand(5000)
    q('cash-finish')!.click()
    q('cash-finish')!.click()
    await flushPromises()
    expect(wrapper!.emitted('done')).toHaveLength(1)
    await hand(5000)
    expect(disabled('cash-finish')).toBe(true)
    await vi.advanceTimersByTimeAsync(3000)
    await flushPromises()
    expect(disabled('cash-finish')).toBe(false)
  })

  it('offers the switch to card only while no cash is in hand', async () => {
    step()
    await flushPromises()
    expect(disabled('cash-change-mode')).toBe(false)
    await hand(500)
    expect(disabled('cash-change-mode')).toBe(true)
    q('cash-line')!.click()
    await flushPromises()
    expect(disabled('cash-change-mode')).toBe(false)
    q('cash-change-mode')!.click()
    expect(wrapper!.emitted('changeToCard')).toHaveLength(1)
  })

  it('takes only digits and editing keys in the typed amount, and adds it when sent', async () => {
    step()
    await flushPromises()
    const field = q('cash-typed') as HTMLInputElement
    const pressed = (key: string) => {
      const event = new KeyboardEvent('keydown', { key, cancelable: true })
      field.dispatchEvent(event)
      return event.defaultPrevented
    }
    expect(['-', 'e', 'a', '.'].map(pressed)).toEqual([true, true, true, true])
    expect(['7', 'Backspace', 'Enter', 'Tab'].map(pressed)).toEqual([false, false, false, false])
    field.value = '1250'
    field.dispatchEvent(new Event('input'))
    await flushPromises()
    field.closest('form')!.dispatchEvent(new Event('submit', { cancelable: true }))
    await flushPromises()
    expect(text('cash-in-hand')).toBe(money(1250))
    expect(field.value).toBe('')
  })

  it.each([
    ['opens active for a free purchase', true, 1],
    ['becomes active later for a free purchase', false, 0],
  ])('%s: closes by itself only when it opened active', async (_case, activeAtStart, closes) => {
    const checkout = { id: 'k-1', status: activeAtStart ? 'created' : 'new', total: 0 }
    step({ checkout, embedded: false })
    await flushPromises()
    if (!activeAtStart) await wrapper!.setProps({ checkout: { ...checkout, status: 'created' } })
    expect(wrapper!.emitted('close') ?? []).toHaveLength(closes)
  })

  it('as a dialog, closes with "Fizetés később" and has no switch when asked so', async () => {
    step({ embedded: false, hideChangeButton: true })
    await flushPromises()
    expect(q('cash-change-mode')).toBeNull()
    expect(text('modal-close')).toBe('Fizetés később')
    q('modal-close')!.click()
    expect(wrapper!.emitted('close')).toHaveLength(1)
  })
})

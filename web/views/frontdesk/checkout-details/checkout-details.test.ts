import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { stubFetch, type Responder } from '@/services/testing/fetch-stub'
import CheckoutDetails from './CheckoutDetails.vue'
import { paymentAmounts, preorderVariant, quantityText } from './checkout-cells'
import { PURCHASE_COLUMNS } from './checkout-columns'

const NBSP = '\u00a0'
let wrapper: VueWrapper | undefined

beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  app.setMockJwt('t')
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
})

const $ = (id: string) => document.querySelector(`[data-testid="${id}"]`)
const cells = (id: string) =>
  [...document.querySelectorAll(`[data-testid="${id}"] tbody tr:first-child td`)].map((td) =>
    td.textContent?.trim(),
  )

/** The five lists of each checkout, by id; a missing list answers empty. */
function lists(byCheckout: Record<string, Record<string, unknown[]>>): Responder {
  return (call) => {
    const m = /^\/checkouts\/([^/]+)\/([a-z]+)$/.exec(call.path)
    if (!m) return { status: 404, body: {} }
    return { body: byCheckout[m[1]!]?.[m[2]!] ?? [] }
  }
}

function open(checkout: Record<string, unknown>) {
  wrapper = mount(CheckoutDetails, {
    props: { checkout },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  return wrapper
}

describe('what a checkout row shows', () => {
  it.each<[string, Record<string, unknown>, string]>([
    [
      'an outside order adds its units and says so',
      { quantity: 2, preorderQuantity: 1 },
      '3 (ebből külső rendelés: 1)',
    ],
    ['without one, the quantity alone', { quantity: 2, preorderQuantity: 0 }, '2'],
    ['an absent outside order counts as none', { quantity: 4 }, '4'],
  ])('%s', (_name, item, text) => {
    expect(quantityText(item)).toBe(text)
  })

  it('a payment counts the discount back into the amount before it', () => {
    expect(paymentAmounts({ checkout: { subtotal: 9000, discount: 1000 } })).toEqual({
      subtotal: 10000,
      discount: 1000,
      total: 9000,
    })
    expect(paymentAmounts({ checkout: { subtotal: 500 } })).toEqual({
      subtotal: 500,
      discount: 0,
      total: 500,
    })
  })

  it.each<[Record<string, unknown>, string]>([
    [{ checkoutItem: { variant: { name: 'A' } }, variant: { name: 'B' } }, 'A'],
    [{ checkoutItem: {}, variant: { name: 'B' } }, 'B'],
    [{}, '-'],
  ])('a pre-order of %j names the variant %s', (row, text) => {
    expect(preorderVariant(row)).toBe(text)
  })
})

describe("the purchase list's type column", () => {
  // Every kind a sale is booked under reads as words; a kind no catalogue knows, as itself.
  const typeCell = (type: string) =>
    (PURCHASE_COLUMNS[0]!.cell as (c: { row: { original: Record<string, unknown> } }) => unknown)({
      row: { original: { type } },
    })

  it.each([
    ['pass_sell', 'bérlet eladás', 'green'],
    ['minute_sell', 'szolizás eladás', 'green'],
    ['product_sell', 'termék eladás', 'green'],
    ['gift_card', 'gift card', 'grey'],
  ])('%s reads "%s"', (type, text, color) => {
    expect(typeCell(type)).toEqual({ kind: 'badge', color, text })
  })
})

describe('the checkout details', () => {
  const paid = {
    id: 'ck-1',
    user: { id: 'u-1', firstName: 'Kovács', lastName: 'Anna', email: 'anna@pelda.example' },
    studio: { name: 'INTERNAL_MAIN_STORE' },
    cashierSession: { id: 'cs-1', startedAt: '2026-03-02T07:00:00Z' },
    notes: 'első\nmásodik',
  }

  it('shows the payment sums and the quantity, and hides the lists that answered empty', async () => {
    stubFetch(
      lists({
        'ck-1': {
          payments: [
            {
              status: 'paid',
              currency: 'HUF',
              mode: 'card',
              checkout: { subtotal: 9000, discount: 1000 },
            },
          ],
          items: [{ product: { name: 'Krém' }, quantity: 2, preorderQuantity: 1, subtotal: 9000 }],
        },
      }),
    )
    open(paid)
    await flushPromises()
    const payment = cells('checkout-payments')
    expect(payment.slice(3, 7)).toEqual([
      `10${NBSP}000${NBSP}Ft`,
      `1000${NBSP}Ft`,
      `9000${NBSP}Ft`,
      '-',
    ])
    expect(cells('checkout-items')[2]).toBe('3 (ebből külső rendelés: 1)')
    for (const gone of ['preorders', 'sessions', 'passes']) {
      expect($(`checkout-section-${gone}`)).toBeNull()
    }
    expect($('overview-studio')?.textContent).toContain('Központi raktár')
    expect($('overview-notes')?.querySelector('p')?.textContent).toBe('első\nmásodik')
  })

  it('shows the hidden sections again for another checkout', async () => {
    const f = stubFetch(lists({ 'ck-2': { passes: [{ id: 'p-1', status: 'active' }] } }))
    open(paid)
    await flushPromises()
    expect($('checkout-section-items')).toBeNull()
    expect($('checkout-section-passes')).toBeNull()
    await wrapper!.setProps({ checkout: { id: 'ck-2' } })
    await flushPromises()
    expect($('checkout-section-passes')).not.toBeNull()
    expect($('checkout-section-items')).toBeNull()
    expect(f.calls.filter((c) => c.path === '/checkouts/ck-2/items')).toHaveLength(1)
  })

  it('a guest purchase without a session offers neither the customer nor the session', async () => {
    stubFetch(lists({}))
    open({ id: 'ck-3', user: null, cashierSession: null, studio: { name: 'Belváros' } })
    await flushPromises()
    expect($('overview-customer-name')?.textContent?.trim()).toBe('Vendég')
    expect($('overview-open-user')).toBeNull()
    const card = $('overview-session') as HTMLElement
    expect(card.textContent).toContain('Ehhez a vásárláshoz nem kapcsolódik kasszázás.')
    expect(card.getAttribute('role')).toBeNull()
    expect($('overview-studio')?.textContent).toContain('Belváros')
  })

  it('stays closed without a checkout id', async () => {
    const f = stubFetch(lists({}))
    open({})
    await flushPromises()
    expect($('checkout-details')).toBeNull()
    expect(f.calls).toHaveLength(0)
  })
})

import { describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia } from 'pinia'
import { reactive } from 'vue'
import { i18n, type Language } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'
import { apiErrorMessage, ApiFailure } from '@/services/api-client'
import { CashierGateCode } from '@/services/cashier-gate'
import CampaignFilters from '@/core/campaigns/CampaignFilters.vue'
import { readCampaigns, withCampaignLists, type Campaign } from '@/core/campaigns/campaign-lists'
import {
  checkoutTotals,
  manualCardAllowed,
  paymentButtons,
  sessionPrice,
  usagePreview,
  type PaymentButtonInput,
} from './checkout-summary'
import { checkoutStep } from './checkout-steps'

const nbsp = (text: string) => text.replace(/\s/g, ' ')

describe('checkout totals', () => {
  it('shows a subtotal of 5000 with its VAT, total and points', () => {
    const totals = checkoutTotals({ subtotal: 5000, discount: 0, earnedPoints: 50 })
    expect(totals).toMatchObject({
      vat: 1063,
      total: 5000,
      earnedPoints: 50,
      showGross: true,
      showDiscount: false,
    })
    expect(nbsp(DataTableUtils.formatCurrency(totals.vat))).toBe('1063 Ft')
    expect(nbsp(DataTableUtils.formatCurrency(totals.total))).toBe('5000 Ft')
  })

  it.each([
    [
      'a discount shows with the gross',
      { subtotal: 4500, discount: 500, earnedPoints: 0 },
      { gross: 5000, showDiscount: true, earnedPoints: 0 },
    ],
    [
      'a negative gross hides its rows',
      { subtotal: -500, discount: 0, earnedPoints: null },
      { showGross: false, showDiscount: false, total: -500, earnedPoints: null },
    ],
    [
      'the total is rounded, halves upwards',
      { subtotal: 1234.5, discount: 0, earnedPoints: -1 },
      { total: 1235, earnedPoints: null },
    ],
    [
      'points the back end gives a guest show as it answers them',
      { subtotal: 2850, discount: 0, earnedPoints: 28 },
      { total: 2850, earnedPoints: 28 },
    ],
    [
      'no points where the back end answers none',
      { subtotal: 2850, discount: 0, earnedPoints: null },
      { total: 2850, earnedPoints: null },
    ],
  ])('%s', (_name, validation, expected) => {
    expect(checkoutTotals(validation)).toMatchObject(expected)
  })
})

describe('payment buttons', () => {
  const base: PaymentButtonInput = {
    total: 1000,
    terminals: [
      { id: 't-1', name: 'Pult', ap: 'A12' },
      { id: 't-2', name: 'Hátsó' },
    ],
    cashRegisters: [{ id: 'cr-1', name: 'Recepció kassza' }],
    manualCardPayment: false,
    hasCustomer: true,
  }
  // What the button reads in a language, as the summary writes it.
  const shown = (input: Partial<PaymentButtonInput>, language: Language = 'hu') =>
    paymentButtons({ ...base, ...input }).map((b) => [
      b.choice,
      i18n.global.t(b.labelKey, b.labelParams ?? {}, { locale: language }) +
        (b.suffix !== undefined ? ` (${b.suffix})` : ''),
      b.posId ?? b.cashRegisterId,
    ])

  it.each([
    [
      'above 0: a button per terminal, the cash registers, the kiosk',
      {},
      [
        ['card', 'Fizetés ezzel: Pult (A12)', 't-1'],
        ['card', 'Fizetés ezzel: Hátsó', 't-2'],
        ['cash', 'Fizetés készpénzzel (Recepció kassza)', 'cr-1'],
        ['kiosk', 'Fizetés a Kiosk-nál', undefined],
      ],
    ],
    [
      'manual card payment and no kiosk for a guest',
      { terminals: [], manualCardPayment: true, hasCustomer: false },
      [
        [
          'card',
          i18n.global.t('auto.views.backoffice.checkout.view.checkoutsummary.584'),
          undefined,
        ],
        ['cash', 'Fizetés készpénzzel (Recepció kassza)', 'cr-1'],
      ],
    ],
    ['exactly 0: only finalising', { total: 0 }, [['nothing', 'Véglegesítés', undefined]]],
    [
      'below 0: only money back',
      { total: -500 },
      [['back', 'Visszafizetés készpénzben', undefined]],
    ],
  ])('%s', (_name, input, expected) => {
    expect(shown(input)).toEqual(expected)
  })

  it('names a terminal in the language shown', () => {
    expect(shown({ cashRegisters: [], hasCustomer: false }, 'en')).toEqual([
      ['card', 'Pay with Pult (A12)', 't-1'],
      ['card', 'Pay with Hátsó', 't-2'],
    ])
  })

  it.each([
    [true, false, false, false],
    [true, true, false, true],
    [true, true, true, false],
    [false, false, true, true],
  ])('online %s, devices loaded %s, terminal %s: manual %s', (online, loaded, terminal, manual) => {
    expect(manualCardAllowed(online, loaded, terminal)).toBe(manual)
  })
})

describe('pass usage preview and session price', () => {
  const passes = [
    { id: 'p1', currentBalance: 6000, passType: { name: '100 perces' } },
    { id: 'p2', currentBalance: 600 },
  ]
  it('prefers the answer, groups by pass in order of first use and ignores foreign passes', () => {
    const rows = usagePreview(
      [
        { passId: 'p2', seconds: 60 },
        { passId: 'x', seconds: 60 },
        { passId: 'p1', seconds: 300 },
        { passId: 'p2', seconds: 120 },
      ],
      [{ passId: 'p1', seconds: 999 }],
      passes,
    )
    expect(rows.map((r) => [r.pass.id, r.before, r.after])).toEqual([
      ['p2', 600, 420],
      ['p1', 6000, 5700],
    ])
  })

  it('falls back to the request parts without usages in the answer', () => {
    expect(usagePreview([], [{ passId: 'p1', seconds: 480 }], passes).map((r) => r.after)).toEqual([
      5520,
    ])
  })

  it.each([
    ['plain minutes', { seconds: 600 }, {}, 2500],
    ['raised to the studio minimum', { seconds: 120 }, { minimumMinutes: 5 }, 1250],
    [
      'raised to the pass minimum while a pass pays',
      { seconds: 120, parts: [{ passId: 'p1', seconds: 60 }] },
      {},
      2000,
    ],
    [
      'less the discount with a reason',
      { seconds: 600, discountPercentage: 10, discountComment: 'ok' },
      {},
      2250,
    ],
  ])('%s', (_name, fields, studio, price) => {
    expect(sessionPrice({ device: { minutePrice: 250 }, parts: [], ...fields }, studio)).toBe(price)
  })
})

describe('the drawer step', () => {
  it.each([
    [null, null, null],
    [{ status: 'created' }, { mode: 'card' }, 'card'],
    [{ status: 'created' }, { mode: 'cash' }, 'cash'],
    [{ status: 'created' }, { mode: 'kiosk' }, null],
    [{ status: 'paid' }, { mode: 'card' }, 'fulfill'],
  ])('checkout %j, payment %j: %s', (checkout, payment, step) => {
    expect(checkoutStep(checkout, payment)).toBe(step)
  })
})

describe('campaign lists', () => {
  it.each([
    ['lists', [{ andFilters: [{ type: 'user_property' }] }], [{ type: 'coupon' }], 1, 1],
    [
      'JSON text',
      '[{"andFilters":[]},{"andFilters":[]}]',
      '[{"type":"coupon","discount":"ct-1"}]',
      2,
      1,
    ],
    ['broken text', '[{"andFilters"', 'not json', 0, 0],
    ['JSON text of no list', '{"andFilters":[]}', '7', 0, 0],
  ])('reads conditions and rewards given as %s', (_name, orFilters, benefits, groups, rewards) => {
    const campaign = withCampaignLists({ id: 'c-1', orFilters, benefits })
    expect(campaign.orFilters).toHaveLength(groups)
    expect(campaign.benefits).toHaveLength(rewards)
  })

  it('reads anything but a list of campaigns as none', () => {
    expect(readCampaigns({ items: [] })).toEqual([])
    expect(readCampaigns('[]')).toEqual([])
    expect(readCampaigns([{ id: 'c-1', orFilters: '[' }, 3])).toEqual([
      { id: 'c-1', orFilters: [], benefits: [] },
    ])
  })

  it('"VAGY szűrő" on a record without conditions makes one empty group', async () => {
    const entity = reactive<Campaign>({})
    const wrapper = mount(CampaignFilters, {
      props: { entity },
      global: { plugins: [i18n, createPinia()] },
    })
    expect(wrapper.text()).toContain('Nincs kondíció hozzáadva.')
    await wrapper.get('[data-testid="campaign-or-add"]').trigger('click')
    expect(JSON.stringify(entity.orFilters)).toBe('[{"andFilters":[]}]')
    await wrapper.get('[data-testid="campaign-and-add"]').trigger('click')
    await flushPromises()
    // A new filter shows only its type choice.
    expect(wrapper.findAll('[data-testid="campaign-filter-type"]')).toHaveLength(1)
    expect(wrapper.find('[data-testid="campaign-filter-path"]').exists()).toBe(false)
  })
})

describe('shared helpers the checkout adds', () => {
  it.each([
    ['today', 0, 'ma'],
    ['three days back', 3, '3 napja'],
    ['a later day', -2, 'ma'],
  ])('daysAgo: %s', (_name, back, text) => {
    const d = new Date()
    d.setDate(d.getDate() - back)
    expect(DataTableUtils.daysAgo(d.toISOString())).toBe(text)
  })

  it.each([
    [
      CashierGateCode.ownershipRequired,
      'Ez a funkció nem érhető el, mert a nyitott kassza nem hozzád tartozik.',
    ],
    [
      CashierGateCode.checkoutOwnershipRequired,
      'Ez a funkció csak a saját nyitott kasszázásodhoz tartozó vásárlásnál érhető el.',
    ],
    [
      CashierGateCode.contextChanged,
      'A kassza helyzete közben megváltozott (másik stúdió vagy felhasználó), ezért a művelet nem futott le. Próbáld újra.',
    ],
  ])('apiErrorMessage of the cashier gate refusal %s', (code, text) => {
    expect(apiErrorMessage(new ApiFailure('ownership', 'English sentence', undefined, code))).toBe(
      text,
    )
  })
})

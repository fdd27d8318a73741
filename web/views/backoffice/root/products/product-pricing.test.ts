// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  baseChange,
  followChange,
  planChange,
  planLines,
  pricesBody,
  pricingState,
  readPlanPrices,
  type PricingPlan,
} from './product-pricing'

const PLANS: PricingPlan[] = [
  { id: 'p1', name: 'VIP', currencyCode: 'HUF' },
  { id: 'p2', name: 'Viszonteladó', currencyCode: 'EUR' },
]

const nbsp = (text: string) => text.replace(/\s/g, ' ')

describe('carrying the base change over to the plans', () => {
  it('follows the net change of the base price once', () => {
    const state = pricingState(PLANS, {
      defaultPrice: 1000,
      prices: JSON.stringify([
        { pricingPlanId: 'p1', price: 900, discountPrice: 700 },
        { pricingPlanId: 'p2', price: 3, discountPrice: 0 },
      ]),
    })
    const planPrices = () => PLANS.map((p) => state.edited[String(p.id)]!.price)

    state.product.defaultPrice = 1200
    followChange(state)
    expect(planPrices()).toEqual([1100, 203])
    expect(planChange(state, 'p1')).toBe(200)

    state.product.defaultPrice = 1100
    followChange(state)
    expect(planPrices()).toEqual([1000, 103])

    followChange(state)
    expect(planPrices()).toEqual([1000, 103])
    // The discounted plan prices are not moved.
    expect(state.edited.p1!.discountPrice).toBe(700)
  })

  it('reads an emptied base price field as 0', () => {
    const state = pricingState(PLANS, { defaultPrice: 1500 })
    state.product.defaultPrice = ''
    expect(baseChange(state)).toBe(-1500)
  })
})

describe('the save body', () => {
  it.each([
    [
      'one entry per loaded plan, in plan order',
      PLANS,
      [{ pricingPlanId: 'p2', price: 5, discountPrice: 4 }],
      [
        { pricingPlanId: 'p1', price: 0, discountPrice: 0 },
        { pricingPlanId: 'p2', price: 5, discountPrice: 4 },
      ],
    ],
    ['no plans', [], [{ pricingPlanId: 'p1', price: 5, discountPrice: 0 }], []],
    [
      'an entry for an unknown plan dropped',
      PLANS.slice(0, 1),
      [
        { pricingPlanId: 'gone', price: 9, discountPrice: 9 },
        { pricingPlanId: 'p1', price: 100, discountPrice: 80 },
      ],
      [{ pricingPlanId: 'p1', price: 100, discountPrice: 80 }],
    ],
  ])('%s', (_case, plans, stored, wanted) => {
    const state = pricingState(plans, {
      defaultPrice: 1000,
      discountPrice: 900,
      prices: JSON.stringify(stored),
    })
    expect(pricesBody(state)).toEqual({ defaultPrice: 1000, discountPrice: 900, prices: wanted })
  })

  it('sends "prices":[] without plans', () => {
    expect(JSON.stringify(pricesBody(pricingState([], { defaultPrice: 10 })).prices)).toBe('[]')
  })
})

describe('reading the stored prices', () => {
  it.each([
    [null, []],
    ['', []],
    ['{broken', []],
    ['{"a":1}', []],
    [
      '[{"pricingPlanId":"p1","price":"12,5"}]',
      [{ pricingPlanId: 'p1', price: 12.5, discountPrice: 0 }],
    ],
  ])('%j', (text, wanted) => {
    expect(readPlanPrices(text)).toEqual(wanted)
  })
})

describe('the list column', () => {
  it('shows a discount in red, skips plans not loaded and writes 0 as "-"', () => {
    const lines = planLines(
      {
        prices: JSON.stringify([
          { pricingPlanId: 'p1', price: 1000, discountPrice: 800 },
          { pricingPlanId: 'other', price: 5, discountPrice: 0 },
          { pricingPlanId: 'p2', price: 0, discountPrice: 0 },
        ]),
      },
      PLANS,
    )
    expect(lines.map((l) => [nbsp(l.text), l.discounted])).toEqual([
      ['VIP: 800 Ft', true],
      ['Viszonteladó: -', false],
    ])
  })
})

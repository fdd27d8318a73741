import { describe, expect, it } from 'vitest'
import type { CartPass, CartProductLine, CartSession } from './cart-entries'
import {
  buildCheckoutRequest,
  latestOnly,
  readCheckoutValidation,
  type CheckoutRequestInput,
} from './checkout-request'

const session: CartSession = {
  device: { id: 'd-1', minutePrice: 250 },
  seconds: 600,
  parts: [{ passId: 'p1', seconds: 120 }],
  discountPercentage: 10,
  discountComment: '  ',
}
const line: CartProductLine = {
  product: { id: 'p-1', defaultPrice: 4990 },
  quantity: 2,
  discountPercentage: 0.15,
  discountComment: 'hűséges',
}
const owned: CartPass = { id: 'p1', currentBalance: 6000, isUsable: true, passType: { id: 'pt-1' } }
const sold: CartPass = {
  id: 'new-1',
  new: true,
  barcode: '',
  passType: { id: 'pt-2' },
  discountPercentage: 20,
  discountComment: 'nyitás',
}

function input(fields: Partial<CheckoutRequestInput> = {}): CheckoutRequestInput {
  return {
    user: { id: 'u-1' },
    choice: 'card',
    items: [line],
    sessions: [session],
    passes: [owned, sold],
    studio: {},
    ...fields,
  }
}

describe('the checkout request', () => {
  it('keeps the documented key order, with only the new passes and effective discounts', () => {
    const request = buildCheckoutRequest(
      input({ choice: 'cash', cashRegisterId: 'cr-1', barcodeAssigned: '590' }),
    )
    expect(Object.keys(request)).toEqual([
      'userId',
      'source',
      'paymentMode',
      'cashRegisterId',
      'items',
      'sessions',
      'passes',
      'barcodeAssigned',
      'barcodeUnassigned',
      'passCoverageMode',
    ])
    expect(request).toMatchObject({
      source: 'kestrow',
      items: [
        { productId: 'p-1', quantity: 2, discountPercentage: 0.15, discountComment: 'hűséges' },
      ],
      // A blank reason makes no discount.
      sessions: [
        {
          deviceId: 'd-1',
          seconds: 600,
          discountPercentage: 0,
          discountComment: '',
          parts: [{ passId: 'p1', seconds: 120 }],
        },
      ],
      passes: [
        {
          id: 'new-1',
          passTypeId: 'pt-2',
          barcode: '0',
          discountPercentage: 20,
          discountComment: 'nyitás',
        },
      ],
      barcodeAssigned: '590',
      barcodeUnassigned: '',
      passCoverageMode: 'pay_difference',
    })
  })

  it.each([
    [
      'a terminal goes as posId',
      { posId: 't-1' },
      { paymentMode: 'card', posId: 't-1' },
      ['cashRegisterId'],
    ],
    [
      'without a terminal there is no posId key at all',
      {},
      { paymentMode: 'card' },
      ['posId', 'cashRegisterId'],
    ],
    [
      'a cash register is sent with cash only',
      { cashRegisterId: 'cr-1' },
      { paymentMode: 'card' },
      ['cashRegisterId'],
    ],
    [
      'money back goes as cash',
      { choice: 'back' as const, cashRegisterId: 'cr-1' },
      { paymentMode: 'cash', cashRegisterId: 'cr-1' },
      ['posId'],
    ],
    ['a guest has no userId', { user: null }, { paymentMode: 'card' }, ['userId']],
  ])('%s', (_name, fields, expected, absent) => {
    const request = buildCheckoutRequest(input(fields))
    expect(request).toMatchObject(expected)
    for (const key of absent) expect(key in request).toBe(false)
  })

  it('sends a pass barcode when the new pass has one', () => {
    const request = buildCheckoutRequest(input({ passes: [{ ...sold, barcode: '2900000000011' }] }))
    expect(request.passes[0]!.barcode).toBe('2900000000011')
  })
})

describe('the validation answer', () => {
  it('reads an empty answer as nothing to pay and nothing in the way', () => {
    expect(readCheckoutValidation(undefined)).toEqual({
      subtotal: 0,
      discount: 0,
      earnedPoints: null,
      campaigns: [],
      errors: [],
      hasExpensivePassCoverage: false,
      usages: [],
      preorders: [],
    })
  })

  it.each([
    ['a list', [{ passId: 'p1', seconds: 300 }], [{ passId: 'p1', seconds: 300 }]],
    [
      'JSON text of a list',
      '[{"passId":"p1","seconds":300},{"passId":"p2","seconds":0}]',
      [{ passId: 'p1', seconds: 300 }],
    ],
    ['broken text', '[{"passId":', []],
    ['text of something else', '{"passId":"p1"}', []],
  ])('takes usages given as %s', (_name, usages, expected) => {
    expect(readCheckoutValidation({ sessions: [{ usages }] }).usages).toEqual(expected)
  })

  it('reads totals, errors, campaigns and pre-orders', () => {
    const v = readCheckoutValidation({
      checkout: {
        subtotal: 4500,
        discount: 500,
        earnedPoints: 45,
        campaigns: [{ id: 'c-1' }, 'x'],
      },
      errors: ['OUT_OF_STOCK'],
      hasExpensivePassCoverage: true,
      preorders: [
        { checkoutItem: { product: { id: 'p-1', name: 'Krém' } }, quantity: 2 },
        { quantity: 1 },
      ],
    })
    expect(v).toMatchObject({
      subtotal: 4500,
      discount: 500,
      earnedPoints: 45,
      campaigns: [{ id: 'c-1' }],
      errors: ['OUT_OF_STOCK'],
      hasExpensivePassCoverage: true,
      preorders: [
        { name: 'Krém', quantity: 2 },
        { name: '-', quantity: 1 },
      ],
    })
  })

  it('lets only the newest ticket apply its answer', () => {
    const sequence = latestOnly()
    const older = sequence.take()
    const newer = sequence.take()
    expect(sequence.isLatest(older)).toBe(false)
    expect(sequence.isLatest(newer)).toBe(true)
  })
})

// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  filterProducts,
  ON_SALE,
  passTypeSellable,
  productAddition,
  productBarcodes,
  productByBarcode,
  stockView,
  subCategories,
  topCategories,
  type CatalogueProduct,
} from './catalogue'
import { pinOf, scannedCode, scannerKey, withoutPin } from './identification'

const CATEGORIES = [
  { id: 'c-1', name: 'Krémek', parent: null },
  { id: 'c-2', name: 'Italok', parent: { id: null, name: null } },
  { id: 'c-11', name: 'Napkrémek', parent: { id: 'c-1', name: 'Krémek' } },
  { id: 'c-21', name: 'Víz', parent: { id: 'c-2', name: 'Italok' } },
]
const PRODUCTS: CatalogueProduct[] = [
  { id: 'p-1', name: 'Napozókrém', barcodes: '["5990000000011"]', category: { id: 'c-11' } },
  { id: 'p-2', name: 'Testápoló', barcodes: ['111'], category: { id: 'c-1' }, discount: 100 },
  { id: 'p-3', name: 'Ásványvíz', barcodes: ['222'], category: { id: 'c-21' } },
  { id: 'p-4', name: 'Krémes szelet', barcodes: [], category: null, discount: 0 },
]
const ids = (list: CatalogueProduct[]) => list.map((p) => p.id)

describe('product filter', () => {
  it.each<[string, string, string | null, string | null, string[]]>([
    ['everything, in order', '', null, null, ['p-1', 'p-2', 'p-3', 'p-4']],
    ['a name in any case', 'KRÉM', null, null, ['p-1', 'p-4']],
    ['a whole barcode, whatever the name', '5990000000011', null, null, ['p-1']],
    ['not a part of a barcode', '599000', null, null, []],
    ['the search ignores the category and the sale choice', 'víz', ON_SALE, 'c-11', ['p-3']],
    ['the sale filter ignores the categories', '', ON_SALE, null, ['p-2']],
    ['a top category alone: its own products', '', 'c-1', null, ['p-2']],
    ['a sub-category with its parent’s own products', '', 'c-1', 'c-11', ['p-1', 'p-2']],
    ['a sub-category kept from another top choice still shows', '', 'c-2', 'c-11', ['p-1']],
  ])('%s', (_name, search, top, sub, wanted) => {
    expect(ids(filterProducts(PRODUCTS, search, top, sub))).toEqual(wanted)
  })

  it('tops are the categories whose parent has no name; subs follow the chosen top', () => {
    expect(topCategories(CATEGORIES).map((c) => c.id)).toEqual(['c-1', 'c-2'])
    expect(subCategories(CATEGORIES, 'c-2').map((c) => c.id)).toEqual(['c-21'])
    expect(subCategories(CATEGORIES, ON_SALE)).toEqual([])
  })

  it('reads barcodes as a list or as JSON text, and finds a product by one', () => {
    expect(productBarcodes({ barcodes: '["a","b"]' })).toEqual(['a', 'b'])
    expect(productBarcodes({ barcodes: 'not json' })).toEqual(['not json'])
    expect(productBarcodes({ barcodes: null })).toEqual([])
    expect(productByBarcode(PRODUCTS, '222')?.id).toBe('p-3')
    expect(productByBarcode(PRODUCTS, '22')).toBeUndefined()
  })
})

describe('stock and the add rules', () => {
  const plain = { id: 'p', oversellable: false }
  const toOrder = { id: 'p', oversellable: true }
  it.each([
    ['unknown, not oversellable', plain, undefined, true, { count: null, red: false }, null, true],
    ['unknown, oversellable', toOrder, undefined, true, null, null, true],
    ['in stock', plain, 5, false, { count: 5, red: false }, null, false],
    ['none, not oversellable', plain, 0, false, { count: 0, red: true }, null, true],
    ['none, oversellable', toOrder, 0, false, null, { red: true }, false],
    [
      'negative, oversellable: both lines',
      toOrder,
      -2,
      false,
      { count: -2, red: false },
      { red: false },
      false,
    ],
  ])('%s', (_name, product, available, unknown, availableLine, orderLine, muted) => {
    const stock = available === undefined ? undefined : { available }
    expect(stockView(product, stock)).toEqual({
      unknown,
      available: availableLine,
      toOrder: orderLine,
      muted,
    })
  })

  it.each<[string, CatalogueProduct, number | undefined, boolean, string]>([
    ['never looked up, no customer', plain, undefined, false, 'none'],
    [
      'never looked up, oversellable, no customer: find one',
      toOrder,
      undefined,
      false,
      'findCustomer',
    ],
    ['in stock, no customer', plain, 3, false, 'add'],
    ['none in stock, with a customer', plain, 0, true, 'add'],
  ])('%s', (_name, product, available, customer, wanted) => {
    const stock = available === undefined ? undefined : { available }
    expect(productAddition(product, stock, customer)).toBe(wanted)
  })

  it.each([
    ['minutes', true],
    ['money', true],
    ['occasion', false],
    ['unlimited_occasion', false],
  ])('a %s pass type is sellable: %s', (type, sellable) => {
    expect(passTypeSellable({ type })).toBe(sellable)
  })
})

describe('identification', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['pinCode', { pinCode: ' 1234 ' }, '1234'],
    ['pin when pinCode is absent', { pin: 55 }, '55'],
    ['pincode last', { pinCode: null, pin: null, pincode: '9' }, '9'],
    ['an empty pinCode hides a pin', { pinCode: '', pin: '55' }, ''],
    ['none', {}, ''],
  ])('the PIN: %s', (_name, record, pin) => {
    expect(pinOf(record)).toBe(pin)
  })

  it('the cart gets the record without any PIN field', () => {
    expect(withoutPin({ id: 'u-1', pinCode: '1', pin: '2', pincode: '3', name: 'A' })).toEqual({
      id: 'u-1',
      name: 'A',
    })
  })

  const type = (keys: string[]) => {
    let buffer = ''
    const codes: string[] = []
    for (const key of keys) {
      const next = scannerKey(buffer, key)
      buffer = next.buffer
      if (next.code !== undefined) codes.push(next.code)
    }
    return { buffer, codes }
  }
  it.each<[string, string[], string[], string]>([
    ['a code ends with Enter', ['1', '2', '3', 'Enter'], ['123'], ''],
    ['backtick, í and ö are 0', ['5', '`', 'í', 'ö', 'Enter'], ['5000'], ''],
    ['Backspace and Shift change nothing', ['1', 'Shift', 'A', 'Backspace', 'Enter'], ['1A'], ''],
    ['Escape clears', ['9', '9', 'Escape', '7', 'Enter'], ['7'], ''],
    ['an empty scan gives an empty code', ['Enter'], [''], ''],
    ['keys without a character add their name', ['Tab', '1'], [], 'Tab1'],
  ])('scanner: %s', (_name, keys, codes, buffer) => {
    expect(type(keys)).toEqual({ codes, buffer })
  })

  it.each([
    ['user:u-1', { kind: 'customer', value: 'u-1' }],
    ['xuser:u-1', { kind: 'customer', value: 'xu-1' }],
    ['5990000000011', { kind: 'product', value: '5990000000011' }],
  ])('%s is read as %j', (code, wanted) => {
    expect(scannedCode(code)).toEqual(wanted)
  })
})

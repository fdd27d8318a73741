// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  addBulkEntry,
  addOrderItem,
  bulkBody,
  bulkPreview,
  clampAmount,
  correctionBody,
  deliveryNoteActions,
  orderBody,
  previewAmount,
  stockCell,
  stockOfProduct,
  typedAmount,
  upcomingCell,
  utcDay,
  type BulkEntry,
} from './stock'

describe('the stock list’s cells', () => {
  const stocks = [
    { id: 's-a', product: { id: 'p-1' }, available: 5, minimumStock: 2, permanentStock: 10 },
    { id: 's-b', product: { id: 'p-2' }, available: 0, upcomingStock: 4 },
  ]
  it.each([
    ['p-1', '5 / 2 / 10', 0],
    ['p-2', '0 / 0 / 0', 4],
    ['p-9', '', 0],
  ])('product %s shows %j and %d upcoming', (id, cell, upcoming) => {
    const stock = stockOfProduct(stocks, id)
    expect(stockCell(stock)).toBe(cell)
    expect(upcomingCell(stock)).toBe(upcoming)
  })
})

describe('stock-in and correction amounts', () => {
  it.each([
    ['-3', true, -3],
    ['-3', false, 0],
    ['12', false, 12],
    ['', true, 0],
    ['2.5', true, 0],
    ['1-2', true, 0],
  ])('%j (decrease allowed: %s) reads as %d', (text, negative, amount) => {
    expect(typedAmount(text, negative)).toBe(amount)
  })

  it('a correction of -3 on 2 previews -1 and goes without an identifier as null', () => {
    const amount = typedAmount('-3', true)
    expect(previewAmount({ available: 2 }, amount)).toBe(-1)
    expect(JSON.stringify(correctionBody(amount, '  '))).toBe('{"amount":-3,"orderId":null}')
    expect(correctionBody(1, ' R-1 ')).toEqual({ amount: 1, orderId: 'R-1' })
  })
})

describe('the bulk stock-in list', () => {
  const entry = (id: string, amount = ''): BulkEntry => ({ id, name: id, available: 3, amount })

  it('puts the newest pick first, refuses a second pick of a product, and sends empty as 0', () => {
    let list = addBulkEntry([], entry('A'))!
    list = addBulkEntry(list, entry('B'))!
    expect(addBulkEntry(list, entry('A'))).toBeNull()
    list = list.map((e) => (e.id === 'A' ? { ...e, amount: '5' } : e))
    expect(bulkBody(list)).toEqual({
      items: [
        { productId: 'B', amount: 0 },
        { productId: 'A', amount: 5 },
      ],
    })
    expect(list.map(bulkPreview)).toEqual([
      { now: 3, after: 3 },
      { now: 3, after: 8 },
    ])
  })

  it.each(['2.5', '-5', 'öt', '1e3'])('refuses to send the amount %j', (amount) => {
    expect(bulkBody([entry('A', '1'), entry('B', amount)])).toBeNull()
  })
})

describe('delivery notes', () => {
  it.each([
    ['created', ['schedule', 'delete']],
    ['scheduled', ['deliver']],
    ['delivered', ['incident']],
    ['cancelled', []],
  ])('a %s note offers %j', (status, actions) => {
    expect(deliveryNoteActions(status)).toEqual(actions)
  })

  it('sends a chosen day as that day at 00:00 UTC, whatever the local zone', () => {
    expect(utcDay({ year: 2025, month: 3, day: 15 }).toISOString()).toBe('2025-03-15T00:00:00.000Z')
  })

  it('adds a product once, only while the source has some, with amounts kept from 1 to the maximum', () => {
    const stock = (id: string, available: number) => ({ product: { id, name: id }, available })
    let items = addOrderItem([], stock('p-1', 4))
    items = addOrderItem(items, stock('p-1', 4))
    items = addOrderItem(items, stock('p-2', 0))
    expect(items).toEqual([{ product: { id: 'p-1', name: 'p-1' }, max: 4, amount: 1 }])
    expect([clampAmount(0, 4), clampAmount(9, 4), clampAmount(3, 4)]).toEqual([1, 4, 3])
    expect(orderBody('s-m', { year: 2025, month: 3, day: 5 }, items)).toEqual({
      fromStudioId: 's-m',
      expectedDeliveryDate: '2025-03-05',
      items: [{ productId: 'p-1', amount: 1, product: { id: 'p-1', name: 'p-1' }, max: 4 }],
    })
  })
})

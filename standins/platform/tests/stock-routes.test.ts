// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform({ 'X-Studio-Id': 's-1' })

const stock = async (id: string) => (await call('GET', `/product-stocks/${id}`)).body
const history = async (id: string) =>
  (await call('GET', `/product-stocks/${id}/history`)).body.items as Array<Record<string, unknown>>

describe('stock records', () => {
  it('books stock-ins and corrections once each, newest first in the history', async () => {
    expect((await call('POST', '/product-stocks/ps-2/stock-in', { amount: 4 })).status).toBe(201)
    expect(
      (await call('POST', '/product-stocks/ps-2/correction', { amount: -3, orderId: ' X1 ' }))
        .status,
    ).toBe(201)
    expect(await stock('ps-2')).toMatchObject({ available: 1 })
    expect((await history('ps-2')).slice(0, 2)).toMatchObject([
      { type: 'correction', amount: -3, orderId: 'X1', newAmount: 1 },
      { type: 'stock_in', amount: 4, orderId: null, newAmount: 4 },
    ])
    const byOrder = await call('GET', '/product-stocks/admin/order-id-history?orderId=X1')
    expect(byOrder.body.items).toHaveLength(1)
    expect(byOrder.body.items[0].stock.product.name).toBe('Szemvédő')
  })

  it.each([
    ['/product-stocks/ps-2/stock-in', { amount: 0 }, 'stock_in'],
    ['/product-stocks/ps-2/correction', { amount: 0, orderId: null }, 'correction'],
  ])(
    'takes %s with %j as the untouched dialog sends it, changing nothing',
    async (path, body, type) => {
      const before = await stock('ps-2')
      expect((await call('POST', path, body)).status).toBe(201)
      expect(await stock('ps-2')).toMatchObject({ available: before.available })
      expect((await history('ps-2'))[0]).toMatchObject({
        type,
        amount: 0,
        newAmount: before.available,
      })
    },
  )

  it.each([
    ['/product-stocks/ps-2/stock-in', { amount: -1 }],
    ['/product-stocks/ps-2/stock-in', { amount: 2.5 }],
    ['/product-stocks/ps-2/correction', { amount: null, orderId: null }],
    ['/product-stocks/ps-2/correction', { amount: 1, orderId: 5 }],
    ['/product-stocks/ps-2/limits', { minimumStock: -1 }],
    ['/product-stocks', { items: [{ productId: 'p-1', amount: -5 }] }],
    ['/product-stocks', { items: [{ productId: 'p-1', amount: 2.5 }] }],
    [
      '/product-stocks',
      {
        items: [
          { productId: 'p-1', amount: 1 },
          { productId: 'nope', amount: 1 },
        ],
      },
    ],
  ])('refuses %s with %j and books nothing', async (path, body) => {
    const before = await stock('ps-2')
    const res = await call('POST', path, body)
    expect(res.status).toBe(400)
    expect(await stock('ps-2')).toEqual(before)
    expect(await stock('ps-1')).toMatchObject({ available: 12 })
  })

  it('books a bulk stock-in at the headers’ studio, making the records it needs', async () => {
    const res = await call('POST', '/product-stocks', {
      items: [
        { productId: 'p-st-1', amount: 3 },
        { productId: 'p-1', amount: 0 },
      ],
    })
    expect(res.status).toBe(201)
    expect((await call('GET', '/products/p-st-1/stock')).body).toMatchObject({ available: 3 })
    expect((await call('GET', '/products/p-1/stock')).body).toMatchObject({ available: 12 })
    expect(await history('ps-1')).toHaveLength(2)
  })

  it('takes an empty bulk list, as the bulk screen sends it with no entry, and books nothing', async () => {
    const before = await history('ps-1')
    expect((await call('POST', '/product-stocks', { items: [] })).status).toBe(201)
    expect(await history('ps-1')).toEqual(before)
    expect((await call('POST', '/product-stocks', { items: 'p-1' })).status).toBe(400)
  })

  it('finds the product in the other studios and stores', async () => {
    const found = (await call('GET', '/product-stocks/ps-1/search')).body.items
    expect(found.map((s: { studio: { name: string } }) => s.studio.name)).toEqual([
      'Napfény Buda',
      'Napfény Debrecen',
      'INTERNAL_MAIN_STORE',
      'INTERNAL_RESELLER_STORE',
    ])
  })
})

describe('stock takings', () => {
  it('counts the studio’s open stock takings and starts one of a known kind', async () => {
    const before = (await call('GET', '/my/product-stock-takings/count')).body.count
    expect((await call('POST', '/my/product-stock-takings', { type: 'weekly' })).status).toBe(400)
    expect((await call('POST', '/my/product-stock-takings', { type: 'full' })).status).toBe(201)
    expect((await call('GET', '/my/product-stock-takings/count')).body.count).toBe(before + 1)
  })

  it('keeps the category settings, refusing categories not counted by stock takings', async () => {
    const good = { frequency: 2, quickCategories: 3, categoryIds: ['cat-st-2', 'cat-st-1'] }
    expect((await call('POST', '/product-stock-takings/config', good)).status).toBe(201)
    const read = (await call('GET', '/product-stock-takings/config')).body
    expect(read).toMatchObject({ frequency: 2, quickCategories: 3 })
    expect(read.categories.map((c: { id: string }) => c.id)).toEqual(['cat-st-2', 'cat-st-1'])
    for (const bad of [
      { ...good, frequency: 3 },
      { ...good, quickCategories: 0 },
      { ...good, categoryIds: ['cat-1'] },
    ]) {
      expect((await call('POST', '/product-stock-takings/config', bad)).status).toBe(400)
    }
    expect((await call('GET', '/product-stock-takings/config')).body).toMatchObject(read)
  })
})

describe('delivery notes', () => {
  const order = {
    fromStudioId: 's-main-store',
    expectedDeliveryDate: '2026-03-20',
    items: [{ productId: 'p-2', amount: 5 }],
  }

  it('moves the ordered stock once, through created, scheduled and delivered', async () => {
    const validation = (await call('POST', '/product-delivery-notes/validate', order)).body
    expect(validation).toMatchObject({
      items: [{ product: { id: 'p-2' }, subtotal: 2950 }],
      note: { subtotal: 2950 },
    })
    const note = (await call('POST', '/product-delivery-notes', order)).body
    expect(note.status).toBe('created')
    expect(await stock('ps-2')).toMatchObject({ available: 0, upcomingStock: 5 })
    const day = { deliveryDate: '2026-03-20T00:00:00.000Z' }
    const path = `/product-delivery-notes/${note.id}`
    expect((await call('POST', `${path}/deliver`, day)).status).toBe(409)
    expect((await call('POST', `${path}/schedule`, day)).status).toBe(201)
    expect((await call('DELETE', `${path}/cancel`)).status).toBe(409)
    expect((await call('POST', `${path}/deliver`, day)).status).toBe(201)
    expect((await call('POST', `${path}/deliver`, day)).status).toBe(409)
    expect(await stock('ps-2')).toMatchObject({ available: 5, upcomingStock: 0 })
    expect(await stock('ps-m-p2')).toMatchObject({ available: 20 })
    expect((await history('ps-m-p2'))[0]).toMatchObject({ type: 'delivery_note_out', amount: -5 })
  })

  it.each([
    ['the own studio', { ...order, fromStudioId: 's-1' }],
    ['more than available', { ...order, items: [{ productId: 'p-2', amount: 26 }] }],
    ['no items', { ...order, items: [] }],
    ['a date-time as the wished day', { ...order, expectedDeliveryDate: '2026-03-20T00:00:00Z' }],
  ])('refuses an order from %s', async (_name, body) => {
    expect((await call('POST', '/product-delivery-notes', body)).status).toBe(400)
  })

  it('validates an order left without items, as the dialog asks after removing the last one', async () => {
    const res = await call('POST', '/product-delivery-notes/validate', { ...order, items: [] })
    expect(res.status).toBe(201)
    expect(res.body).toEqual({ items: [], note: { subtotal: 0 } })
    const notes = (await call('GET', '/product-delivery-notes?all=true')).body.items
    expect(notes).toHaveLength(3)
  })

  it('cancels only a created note and lists the studio’s notes unless all are asked for', async () => {
    const mine = (await call('GET', '/product-delivery-notes')).body.items
    const all = (await call('GET', '/product-delivery-notes?all=true')).body.items
    expect(mine.map((n: { id: string }) => n.id)).toEqual(['dn-1', 'dn-2'])
    expect(all).toHaveLength(3)
    expect((await call('DELETE', '/product-delivery-notes/dn-2/cancel')).status).toBe(409)
    expect((await call('DELETE', '/product-delivery-notes/dn-1/cancel')).status).toBe(200)
    expect(await stock('ps-1')).toMatchObject({ upcomingStock: 0 })
  })
})

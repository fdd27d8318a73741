// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform({ 'X-Studio-Id': 's-1' })

const T = '/my/product-stock-takings/st1'
const available = async (productId: string) =>
  (await call('GET', `/products/${productId}/stock`)).body.available as number
const history = async (productId: string) => {
  const stock = (await call('GET', `/products/${productId}/stock`)).body
  return (await call('GET', `/product-stocks/${stock.id}/history`)).body.items as Array<
    Record<string, unknown>
  >
}

describe('closing a stock taking', () => {
  it('books each difference into the studio’s stock once, and a reversal takes it back', async () => {
    // Expected 3-4 counted 1 (two missing); expected at most 1, counted 4 (three over).
    const saved = await call('POST', `${T}/products`, {
      products: [
        { id: 'stp-1', count: 1, checked: true },
        { id: 'stp-2', count: 4, checked: true },
      ],
    })
    expect(saved.status).toBe(201)
    const before = { a: await available('p-st-2'), b: await available('p-st-3') }

    expect((await call('POST', `${T}/finalize`)).status).toBe(201)
    expect(await available('p-st-2')).toBe(before.a - 2)
    expect(await available('p-st-3')).toBe(before.b + 3)
    expect((await history('p-st-2'))[0]).toMatchObject({ type: 'stock_taking', amount: -2 })

    // A second closing is refused and books nothing.
    expect((await call('POST', `${T}/finalize`)).status).toBe(400)
    expect(await available('p-st-2')).toBe(before.a - 2)

    expect((await call('POST', `${T}/revert`)).status).toBe(201)
    expect(await available('p-st-2')).toBe(before.a)
    expect(await available('p-st-3')).toBe(before.b)
    expect((await history('p-st-3'))[0]).toMatchObject({ type: 'stock_taking', amount: -3 })
  })
})

describe('saving the lines of a closed stock taking', () => {
  it('takes the list the screen posts after loading it and keeps the closed counts', async () => {
    await call('POST', `${T}/products`, {
      products: [
        { id: 'stp-1', count: 1, checked: true },
        { id: 'stp-2', count: 4, checked: true },
      ],
    })
    expect((await call('POST', `${T}/finalize`)).status).toBe(201)
    const closed = (await call('GET', `${T}/products`)).body as Array<Record<string, unknown>>

    for (const [key, lines] of [
      ['products', [{ id: 'stp-1', count: 9, checked: false }]],
      ['categories', []],
    ] as const) {
      expect((await call('POST', `${T}/${key}`, { [key]: lines })).status).toBe(201)
    }
    expect((await call('GET', `${T}/products`)).body).toEqual(closed)
    // The shape is still checked on a closed one.
    expect((await call('POST', `${T}/products`, { products: 'stp-1' })).status).toBe(400)
  })
})

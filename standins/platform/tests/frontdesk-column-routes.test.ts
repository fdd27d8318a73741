// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform({ 'X-Studio-Id': 's-1' })
const records = (collection: string, list: unknown[]) =>
  call('POST', '/__control/records', { collection, records: list })

describe('the front desk column', () => {
  it.each([
    ['one product of the studio', 'productIds[]=p-1&studioId=s-1', ['ps-1']],
    ['a product without stock there', 'productIds[]=p-4&studioId=s-2', []],
    ['the same product in another studio', 'productIds[]=p-1&studioId=s-2', ['ps-2-p1']],
    ['several products', 'productIds[]=p-2&productIds[]=p-4&studioId=s-1', ['ps-2', 'ps-4']],
  ])('stocks: %s', async (_name, query, wanted) => {
    const answer = await call('GET', `/product-stocks?${query}`)
    expect(answer.status).toBe(200)
    expect((answer.body.items as Array<{ id: string }>).map((s) => s.id)).toEqual(wanted)
  })

  it('lists only the customer’s created checkouts, paged', async () => {
    await records('checkouts', [
      { id: 'ck-x', status: 'created', userId: 'u-2', subtotal: 10 },
      { id: 'ck-y', status: 'paid', user: { id: 'u-2' } },
    ])
    const answer = await call('GET', '/users/u-2/checkouts/created?page=1&limit=20')
    expect((answer.body.items as Array<{ id: string }>).map((c) => c.id).sort()).toEqual([
      'ck-3',
      'ck-x',
    ])
    const none = await call('GET', '/users/u-1/checkouts/created')
    expect(none.body.items).toEqual([])
  })
})

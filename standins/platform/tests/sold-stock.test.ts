// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

// The stock a sale takes: the front desk's purchase as the screens send it, in each
// demo studio, signed in as the manager (a-2) who opened the studio's session.

const { call } = useDemoPlatform({}, 'a-2')

const at = (studio: string) => ({ 'X-Studio-Id': studio })
const lotion = async (studio: string) =>
  (await call('GET', `/product-stocks?productIds[]=p-1&studioId=${studio}`)).body.items[0]
    ?.available

/** The studio's session opened on a count of its tills, whatever the last close left. */
async function openShift(studio: string) {
  const tills = (await call('GET', '/devices/cash-registers', undefined, at(studio))).body
  const balances = tills.map((t: any) => ({ cashRegisterId: t.id, startBalance: 0 }))
  const opened = await call('POST', '/cashier-sessions', { balances, force: true }, at(studio))
  expect(opened.body.message).toBeUndefined()
}

async function sell(studio: string, register: string, quantity: number) {
  await openShift(studio)
  const created = await call(
    'POST',
    '/checkouts',
    {
      source: 'kestrow',
      paymentMode: 'cash',
      cashRegisterId: register,
      items: [{ productId: 'p-1', quantity, discountPercentage: 0, discountComment: '' }],
      sessions: [],
      passes: [],
    },
    at(studio),
  )
  expect(created.body.message).toBeUndefined()
  const id = created.body.checkout.id as string
  const paid = await call(
    'POST',
    `/checkouts/${id}/pay`,
    { paymentId: created.body.payment.id, paidAmount: created.body.payment.amount },
    at(studio),
  )
  expect(paid.status).toBe(201)
  return id
}

describe('a product sale and the studio stock', () => {
  it.each([
    ['Napfény Belváros', 's-1', 'd-cr-1', 2],
    ['Napfény Buda', 's-2', 'd-cr-3', 1],
  ])(
    'in %s: the paid sale takes its pieces, a storno puts them back',
    async (_name, studio, register, quantity) => {
      const before = await lotion(studio)
      expect(before).toBeGreaterThan(quantity)
      const id = await sell(studio, register, quantity)
      expect(await lotion(studio)).toBe(before - quantity)
      // The other studios' shelves are not touched.
      expect(await lotion(studio === 's-1' ? 's-3' : 's-1')).toBe(studio === 's-1' ? 7 : 12)
      // Handing the products over takes nothing more.
      const handed = await call(
        'POST',
        `/checkouts/${id}/fulfill`,
        { items: [{ productId: 'p-1', quantity }] },
        at(studio),
      )
      expect(handed.status).toBe(201)
      expect(await lotion(studio)).toBe(before - quantity)
      expect((await call('POST', `/checkouts/${id}/storno`, undefined, at(studio))).status).toBe(
        201,
      )
      expect(await lotion(studio)).toBe(before)
    },
  )

  it('a purchase not paid yet takes nothing', async () => {
    await openShift('s-1')
    const created = await call(
      'POST',
      '/checkouts',
      {
        source: 'kestrow',
        paymentMode: 'cash',
        cashRegisterId: 'd-cr-1',
        items: [{ productId: 'p-1', quantity: 3, discountPercentage: 0, discountComment: '' }],
        sessions: [],
        passes: [],
      },
      at('s-1'),
    )
    expect(created.body.message).toBeUndefined()
    expect(await lotion('s-1')).toBe(12)
  })
})

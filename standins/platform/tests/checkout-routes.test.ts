// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform({ 'X-Studio-Id': 's-1' }, 'a-1')

const cart = (fields: Record<string, unknown> = {}) => ({
  userId: 'u-1',
  source: 'kestrow',
  paymentMode: 'card',
  items: [{ productId: 'p-2', quantity: 2, discountPercentage: 0.5, discountComment: 'fél' }],
  sessions: [
    { deviceId: 'd-1', seconds: 1200, discountPercentage: 0, discountComment: '', parts: [] },
  ],
  passes: [
    { id: 'n-1', passTypeId: 'pt-1', barcode: '0', discountPercentage: 10, discountComment: 'x' },
  ],
  barcodeAssigned: '',
  barcodeUnassigned: '',
  passCoverageMode: 'pay_difference',
  ...fields,
})

async function openSession() {
  await call('POST', '/__control/records', {
    collection: 'cashier-sessions',
    records: [
      {
        id: 'cs-open',
        studioId: 's-1',
        startedBy: { userId: 'a-1' },
        posDevices: [{ id: 't-1', name: 'Pult', ap: 'A12' }],
      },
    ],
  })
}

describe('pricing the cart', () => {
  it('prices products, minutes and new passes after their discounts', async () => {
    const { status, body } = await call('POST', '/checkouts/validate', cart())
    expect(status).toBe(201)
    // 2 × 590 at half price, 20 minutes at 250, a 12 900 pass less 10 %.
    expect(body.checkout).toEqual({
      subtotal: 590 + 5000 + 11610,
      discount: 590 + 1290,
      earnedPoints: 172,
      campaigns: [],
    })
    expect(body).toMatchObject({ errors: [], hasExpensivePassCoverage: false, preorders: [] })
  })

  it('promises points to a customer only', async () => {
    const guest = await call('POST', '/checkouts/validate', cart({ userId: undefined }))
    expect(guest.body.checkout.earnedPoints).toBeNull()
  })

  it('takes pass minutes off the bill, not below the pass minimum, and reports them as usages', async () => {
    const { body } = await call(
      'POST',
      '/checkouts/validate',
      cart({
        items: [],
        passes: [],
        sessions: [{ deviceId: 'd-1', seconds: 300, parts: [{ passId: 'p1', seconds: 300 }] }],
      }),
    )
    // Charged the 8-minute pass minimum: 3 minutes are paid.
    expect(body.checkout.subtotal).toBe(750)
    expect(body.sessions).toEqual([{ deviceId: 'd-1', usages: [{ passId: 'p1', seconds: 300 }] }])
  })

  it.each([
    ['an unknown product', { items: [{ productId: 'nope', quantity: 1 }] }, 'items[0].productId'],
    [
      'a device that is no bed',
      { sessions: [{ deviceId: 'd-cr-1', seconds: 600 }] },
      'sessions[0].deviceId',
    ],
    ['an unknown pass type', { passes: [{ id: 'n', passTypeId: 'nope' }] }, 'passes[0].passTypeId'],
    ['an unknown payment mode', { paymentMode: 'cheque' }, 'paymentMode'],
    ['a list that is none', { items: 'p-1' }, 'A(z) items mezőt listában kell megadni.'],
    ['a cash register that is none', { cashRegisterId: 'd-1' }, 'cashRegisterId'],
  ])('refuses %s', async (_name, fields, message) => {
    const { status, body } = await call('POST', '/checkouts/validate', cart(fields))
    expect(status).toBe(400)
    expect(String(body.message)).toContain(message)
  })
})

describe('creating the checkout', () => {
  it('needs an open cashier session', async () => {
    expect((await call('POST', '/checkouts', cart())).status).toBe(400)
  })

  it('answers the checkout, its payment and sessions, and lists them under the checkout', async () => {
    await openSession()
    const { status, body } = await call(
      'POST',
      '/checkouts',
      cart({ paymentMode: 'cash', cashRegisterId: 'd-cr-1' }),
    )
    expect(status).toBe(201)
    expect(body.checkout.status).toBe('created')
    expect(body.payment).toMatchObject({ mode: 'cash', amount: 17200, status: 'created' })
    expect(body.sessions).toMatchObject([
      { sequenceNumber: 1, device: { id: 'd-1', name: 'Szolárium 1' }, seconds: 1200 },
    ])
    const id = body.checkout.id as string
    expect((await call('GET', `/checkouts/${id}`)).body).toMatchObject({
      status: 'created',
      total: 17200,
    })
    expect((await call('GET', `/checkouts/${id}/payments`)).body).toHaveLength(1)
    expect((await call('GET', `/checkouts/${id}/items`)).body).toMatchObject([
      { product: { id: 'p-2' }, quantity: 2 },
    ])
  })

  it('marks a purchase with nothing to pay as paid', async () => {
    await openSession()
    const { body } = await call(
      'POST',
      '/checkouts',
      cart({ paymentMode: 'nothing', items: [], sessions: [], passes: [] }),
    )
    expect(body.checkout.status).toBe('paid')
    expect(body.payment).toMatchObject({ mode: 'nothing', status: 'paid', amount: 0 })
  })
})

describe('what the checkout reads around the cart', () => {
  it("lists the open session's card terminals, none without a session", async () => {
    expect((await call('GET', '/cashier-sessions/current/pos-devices')).body).toEqual([])
    await openSession()
    expect((await call('GET', '/cashier-sessions/current/pos-devices')).body).toEqual([
      { id: 't-1', name: 'Pult', ap: 'A12' },
    ])
  })

  it('answers active campaigns as a plain list, their lists as JSON text', async () => {
    await call('POST', '/__control/records', {
      collection: 'campaigns',
      records: [
        { id: 'c-1', name: 'Nyár', orFilters: '[{"andFilters":[]}]', benefits: '[]' },
        { id: 'c-2', name: 'Régi', active: false },
      ],
    })
    const { body } = await call('GET', '/loyalty/campaigns/active')
    expect(body).toMatchObject([{ id: 'c-1', orFilters: '[{"andFilters":[]}]', benefits: '[]' }])
    expect(body).toHaveLength(1)
  })

  it("finds the customer's newest session, and says when there is none", async () => {
    expect((await call('GET', '/browning-sessions/last?userId=u-1')).body).toMatchObject({
      id: 'bs-1',
    })
    expect((await call('GET', '/browning-sessions/last?userId=u-8')).status).toBe(404)
    expect((await call('GET', '/browning-sessions/last')).status).toBe(400)
  })

  it('recommends products', async () => {
    expect(
      ((await call('GET', '/my/products/recommendations')).body as unknown[]).length,
    ).toBeGreaterThan(0)
  })
})

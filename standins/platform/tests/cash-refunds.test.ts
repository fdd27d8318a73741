// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import {
  bearer,
  demoSeed,
  sendJson,
  startedGateway,
  startGatewayPlatform,
  useDemoPlatform,
  waitFor,
  type Call,
} from './demo-platform.ts'

// A cash refund of the demo studio (500 Ft deposit a card): Dániel (u-4) brings
// his customer card back, the purchase comes to -500 Ft, and the receptionist
// (a-1), who opened the shift, pays the deposit out of the default register.

const BINARY = process.env.ORV_GATEWAY_BINARY ?? ''
const SLOW = { timeout: 90_000 }
const CARD = '5901000000003'
const TAKE_BACK = {
  userId: 'u-4',
  source: 'kestrow',
  paymentMode: 'cash',
  items: [],
  sessions: [],
  passes: [],
  barcodeAssigned: '',
  barcodeUnassigned: CARD,
  passCoverageMode: 'pay_difference',
}

async function openShift(call: Call, fiscalDeviceId?: string) {
  const opened = await call('POST', '/cashier-sessions', {
    balances: [
      { cashRegisterId: 'd-cr-1', startBalance: 1000 },
      { cashRegisterId: 'd-cr-2', startBalance: 2000 },
    ],
    force: false,
    ...(fiscalDeviceId ? { fiscalDeviceId } : {}),
  })
  expect(opened.status).toBe(201)
}

async function takeBack(call: Call) {
  const created = await call('POST', '/checkouts', TAKE_BACK)
  expect(created.status, JSON.stringify(created.body)).toBe(201)
  return { checkout: created.body.checkout.id as string, payment: created.body.payment as any }
}

describe('a cash refund', () => {
  const { call } = useDemoPlatform({ 'X-Studio-Id': 's-1' }, 'a-1')
  const balance = async (id = 'd-cr-1') =>
    (await call('GET', '/devices/cash-registers/balances')).body.find(
      (e: any) => e.device.id === id,
    ).balance as number
  /** The close takes the counts unforced only when they are what the records say. */
  const closes = async (first: number) =>
    (
      await call('POST', '/cashier-sessions/end', {
        balances: [
          { cashRegisterId: 'd-cr-1', startBalance: first },
          { cashRegisterId: 'd-cr-2', startBalance: 2000 },
        ],
        force: false,
      })
    ).status

  beforeEach(() => openShift(call))

  it('prices a card taken back as its deposit paid back, for the customer who holds it', async () => {
    const validated = await call('POST', '/checkouts/validate', TAKE_BACK)
    expect(validated.body.checkout).toMatchObject({ subtotal: -500 })
    const { payment } = await takeBack(call)
    expect(payment).toMatchObject({ mode: 'cash', status: 'created', amount: -500 })
  })

  it.each([
    ['by card', { paymentMode: 'card', posId: 'd-pos-1' }],
    ['at the kiosk', { paymentMode: 'kiosk' }],
    ['as nothing to pay', { paymentMode: 'nothing' }],
    ['of a card the customer does not hold', { barcodeUnassigned: '5901000000000' }],
    ['without a customer', { userId: undefined }],
    ['with the barcode as a number', { barcodeUnassigned: 5901000000003 }],
  ])('refuses creating a refund %s', async (_case, fields) => {
    const res = await call('POST', '/checkouts', { ...TAKE_BACK, ...fields })
    expect(res.status).toBe(400)
    expect(res.body).toMatchObject({ statusCode: 400, error: 'Bad Request' })
  })

  it('pays the deposit out of the default register: balance, shift and card follow', async () => {
    const before = await balance()
    const second = await balance('d-cr-2')
    const { checkout, payment } = await takeBack(call)
    const paid = await call('POST', `/checkouts/${checkout}/pay`, {
      paymentId: payment.id,
      paidAmount: -500,
    })
    expect(paid).toMatchObject({ status: 201, body: { status: 'paid' } })
    expect((await call('GET', `/checkouts/${checkout}/payments`)).body[0]).toMatchObject({
      status: 'paid',
      paidAmount: -500,
      cashRegisterId: 'd-cr-1',
    })
    expect(await balance()).toBe(before - 500)
    expect(await balance('d-cr-2')).toBe(second)
    expect((await call('GET', '/users/u-4')).body.barcode).toBeNull()
    // Paid back once: nothing further moves money on it.
    for (const [path, body] of [
      ['pay', { paymentId: payment.id, paidAmount: -500 }],
      ['storno', undefined],
    ] as const)
      expect((await call('POST', `/checkouts/${checkout}/${path}`, body)).status).toBe(400)
    expect(await balance()).toBe(before - 500)
    expect(await closes(1000)).toBe(400)
    expect(await closes(500)).toBe(201)
  })

  it.each([
    ['the amount as income', 500],
    ['less than the refund', -400],
    ['more than the refund', -505],
    ['nothing', 0],
    ['a fraction', -499.5],
    ['the amount as text', '-500'],
    ['no amount', undefined],
  ])('refuses booking a refund with %s, and moves no money', async (_case, paidAmount) => {
    const before = await balance()
    const { checkout, payment } = await takeBack(call)
    const res = await call('POST', `/checkouts/${checkout}/pay`, {
      paymentId: payment.id,
      paidAmount,
    })
    expect(res.status).toBe(400)
    expect((await call('GET', `/checkouts/${checkout}`)).body.status).toBe('created')
    expect(await balance()).toBe(before)
    expect((await call('GET', '/users/u-4')).body.barcode).toBe(CARD)
  })

  it('refuses paying back more than the register holds in the shift, and switching to card', async () => {
    const { checkout, payment } = await takeBack(call)
    expect((await call('POST', `/checkouts/${checkout}/to-card`)).status).toBe(400)
    const out = { cashRegisterId: 'd-cr-1', type: 'out', amount: 800, comment: 'Bank befizetés' }
    expect((await call('POST', '/cash-flow/cash', out)).status).toBe(201)
    const pay = () =>
      call('POST', `/checkouts/${checkout}/pay`, { paymentId: payment.id, paidAmount: -500 })
    const refused = await pay()
    expect(refused.status).toBe(400)
    expect(JSON.stringify(refused.body)).toContain('200 Ft van')
    const back = { ...out, type: 'in', amount: 300 }
    expect((await call('POST', '/cash-flow/cash', back)).status).toBe(201)
    expect((await pay()).status).toBe(201)
    expect(await closes(0)).toBe(201)
  })
})

describe.skipIf(BINARY === '' && !process.env.CI)(
  'the refund document on the real gateway',
  SLOW,
  () => {
    let platform: Platform
    let gateway = { url: '', token: '' }
    const call: Call = (method, path, body) =>
      sendJson(platform.url('api') + path, method, body, {
        'X-Studio-Id': 's-1',
        ...bearer(platform, 'a-1'),
      })
    const documents = async () => (await call('GET', '/__control/fiscal-documents')).body as any[]
    const journal = async () => {
      const res = await fetch(`${gateway.url}/v1/journal?limit=500`, {
        headers: { Authorization: `Bearer ${gateway.token}` },
      })
      return (await res.json()) as any[]
    }
    const refundPaid = async () => {
      const { checkout, payment } = await takeBack(call)
      const paid = await call('POST', `/checkouts/${checkout}/pay`, {
        paymentId: payment.id,
        paidAmount: -500,
      })
      expect(paid.status).toBe(201)
      return `checkout-${checkout}-refund`
    }
    const done = (ref: string) =>
      waitFor(journal, (lines) =>
        lines.some((l) => l.ref === ref && l.kind === 'job.state' && l.data?.state === 'DONE'),
      )

    beforeAll(async () => {
      platform = await startGatewayPlatform(BINARY)
    }, SLOW.timeout)
    afterAll(() => platform.stop(), SLOW.timeout)
    beforeEach(async () => {
      platform.reset()
      gateway = await startedGateway(call)
      await openShift(call, 'd-fcr-1')
    }, SLOW.timeout)

    it('sends one refund document, paid out in cash, that the register prints', async () => {
      const ref = await refundPaid()
      const lines = await done(ref)
      const created = lines.filter((l) => l.ref === ref && l.kind === 'job.created')
      expect(created).toHaveLength(1)
      expect(created[0]).toMatchObject({
        op: 'refund',
        data: {
          payload: {
            ref,
            original: { z_no: null, receipt_no: null, date: null, ap_number: null },
            customer: { name: 'Nagy Dániel' },
            items: [{ name: 'Ügyfélkártya kaució', qty: 1, gross_unit_price: 500 }],
            payments: [{ method: 'CASH', amount: 500 }],
          },
        },
      })
      expect(lines.filter((l) => l.op === 'receipt')).toHaveLength(0)
      expect(await documents()).toMatchObject([{ ref, kind: 'refund', state: 'submitted' }])
    })

    it('sends a refund the gateway missed again with the same ref, once it is back', async () => {
      await call('DELETE', '/__control/gateway')
      const ref = await refundPaid()
      const missed = await waitFor(
        async () => (await documents()).find((d) => d.ref === ref),
        (d) => Number(d?.attempts) >= 2,
      )
      expect(missed).toMatchObject({ state: 'pending' })
      gateway = await startedGateway(call)
      const lines = await done(ref)
      expect(lines.filter((l) => l.ref === ref && l.kind === 'job.created')).toHaveLength(1)
      expect(await documents()).toHaveLength(1)
    })
  },
)

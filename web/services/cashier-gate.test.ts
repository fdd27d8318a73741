import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import { apiClient, inFlightRequests } from './backend-client'
import { checkoutPaymentActionId, isCashierGuardedRequest } from './cashier-gate'
import { ApiFailure } from './http-client'
import { clearXhrLog, XhrLog } from './xhr-log'
import { stubFetch, type RecordedFetch, type StubAnswer } from './testing/fetch-stub'

const own = { id: 'cs-1', startedBy: { userId: 'u-1' } }

function station(mode = 'kestrow', studio = 's-1') {
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setMode(mode as 'kestrow')
  app.setStudio({ id: studio })
  app.setUser({ id: 'u-1' })
  app.setMockJwt('t')
  return app
}

function backend(
  session: unknown,
  checkout: unknown = { id: 'k-1', cashierSession: { id: 'cs-1' } },
) {
  return stubFetch((call: RecordedFetch): StubAnswer => {
    if (call.path === '/cashier-sessions') return { body: session }
    if (call.path.startsWith('/checkouts/') && call.method === 'GET') return { body: checkout }
    return { status: 201, body: { ok: true } }
  })
}

async function outcome(p: Promise<unknown>): Promise<string> {
  try {
    await p
    return 'sent'
  } catch (e) {
    return e instanceof ApiFailure ? (e.code ?? e.kind) : String(e)
  }
}

beforeEach(() => {
  vi.unstubAllGlobals()
  clearXhrLog()
})

describe('isCashierGuardedRequest', () => {
  it.each([
    ['GET', '/checkouts', false],
    [undefined, '/checkouts', false],
    ['head', '/cash-flow/cash', false],
    ['POST', '/checkouts', true],
    ['POST', '/checkouts/', true],
    ['POST', '/checkouts/validate', false],
    ['POST', 'checkouts/validate?x=1', false],
    ['DELETE', '/checkouts/k-1', true],
    ['POST', '/checkouts/k-1/pay', true],
    ['POST', '/checkouts/k-1/payment-mode', true],
    ['POST', '/checkouts/k-1/refund', true],
    ['POST', '/checkouts/k-1/items', false],
    ['POST', '/cashier-sessions/end', true],
    ['POST', '/cashier-sessions/start', false],
    ['POST', '/cashier-sessions/duties/d-1/complete', true],
    ['POST', '/cashier-sessions/duties/d-1/review', true],
    ['POST', '/cash-flow/cash', true],
    ['POST', '/cash-flow/transactions/t-1', false],
    ['POST', '/product-stocks', true],
    ['POST', '/product-stocks/5/limits', true],
    ['POST', '/product-stock-takings', false],
  ])('%s %s -> %s', (method, url, guarded) => {
    expect(isCashierGuardedRequest(method, url)).toBe(guarded)
  })

  it.each([
    ['POST', '/checkouts/k-9/to-card?x=1', 'k-9'],
    ['POST', '/checkouts/k-9/refund', undefined],
    ['GET', '/checkouts/k-9/pay', undefined],
  ])('checkoutPaymentActionId %s %s', (method, url, id) => {
    expect(checkoutPaymentActionId(method, url)).toBe(id)
  })
})

describe('cashier-ownership gate', () => {
  it.each([
    ['own session, closing the register', own, '/cashier-sessions/end', 'sent'],
    ['no session, closing the register', {}, '/cashier-sessions/end', 'CASHIER_OWNERSHIP_REQUIRED'],
    ['no session, paying', {}, '/checkouts/k-1/pay', 'CHECKOUT_CASHIER_OWNERSHIP_REQUIRED'],
    [
      'session of another user',
      { id: 'cs-1', startedBy: { userId: 'u-2' } },
      '/cash-flow/cash',
      'CASHIER_OWNERSHIP_REQUIRED',
    ],
    [
      'ended own session',
      { ...own, endedAt: '2024-05-01' },
      '/checkouts',
      'CASHIER_OWNERSHIP_REQUIRED',
    ],
    ['own session, own purchase', own, '/checkouts/k-1/to-cash', 'sent'],
  ])('%s', async (_name, session, url, expected) => {
    const app = station()
    const f = backend(session)
    expect(await outcome(apiClient.post(url, {}))).toBe(expected)
    const sent = f.calls.filter((c) => c.method === 'POST')
    expect(sent).toHaveLength(expected === 'sent' ? 1 : 0)
    expect(app.cashierSession?.id ?? null).toBe((session as { id?: string }).id ?? null)
    expect(inFlightRequests()).toBe(0)
  })

  it('a purchase of another session is refused', async () => {
    station()
    backend(own, { id: 'k-1', cashierSession: { id: 'cs-0' } })
    expect(await outcome(apiClient.post('/checkouts/k-1/pay', {}))).toBe(
      'CHECKOUT_CASHIER_OWNERSHIP_REQUIRED',
    )
  })

  it.each([
    ['kiosk', 's-1'],
    ['kestrow', 'root'],
  ])('mode %s in studio %s skips the check', async (mode, studio) => {
    station(mode, studio)
    const f = backend({})
    expect(await outcome(apiClient.post('/checkouts', {}))).toBe('sent')
    expect(f.calls.map((c) => c.path)).toEqual(['/checkouts'])
  })

  it('a studio switch while the session is read fails with CASHIER_CONTEXT_CHANGED', async () => {
    const app = station()
    stubFetch((call) => {
      if (call.path === '/cashier-sessions') app.setStudio({ id: 's-2' })
      return { body: own }
    })
    const p = apiClient.post('/cashier-sessions/end', {})
    expect(await outcome(p)).toBe('CASHIER_CONTEXT_CHANGED')
  })

  it('refusals carry their English text, and only the check requests are logged', async () => {
    station()
    backend({})
    let failure: unknown
    await apiClient.post('/cashier-sessions/end', {}).catch((e) => (failure = e))
    expect(failure).toBeInstanceOf(ApiFailure)
    expect((failure as ApiFailure).kind).toBe('ownership')
    expect((failure as ApiFailure).message).toBe(
      'Only the user who opened the cash register may perform this operation.',
    )
    expect(XhrLog.map((e) => `${e.request.method} ${new URL(e.request.url).pathname}`)).toEqual([
      'GET /cashier-sessions',
    ])
  })

  it('a failed session read fails the guarded request with that failure', async () => {
    station()
    const f = stubFetch({ status: 503, body: { message: 'down' } })
    const p = apiClient.post('/cash-flow/cash', {})
    await expect(p).rejects.toMatchObject({ kind: 'answer', status: 503 })
    expect(f.calls).toHaveLength(1)
  })
})

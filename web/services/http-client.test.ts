import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import { buildSettings } from '@/lib/settings'
import { apiClient, apiErrorMessage, inFlightRequests, waitForIdleRequests } from './backend-client'
import {
  ApiFailure,
  DEFAULT_TIMEOUT_MS,
  HttpClient,
  encodeQuery,
  isRetryable,
  joinUrl,
  retryDelayMs,
  retryTiming,
} from './http-client'
import { sharedHttpClient } from './shared-http-client'
import { LOCAL_INSTANCE_KEY } from './environment'
import { clearXhrLog, XhrLog } from './xhr-log'
import { header, stubFetch, type StubAnswer } from './testing/fetch-stub'

function station(setup: (app: ReturnType<typeof useAppState>) => void = () => {}) {
  localStorage.clear()
  localStorage.setItem('kestrow_AppState_uuid', 'dev-1')
  setActivePinia(createPinia())
  const app = useAppState()
  app.setCompany({ id: 'c-1' })
  app.setStudio({ id: 's-1' })
  app.setMockJwt('tok-1')
  setup(app)
  return app
}

async function failureOf(p: Promise<unknown>): Promise<ApiFailure> {
  try {
    await p
  } catch (e) {
    if (e instanceof ApiFailure) return e
    throw e
  }
  throw new Error('expected a failure')
}

beforeEach(() => {
  vi.unstubAllGlobals()
  clearXhrLog()
})
afterEach(() => vi.useRealTimers())

describe('encoding', () => {
  it.each([
    [{}, ''],
    [{ a: undefined, b: null }, ''],
    [{ page: 1, query: 'kő fal' }, '?page=1&query=k%C5%91+fal'],
    [{ ids: ['a', 'b'] }, '?ids%5B%5D=a&ids%5B%5D=b'],
    [
      { at: new Date('2024-05-01T10:00:00Z'), on: true },
      '?at=2024-05-01T10%3A00%3A00.000Z&on=true',
    ],
  ])('query %j', (query, text) => {
    expect(encodeQuery(query)).toBe(text)
  })

  it.each([
    ['http://h/', '/x', 'http://h/x'],
    ['http://h', 'x', 'http://h/x'],
    ['http://h//', '//x', 'http://h/x'],
    ['http://h', 'https://other/x', 'https://other/x'],
  ])('join %s + %s', (base, url, joined) => {
    expect(joinUrl(base, url)).toBe(joined)
  })
})

describe('apiClient headers and base URL', () => {
  it('sends the identity headers and the bearer token from the store', async () => {
    station()
    const f = stubFetch()
    await apiClient.get('/studios')
    const call = f.calls[0]!
    expect(call.url).toBe(`${buildSettings.cloudApiUrl}/studios`)
    expect(header(call, 'X-Device-Id')).toBe('dev-1')
    expect(header(call, 'X-Device-Type')).toBe('kestrow')
    expect(header(call, 'X-Company-Id')).toBe('c-1')
    expect(header(call, 'X-Studio-Id')).toBe('s-1')
    expect(header(call, 'Authorization')).toBe('Bearer tok-1')
  })

  it('keeps preset values, fills preset empty ones, leaves unknown ones out', async () => {
    station((app) => {
      app.setCompany(null)
      app.setStudio({})
      app.setMockJwt('')
    })
    const f = stubFetch()
    await apiClient.get('x', { headers: { 'x-company-id': 'skip', 'X-Device-Id': '' } })
    const call = f.calls[0]!
    expect(header(call, 'X-Company-Id')).toBe('skip')
    expect(header(call, 'X-Device-Id')).toBe('dev-1')
    expect(header(call, 'X-Studio-Id')).toBeUndefined()
    expect(header(call, 'Authorization')).toBeUndefined()
  })

  it.each([
    ['production', 'kestrow', {}, () => buildSettings.cloudApiUrl],
    ['st1', 'kestrow', {}, () => buildSettings.cloudApiUrl],
    ['dev', 'kestrow', {}, () => buildSettings.devApiUrl],
    ['local', 'kestrow', {}, () => 'http://127.0.0.1:3000'],
    ['local-data-service', 'kestrow', {}, () => 'http://10.0.0.5:24015'],
    ['local-data-service', 'fitness', {}, () => buildSettings.cloudApiUrl],
    [
      'local',
      'kestrow',
      { 'X-Mainframe-Url': 'http://main.example/api/' },
      () => 'http://main.example/api',
    ],
  ] as Array<[string, string, Record<string, string>, () => string]>)(
    'env %s, mode %s, headers %j',
    async (env, mode, headers, base) => {
      localStorage.setItem(LOCAL_INSTANCE_KEY, 'http://10.0.0.5:24015/')
      station((app) => {
        app.setEnv(env)
        app.setMode(mode as 'kestrow')
        localStorage.setItem(LOCAL_INSTANCE_KEY, 'http://10.0.0.5:24015/')
      })
      const f = stubFetch()
      await apiClient.get('/hc', { headers })
      expect(f.calls[0]!.url).toBe(`${base()}/hc`)
      if ('X-Mainframe-Url' in headers) expect(header(f.calls[0]!, 'X-Mainframe-Url')).toBeDefined()
    },
  )

  it('reads the store afresh for every request', async () => {
    const app = station()
    const f = stubFetch()
    await apiClient.get('/a')
    app.setStudio({ id: 's-2' })
    app.setMockJwt('tok-2')
    await apiClient.get('/a')
    expect(header(f.calls[1]!, 'X-Studio-Id')).toBe('s-2')
    expect(header(f.calls[1]!, 'Authorization')).toBe('Bearer tok-2')
  })

  it('sends structured bodies as JSON and forms as they are', async () => {
    station()
    const f = stubFetch()
    await apiClient.post('/a', { n: 1 })
    await apiClient.post('/a', new URLSearchParams({ k: 'v' }))
    expect(header(f.calls[0]!, 'Content-Type')).toBe('application/json')
    expect(f.calls[0]!.body).toEqual({ n: 1 })
    expect(f.calls[1]!.rawBody).toBeInstanceOf(URLSearchParams)
    expect(header(f.calls[1]!, 'Content-Type')).toBeUndefined()
  })
})

describe('failures', () => {
  it('maps an answer outside 200-299 to an answer failure with the error body', async () => {
    station()
    stubFetch({
      status: 422,
      body: { message: ['name is required', 'price is required'], code: 'X' },
    })
    const failure = await failureOf(apiClient.post('/products', {}))
    expect(failure.kind).toBe('answer')
    expect(failure.status).toBe(422)
    expect(failure.message).toBe('Request failed with status code 422')
    expect(failure.request?.url).toBe('/products')
    expect(JSON.stringify(failure)).not.toContain('tok-1')
    expect(apiErrorMessage(failure)).toBe('name is required, price is required')
    expect(apiErrorMessage(failure, ' and ')).toBe('name is required and price is required')
  })

  it('maps a failed connection to a transport failure', async () => {
    station()
    stubFetch({ networkError: 'Failed to fetch' })
    const failure = await failureOf(apiClient.get('/a'))
    expect([failure.kind, failure.code, failure.answer]).toEqual([
      'transport',
      'ERR_NETWORK',
      undefined,
    ])
  })

  it('limits every request in time, by default too', async () => {
    station()
    vi.useFakeTimers()
    const f = stubFetch({ hang: true })
    const own = failureOf(apiClient.get('/slow', { timeoutMs: 50 }))
    const byDefault = failureOf(apiClient.get('/slow'))
    await vi.advanceTimersByTimeAsync(50)
    expect((await own).code).toBe('ETIMEDOUT')
    await vi.advanceTimersByTimeAsync(DEFAULT_TIMEOUT_MS)
    expect((await byDefault).code).toBe('ETIMEDOUT')
    expect(f.calls).toHaveLength(2)
    expect(inFlightRequests()).toBe(0)
  })

  it('apiClient repeats nothing, not even a GET without answer', async () => {
    station()
    const f = stubFetch({ networkError: 'down' })
    await failureOf(apiClient.get('/a'))
    f.respond({ status: 503 })
    await failureOf(apiClient.get('/a'))
    expect(f.calls).toHaveLength(2)
  })
})

describe('retry policy of the shared client', () => {
  const netDown: StubAnswer = { networkError: 'socket hang up', code: 'ECONNRESET' }
  const dnsFailure: StubAnswer = { networkError: 'getaddrinfo ENOTFOUND', code: 'ENOTFOUND' }

  it.each([
    ['POST', netDown, 4],
    ['POST', dnsFailure, 1],
    ['POST', { status: 503 }, 1],
    ['GET', { status: 503 }, 4],
    ['GET', { status: 429 }, 4],
    ['PUT', { status: 500 }, 4],
    ['DELETE', dnsFailure, 4],
    ['GET', { status: 404 }, 1],
    ['PATCH', { status: 502 }, 1],
  ] as const)('%s failing with %j makes %i attempts', async (method, answer, attempts) => {
    const f = stubFetch(answer)
    await failureOf(sharedHttpClient.request({ method, url: 'http://h/x', headers: {}, body: {} }))
    expect(f.calls).toHaveLength(attempts)
  })

  it('stops at the first success and sends the prepared body again as it is', async () => {
    const f = stubFetch((_c, i) =>
      i < 2 ? { networkError: 'reset' } : { body: { access_token: 'a' } },
    )
    const form = new URLSearchParams({ grant_type: 'password', password: 'p' })
    const answer = await sharedHttpClient.post('http://h/token', form)
    expect(answer.body).toEqual({ access_token: 'a' })
    expect(f.calls.map((c) => c.rawBody)).toEqual([form, form, form])
    expect(XhrLog).toHaveLength(1)
    expect(XhrLog[0]!.state).toBe('success')
  })

  it('a per-request retry count overrides the policy', async () => {
    const f = stubFetch({ networkError: 'down' })
    await failureOf(sharedHttpClient.get('http://h/hc', { retry: 0 }))
    expect(f.calls).toHaveLength(1)
  })

  it('does not repeat a time-out or a cancellation', () => {
    const timeout = new ApiFailure('transport', 't', undefined, 'ETIMEDOUT')
    const cancel = new ApiFailure('transport', 'c', undefined, 'ERR_CANCELED')
    expect(isRetryable('GET', timeout)).toBe(false)
    expect(isRetryable('POST', cancel)).toBe(false)
  })

  it.each([
    ['2', 2000],
    ['0', 0],
    ['soon', 0],
    ['Wed, 01 May 2024 10:00:05 GMT', 5000],
    ['Wed, 01 May 2024 09:00:00 GMT', 0],
  ])('Retry-After %s waits %i ms', (value, ms) => {
    const failure = new ApiFailure('answer', 'x', {
      status: 503,
      statusText: '',
      headers: { 'retry-after': value },
      body: null,
    })
    expect(retryDelayMs(failure, Date.parse('2024-05-01T10:00:00Z'))).toBe(ms)
  })

  it('waits as Retry-After says, within one overall time limit', async () => {
    let now = 0
    const slept: number[] = []
    vi.spyOn(retryTiming, 'now').mockImplementation(() => now)
    vi.spyOn(retryTiming, 'sleep').mockImplementation(async (ms) => {
      slept.push(ms)
      now += ms
    })
    const f = stubFetch({ status: 503, headers: { 'Retry-After': '3' } })
    await failureOf(sharedHttpClient.get('http://h/x', { timeoutMs: 10_000 }))
    // 3 s, 3 s, then 3 s more would leave 1 s: still a try; a fourth wait is not allowed.
    expect(slept).toEqual([3000, 3000, 3000])
    expect(f.calls).toHaveLength(4)

    now = 0
    slept.length = 0
    await failureOf(sharedHttpClient.get('http://h/x', { timeoutMs: 5000 }))
    expect(slept).toEqual([3000])
    expect(f.calls).toHaveLength(6)
  })

  it('a derived client has neither the retry policy nor the log', async () => {
    const client: HttpClient = sharedHttpClient.derive()
    const f = stubFetch({ networkError: 'down' })
    await failureOf(client.get('http://h/x'))
    expect(f.calls).toHaveLength(1)
    expect(XhrLog).toHaveLength(0)
  })
})

describe('in-flight tracking', () => {
  it('waitForIdleRequests ends only after every request ended, failed or not', async () => {
    station()
    const done: Array<(r: Response) => void> = []
    vi.stubGlobal(
      'fetch',
      vi.fn(() => new Promise<Response>((resolve) => done.push(resolve))),
    )
    await expect(waitForIdleRequests()).resolves.toBeUndefined()
    const a = apiClient.get('/a')
    const b = apiClient.get('/b').catch(() => undefined)
    let idle = false
    void waitForIdleRequests().then(() => (idle = true))
    expect(inFlightRequests()).toBe(2)
    done[0]!(new Response('{}'))
    await a
    expect(idle).toBe(false)
    done[1]!(new Response('{}', { status: 500 }))
    await b
    await Promise.resolve()
    expect(idle).toBe(true)
    expect(inFlightRequests()).toBe(0)
  })
})

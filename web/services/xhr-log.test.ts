import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import { apiClient } from './backend-client'
import { HttpClient } from './http-client'
import { sharedHttpClient } from './shared-http-client'
import { attachXhrLogger, clearXhrLog, sanitizeValue, XhrLog } from './xhr-log'
import { stubFetch } from './testing/fetch-stub'

beforeEach(() => {
  vi.unstubAllGlobals()
  clearXhrLog()
  localStorage.clear()
  setActivePinia(createPinia())
  useAppState().setMockJwt('secret-token')
})

describe('sanitizeValue', () => {
  const shared = { a: 1 }
  const loop: Record<string, unknown> = { name: 'x' }
  loop.self = loop
  const form = new FormData()
  form.append('file', new File(['abc'], 'a.pdf', { type: 'application/pdf' }))
  form.append('password', 'p')
  form.append('note', 'n')

  it.each([
    ['nothing', undefined, null],
    ['a number', 5, 5],
    ['a JSON text', '{"token":"t","x":1}', { token: '[REDACTED]', x: 1 }],
    ['a plain text', 'hello', 'hello'],
    [
      'nested secrets',
      { a: { Password: 'p', b: [{ refresh_token: 'r' }] } },
      { a: { Password: '[REDACTED]', b: [{ refresh_token: '[REDACTED]' }] } },
    ],
    ['an empty password', { password: '' }, { password: '' }],
    [
      'the kiosk login PIN',
      { email: 'a@b.hu', pinCode: '1234' },
      { email: 'a@b.hu', pinCode: '[REDACTED]' },
    ],
    [
      'a Telegram bot token',
      { botToken: '123456:ABC-def', chatId: '-100' },
      { botToken: '[REDACTED]', chatId: '-100' },
    ],
    [
      'a subcompany’s invoicing key and card-payment secret',
      {
        billingoApiKey: 'bk',
        billingoDefaultBlockId: '7',
        vivaClientSecret: 'vs',
        vivaClientId: 'c',
      },
      {
        billingoApiKey: '[REDACTED]',
        billingoDefaultBlockId: '7',
        vivaClientSecret: '[REDACTED]',
        vivaClientId: 'c',
      },
    ],
    ['the same object twice', { x: shared, y: shared }, { x: { a: 1 }, y: '[Circular]' }],
    ['a loop', loop, { name: 'x', self: '[Circular]' }],
    [
      'a form',
      form,
      { file: '[File: a.pdf, application/pdf, 3 bytes]', password: '[REDACTED]', note: 'n' },
    ],
    ['a URL-encoded form', new URLSearchParams({ password: 'p' }), {}],
    ['a blob', new Blob(['12345']), '[Blob: unknown, 5 bytes]'],
    ['a buffer', new ArrayBuffer(4), '[ArrayBuffer: 4 bytes]'],
    ['a view', new Uint8Array(3), '[Uint8Array: 3 bytes]'],
    ['a value JSON cannot copy', { n: BigInt(1) }, '[object Object]'],
  ])('%s', (_name, value, shown) => {
    expect(sanitizeValue(value)).toEqual(shown)
  })
})

describe('request log', () => {
  it('logs the token request with its form as {} and the tokens of the answer redacted', async () => {
    stubFetch({ body: { access_token: 'a', refresh_token: 'r', expires_in: 300 } })
    const form = new URLSearchParams({ client_secret: 's', password: 'p' })
    await sharedHttpClient.post('http://id.example/realms/kelbrandt/token', form, {
      headers: { Authorization: 'Basic x' },
    })
    const entry = XhrLog[0]!
    expect(entry.state).toBe('success')
    expect(entry.request).toMatchObject({
      url: 'http://id.example/realms/kelbrandt/token',
      method: 'POST',
      headers: { Authorization: '[REDACTED]' },
      query: {},
      body: {},
    })
    expect(entry.response).toMatchObject({
      status: 200,
      body: { access_token: '[REDACTED]', refresh_token: '[REDACTED]', expires_in: 300 },
    })
    expect(entry.durationMs).toBeGreaterThanOrEqual(0)
    expect(new Date(entry.startedAt).toISOString()).toBe(entry.startedAt)
  })

  it('shows the bearer token of apiClient requests as [REDACTED], and errors with their message', async () => {
    stubFetch({ status: 404, body: { message: 'nincs' } })
    await apiClient.get('/users/1', { query: { token: 'q', page: 1 } }).catch(() => undefined)
    const entry = XhrLog[0]!
    expect(entry.state).toBe('error')
    expect((entry.request.headers as Record<string, string>).Authorization).toBe('[REDACTED]')
    expect(entry.request.query).toEqual({ token: '[REDACTED]', page: 1 })
    expect(entry.response).toMatchObject({
      status: 404,
      body: { message: 'nincs' },
      statusText: 'Request failed with status code 404',
    })
    expect(JSON.stringify(XhrLog)).not.toContain('secret-token')
  })

  it('a customer record answered with its PIN shows none of it', async () => {
    stubFetch({ body: { id: 'u-1', firstName: 'Anna', pinCode: '1234', pin: '55', pincode: '9' } })
    await apiClient.get('/users/u-1')
    expect(XhrLog[0]!.response!.body).toEqual({
      id: 'u-1',
      firstName: 'Anna',
      pinCode: '[REDACTED]',
      pin: '[REDACTED]',
      pincode: '[REDACTED]',
    })
  })

  it('a failure without an answer has no status', async () => {
    stubFetch({ networkError: 'Failed to fetch' })
    await apiClient.get('/x').catch(() => undefined)
    expect(XhrLog[0]!.response).toEqual({ statusText: 'Failed to fetch', headers: {}, body: null })
  })

  it('keeps the 50 newest; a dropped entry stays dropped when its request ends', async () => {
    const done: Array<(r: Response) => void> = []
    vi.stubGlobal(
      'fetch',
      vi.fn(() => new Promise<Response>((resolve) => done.push(resolve))),
    )
    const first = sharedHttpClient.get('http://h/first')
    const rest = Array.from({ length: 50 }, (_, i) => sharedHttpClient.get(`http://h/${i}`))
    expect(XhrLog).toHaveLength(50)
    expect(XhrLog.some((e) => e.request.url.endsWith('/first'))).toBe(false)
    expect(XhrLog[0]!.request.url).toBe('http://h/49')
    const before = JSON.stringify(XhrLog)
    done[0]!(new Response('{}'))
    await first
    expect(JSON.stringify(XhrLog)).toBe(before)
    for (const d of done.slice(1)) d(new Response('{}'))
    await Promise.all(rest)
    expect(XhrLog.every((e) => e.state === 'success')).toBe(true)
  })

  it('attaches once per client', async () => {
    const client = new HttpClient()
    attachXhrLogger(client)
    attachXhrLogger(client)
    stubFetch()
    await client.get('http://h/x')
    expect(XhrLog).toHaveLength(1)
  })
})

// The one client of the platform back end. Every request reads the application
// store afresh when it is prepared, so a change of studio, company, mode,
// environment or token applies to the next request.
import { useAppState } from '@/core/stores/app-state'
import { buildSettings } from '@/lib/settings'
import type { ApiErrorBody } from './models'
import { Environment } from './environment'

export type HttpMethod = 'GET' | 'HEAD' | 'OPTIONS' | 'DELETE' | 'POST' | 'PUT' | 'PATCH'
export type QueryValue = string | number | boolean | Date | null | undefined
export type Query = Record<string, QueryValue | QueryValue[]>

export interface RequestOptions {
  query?: Query
  headers?: Record<string, string>
  /** Time limit in milliseconds; none unless the caller sets one. */
  timeoutMs?: number
  responseType?: 'json' | 'bytes'
}

export interface ApiAnswer<T = unknown> {
  status: number
  statusText: string
  headers: Record<string, string>
  body: T
}

export type ApiFailureKind = 'answer' | 'transport'

/** A failed request: an answer outside 200-299, or no answer at all. */
export class ApiFailure extends Error {
  readonly kind: ApiFailureKind
  readonly answer: ApiAnswer<ApiErrorBody | unknown> | undefined
  readonly code: string | undefined
  constructor(
    kind: ApiFailureKind,
    message: string,
    answer?: ApiAnswer<ApiErrorBody | unknown>,
    code?: string,
  ) {
    super(message)
    this.name = 'ApiFailure'
    this.kind = kind
    this.answer = answer
    this.code = code
  }
  get status(): number | undefined {
    return this.answer?.status
  }
}

/** Query parameters: unset values left out, lists as repeated `name[]`, dates as ISO UTC. */
export function encodeQuery(query: Query | undefined): string {
  if (!query) return ''
  const params = new URLSearchParams()
  const text = (v: QueryValue): string | undefined => {
    if (v === null || v === undefined) return undefined
    if (v instanceof Date) return v.toISOString()
    return String(v)
  }
  for (const [name, value] of Object.entries(query)) {
    if (Array.isArray(value)) {
      for (const item of value) {
        const t = text(item)
        if (t !== undefined) params.append(`${name}[]`, t)
      }
    } else {
      const t = text(value)
      if (t !== undefined) params.append(name, t)
    }
  }
  const s = params.toString()
  return s === '' ? '' : `?${s}`
}

/** Joins a relative path to the base URL with exactly one "/"; absolute URLs pass unchanged. */
export function joinUrl(base: string, url: string): string {
  if (/^[a-z][a-z0-9+.-]*:\/\//i.test(url)) return url
  return `${base.replace(/\/+$/, '')}/${url.replace(/^\/+/, '')}`
}

let inFlight = 0
let idleWaiters: Array<() => void> = []

/** Completes once no request of this client is in flight. */
export function waitForIdleRequests(): Promise<void> {
  if (inFlight === 0) return Promise.resolve()
  return new Promise((resolve) => idleWaiters.push(resolve))
}

function release() {
  inFlight = Math.max(0, inFlight - 1)
  if (inFlight === 0) {
    const waiters = idleWaiters
    idleWaiters = []
    for (const w of waiters) w()
  }
}

function headerSet(headers: Record<string, string>, name: string): boolean {
  const found = Object.keys(headers).find((k) => k.toLowerCase() === name.toLowerCase())
  return found !== undefined && headers[found] !== ''
}

function prepareHeaders(extra: Record<string, string> | undefined): Record<string, string> {
  const app = useAppState()
  const headers: Record<string, string> = { ...(extra ?? {}) }
  const identity: Array<[string, unknown]> = [
    ['X-Device-Id', app.uuid],
    ['X-Device-Type', app.mode],
    ['X-Company-Id', app.company?.id],
    ['X-Studio-Id', app.studio.id],
  ]
  for (const [name, value] of identity) {
    if (headerSet(headers, name)) continue
    for (const k of Object.keys(headers))
      if (k.toLowerCase() === name.toLowerCase()) delete headers[k]
    if (value !== undefined && value !== null && String(value) !== '') headers[name] = String(value)
  }
  if (app.mockJwt && !headerSet(headers, 'Authorization')) {
    headers.Authorization = `Bearer ${app.mockJwt}`
  }
  return headers
}

function baseUrlFor(headers: Record<string, string>): string {
  const app = useAppState()
  const mainframe = Object.entries(headers).find(([k]) => k.toLowerCase() === 'x-mainframe-url')
  if (mainframe && mainframe[1] !== '') return mainframe[1]
  if (app.mode === 'fitness' && app.env === 'local-data-service') return buildSettings.cloudApiUrl
  return Environment.getBaseUrl(app.env)
}

async function readBody(response: Response, type: 'json' | 'bytes'): Promise<unknown> {
  if (type === 'bytes') return new Uint8Array(await response.arrayBuffer())
  const text = await response.text()
  if (text === '') return null
  try {
    return JSON.parse(text) as unknown
  } catch {
    return text
  }
}

async function request<T>(
  method: HttpMethod,
  url: string,
  body: unknown,
  options: RequestOptions = {},
): Promise<ApiAnswer<T>> {
  inFlight += 1
  const controller = new AbortController()
  let timedOut = false
  const timer =
    options.timeoutMs !== undefined
      ? setTimeout(() => {
          timedOut = true
          controller.abort()
        }, options.timeoutMs)
      : undefined
  try {
    const headers = prepareHeaders(options.headers)
    const target = joinUrl(baseUrlFor(headers), url) + encodeQuery(options.query)
    let payload: BodyInit | undefined
    if (body instanceof FormData || body instanceof URLSearchParams || body instanceof Blob) {
      payload = body
    } else if (body !== undefined) {
      payload = JSON.stringify(body)
      if (!headerSet(headers, 'Content-Type')) headers['Content-Type'] = 'application/json'
    }
    let response: Response
    try {
      response = await fetch(target, { method, headers, body: payload, signal: controller.signal })
    } catch (reason) {
      if (timedOut) throw new ApiFailure('transport', 'Request timed out', undefined, 'ETIMEDOUT')
      const text = reason instanceof Error ? reason.message : String(reason)
      throw new ApiFailure('transport', text || 'Network Error', undefined, 'ERR_NETWORK')
    }
    const answer: ApiAnswer<T> = {
      status: response.status,
      statusText: response.statusText,
      headers: Object.fromEntries(response.headers.entries()),
      body: (await readBody(response, options.responseType ?? 'json')) as T,
    }
    if (response.status < 200 || response.status > 299) {
      throw new ApiFailure(
        'answer',
        `Request failed with status code ${response.status}`,
        answer as ApiAnswer<unknown>,
        'ERR_BAD_RESPONSE',
      )
    }
    return answer
  } finally {
    if (timer !== undefined) clearTimeout(timer)
    release()
  }
}

export const apiClient = {
  get: <T = unknown>(url: string, options?: RequestOptions) =>
    request<T>('GET', url, undefined, options),
  head: <T = unknown>(url: string, options?: RequestOptions) =>
    request<T>('HEAD', url, undefined, options),
  options: <T = unknown>(url: string, options?: RequestOptions) =>
    request<T>('OPTIONS', url, undefined, options),
  delete: <T = unknown>(url: string, options?: RequestOptions) =>
    request<T>('DELETE', url, undefined, options),
  post: <T = unknown>(url: string, body?: unknown, options?: RequestOptions) =>
    request<T>('POST', url, body, options),
  put: <T = unknown>(url: string, body?: unknown, options?: RequestOptions) =>
    request<T>('PUT', url, body, options),
  patch: <T = unknown>(url: string, body?: unknown, options?: RequestOptions) =>
    request<T>('PATCH', url, body, options),
}

/** The text a screen shows for a failed request: the body's `message` (a list joined by ", "). */
export function apiErrorMessage(failure: unknown): string {
  if (failure instanceof ApiFailure) {
    const body = failure.answer?.body
    if (body && typeof body === 'object' && !Array.isArray(body)) {
      const message = (body as ApiErrorBody).message
      if (Array.isArray(message)) return message.join(', ')
      if (typeof message === 'string' && message !== '') return message
    }
    return failure.message
  }
  return failure instanceof Error ? failure.message : String(failure)
}

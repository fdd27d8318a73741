// HTTP transport shared by the back-end clients: request records, the three
// failure kinds, body and query encoding, per-request time limits, and the
// retry policy of the plain shared client (used by the login's token request
// and the local data service's health check).
import type { ApiErrorBody } from './models'

export type HttpMethod = 'GET' | 'HEAD' | 'OPTIONS' | 'DELETE' | 'POST' | 'PUT' | 'PATCH'
export type QueryValue = string | number | boolean | Date | null | undefined
export type Query = Record<string, QueryValue | QueryValue[]>
export type ResponseType = 'json' | 'bytes'

/**
 * Every request is limited in time so that a back end that never answers cannot
 * stall a screen; a caller may give a longer (or shorter) limit of its own.
 */
export const DEFAULT_TIMEOUT_MS = 30_000
export const DEFAULT_RETRIES = 3

export interface RequestOptions {
  query?: Query
  headers?: Record<string, string>
  /** Time limit in milliseconds, over all attempts. */
  timeoutMs?: number
  responseType?: ResponseType
  /** Shared client only: overrides the number of repeats of the retry policy. */
  retry?: number
  signal?: AbortSignal
}

export interface RequestRecord {
  method?: string
  url?: string
  baseUrl?: string
  headers: Record<string, string>
  query?: Query
  body?: unknown
  timeoutMs?: number
  responseType?: ResponseType
  retry?: number
  signal?: AbortSignal
  __orvantaRequestTracked?: boolean
  __orvantaXhrLogId?: string
  __orvantaXhrLogStartedAt?: number
}

export interface HttpAnswer<T = unknown> {
  status: number
  statusText: string
  headers: Record<string, string>
  body: T
}
/** The name the rest of the web interface already uses. */
export type ApiAnswer<T = unknown> = HttpAnswer<T>

export type ApiFailureKind = 'answer' | 'transport' | 'ownership'

/** Short codes of failures without an answer. */
export const TransportCode = {
  timeout: 'ETIMEDOUT',
  canceled: 'ERR_CANCELED',
  network: 'ERR_NETWORK',
  badResponse: 'ERR_BAD_RESPONSE',
} as const

/** A failed request: an answer outside 200-299, no answer at all, or a refused cashier operation. */
export class ApiFailure extends Error {
  readonly kind: ApiFailureKind
  readonly answer: HttpAnswer<ApiErrorBody | unknown> | undefined
  readonly code: string | undefined
  /** For transport failures: the lower-level cause's code (ENOTFOUND, ECONNRESET, ...). */
  readonly causeCode: string | undefined
  /** The request as it was prepared; kept out of enumeration so a logged failure shows no token. */
  declare request: RequestRecord | undefined
  constructor(
    kind: ApiFailureKind,
    message: string,
    answer?: HttpAnswer<ApiErrorBody | unknown>,
    code?: string,
    request?: RequestRecord,
    causeCode?: string,
  ) {
    super(message)
    this.name = 'ApiFailure'
    this.kind = kind
    this.answer = answer
    this.code = code
    Object.defineProperty(this, 'request', {
      value: request,
      writable: true,
      enumerable: false,
      configurable: true,
    })
    this.causeCode = causeCode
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

const ABSOLUTE_URL = /^[a-z][a-z0-9+.-]*:/i

/** Joins a relative path to the base URL with exactly one "/"; absolute URLs pass unchanged. */
export function joinUrl(base: string | undefined, url: string): string {
  if (ABSOLUTE_URL.test(url)) return url
  if (base === undefined || base === '') return url
  return `${base.replace(/\/+$/, '')}/${url.replace(/^\/+/, '')}`
}

function findHeader(headers: Record<string, string>, name: string): string | undefined {
  const lower = name.toLowerCase()
  for (const [k, v] of Object.entries(headers)) if (k.toLowerCase() === lower) return v
  return undefined
}

/** True when the header is present with a non-empty value (names compared without case). */
export function hasHeader(headers: Record<string, string>, name: string): boolean {
  const v = findHeader(headers, name)
  return v !== undefined && v !== ''
}

export function headerValue(headers: Record<string, string>, name: string): string | undefined {
  return findHeader(headers, name)
}

/** Sets a header, replacing any spelling of the same name. */
export function setHeader(headers: Record<string, string>, name: string, value: string): void {
  for (const k of Object.keys(headers))
    if (k.toLowerCase() === name.toLowerCase()) delete headers[k]
  headers[name] = value
}

function encodeBody(record: RequestRecord): BodyInit | undefined {
  const body = record.body
  if (body === undefined) return undefined
  if (
    (typeof FormData !== 'undefined' && body instanceof FormData) ||
    (typeof URLSearchParams !== 'undefined' && body instanceof URLSearchParams) ||
    (typeof Blob !== 'undefined' && body instanceof Blob) ||
    body instanceof ArrayBuffer ||
    ArrayBuffer.isView(body) ||
    typeof body === 'string'
  ) {
    return body as BodyInit
  }
  if (!hasHeader(record.headers, 'Content-Type')) {
    setHeader(record.headers, 'Content-Type', 'application/json')
  }
  return JSON.stringify(body)
}

async function readBody(response: Response, type: ResponseType): Promise<unknown> {
  if (type === 'bytes') return new Uint8Array(await response.arrayBuffer())
  const text = await response.text()
  if (text === '') return null
  try {
    return JSON.parse(text) as unknown
  } catch {
    return text
  }
}

function causeCodeOf(reason: unknown): string | undefined {
  let current: unknown = reason
  for (let depth = 0; depth < 4 && current && typeof current === 'object'; depth += 1) {
    const code = (current as { code?: unknown }).code
    if (typeof code === 'string' && code !== '') return code
    current = (current as { cause?: unknown }).cause
  }
  return undefined
}

/** One attempt: sends the prepared request and maps the outcome. */
async function sendOnce(
  record: RequestRecord,
  payload: BodyInit | undefined,
  limitMs: number,
): Promise<HttpAnswer> {
  const controller = new AbortController()
  let timedOut = false
  const timer = setTimeout(() => {
    timedOut = true
    controller.abort()
  }, limitMs)
  const outer = record.signal
  const onOuterAbort = () => controller.abort()
  if (outer) {
    if (outer.aborted) controller.abort()
    else outer.addEventListener('abort', onOuterAbort, { once: true })
  }
  const target = joinUrl(record.baseUrl, record.url ?? '') + encodeQuery(record.query)
  const method = (record.method ?? 'GET').toUpperCase()
  try {
    let response: Response
    try {
      response = await globalThis.fetch(target, {
        method,
        headers: record.headers,
        body: method === 'GET' || method === 'HEAD' ? undefined : payload,
        signal: controller.signal,
      })
    } catch (reason) {
      if (timedOut) {
        throw new ApiFailure(
          'transport',
          `timeout of ${limitMs}ms exceeded`,
          undefined,
          TransportCode.timeout,
          record,
        )
      }
      if (controller.signal.aborted) {
        throw new ApiFailure('transport', 'canceled', undefined, TransportCode.canceled, record)
      }
      const text = reason instanceof Error ? reason.message : String(reason)
      throw new ApiFailure(
        'transport',
        text || 'Network Error',
        undefined,
        TransportCode.network,
        record,
        causeCodeOf(reason),
      )
    }
    let body: unknown
    try {
      body = await readBody(response, record.responseType ?? 'json')
    } catch (reason) {
      const code = timedOut ? TransportCode.timeout : TransportCode.network
      const text = timedOut
        ? `timeout of ${limitMs}ms exceeded`
        : reason instanceof Error
          ? reason.message
          : String(reason)
      throw new ApiFailure('transport', text, undefined, code, record)
    }
    const answer: HttpAnswer = {
      status: response.status,
      statusText: response.statusText,
      headers: Object.fromEntries(response.headers.entries()),
      body,
    }
    if (response.status < 200 || response.status > 299) {
      throw new ApiFailure(
        'answer',
        `Request failed with status code ${response.status}`,
        answer,
        TransportCode.badResponse,
        record,
      )
    }
    return answer
  } finally {
    clearTimeout(timer)
    outer?.removeEventListener('abort', onOuterAbort)
  }
}

/** Failures without an answer that repeating cannot mend. */
const HOPELESS_CAUSE = /^(ENOTFOUND|EAI_AGAIN|ENETUNREACH|EHOSTUNREACH)$|CERT|SSL|TLS/

const IDEMPOTENT = new Set(['GET', 'HEAD', 'OPTIONS', 'PUT', 'DELETE'])

/** Whether the retry policy repeats a failed attempt. */
export function isRetryable(method: string, failure: unknown): boolean {
  if (!(failure instanceof ApiFailure) || failure.kind === 'ownership') return false
  if (failure.code === TransportCode.timeout || failure.code === TransportCode.canceled)
    return false
  const noAnswer = failure.answer === undefined
  if (noAnswer && !HOPELESS_CAUSE.test(failure.causeCode ?? '')) return true
  if (!IDEMPOTENT.has(method.toUpperCase())) return false
  if (noAnswer) return true
  const status = failure.answer!.status
  return status === 429 || (status >= 500 && status <= 599)
}

/** Delay before a repeat, from the answer's Retry-After (seconds or an HTTP date); 0 without one. */
export function retryDelayMs(failure: unknown, now: number): number {
  if (!(failure instanceof ApiFailure) || !failure.answer) return 0
  const header = headerValue(failure.answer.headers, 'Retry-After')
  if (header === undefined || header.trim() === '') return 0
  const text = header.trim()
  if (/^\d+(\.\d+)?$/.test(text)) return Math.max(0, Number(text) * 1000)
  const at = Date.parse(text)
  if (Number.isNaN(at)) return 0
  return Math.max(0, at - now)
}

export interface RetryPolicy {
  retries: number
}

export type PrepareStep = (request: RequestRecord) => void | Promise<void>
export type AnswerStep = (request: RequestRecord, answer: HttpAnswer) => void
export type FailureStep = (request: RequestRecord, failure: unknown) => void

/** Clock and sleep of the retry policy, replaceable in tests. */
export const retryTiming = {
  now: (): number => Date.now(),
  sleep: (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms)),
}

export class HttpClient {
  readonly baseUrl: string | undefined
  readonly retryPolicy: RetryPolicy | undefined
  __orvantaXhrLoggerAttached?: boolean
  private readonly prepareSteps: PrepareStep[] = []
  private readonly answerSteps: AnswerStep[] = []
  private readonly failureSteps: FailureStep[] = []

  constructor(options: { baseUrl?: string; retry?: RetryPolicy } = {}) {
    this.baseUrl = options.baseUrl
    this.retryPolicy = options.retry
  }

  addPrepareStep(step: PrepareStep): void {
    this.prepareSteps.push(step)
  }
  addAnswerStep(step: AnswerStep): void {
    this.answerSteps.push(step)
  }
  addFailureStep(step: FailureStep): void {
    this.failureSteps.push(step)
  }

  /** A client of the same transport without this one's retry policy, log or steps. */
  derive(options: { baseUrl?: string } = {}): HttpClient {
    return new HttpClient({ baseUrl: options.baseUrl })
  }

  async request<T = unknown>(record: RequestRecord): Promise<HttpAnswer<T>> {
    if (record.baseUrl === undefined && this.baseUrl !== undefined) record.baseUrl = this.baseUrl
    try {
      // Steps that finish at once run at once, so the request leaves in the caller's own turn.
      for (const step of this.prepareSteps) {
        const pending = step(record)
        if (pending !== undefined) await pending
      }
    } catch (failure) {
      this.fail(record, failure)
      throw failure
    }
    let answer: HttpAnswer
    try {
      answer = await this.send(record)
    } catch (failure) {
      this.fail(record, failure)
      throw failure
    }
    for (const step of this.answerSteps) step(record, answer)
    return answer as HttpAnswer<T>
  }

  private fail(record: RequestRecord, failure: unknown) {
    if (failure instanceof ApiFailure && failure.request === undefined) failure.request = record
    for (const step of this.failureSteps) {
      try {
        step(record, failure)
      } catch {
        // a bookkeeping step must never hide the request's own failure
      }
    }
  }

  private async send(record: RequestRecord): Promise<HttpAnswer> {
    // Prepared once, so a repeat sends the same bytes without preparing them again.
    const payload = encodeBody(record)
    const limit = record.timeoutMs ?? DEFAULT_TIMEOUT_MS
    const started = retryTiming.now()
    const repeats = this.retryPolicy ? (record.retry ?? this.retryPolicy.retries) : 0
    const method = record.method ?? 'GET'
    let attempt = 0
    let remaining = limit
    for (;;) {
      try {
        return await sendOnce(record, payload, remaining)
      } catch (failure) {
        if (attempt >= repeats || !isRetryable(method, failure)) throw failure
        const delay = retryDelayMs(failure, retryTiming.now())
        remaining = limit - (retryTiming.now() - started) - delay
        if (remaining <= 0) throw failure
        attempt += 1
        if (delay > 0) await retryTiming.sleep(delay)
      }
    }
  }

  get<T = unknown>(url: string, options?: RequestOptions) {
    return this.request<T>(recordOf('GET', url, undefined, options))
  }
  head<T = unknown>(url: string, options?: RequestOptions) {
    return this.request<T>(recordOf('HEAD', url, undefined, options))
  }
  options<T = unknown>(url: string, options?: RequestOptions) {
    return this.request<T>(recordOf('OPTIONS', url, undefined, options))
  }
  delete<T = unknown>(url: string, options?: RequestOptions) {
    return this.request<T>(recordOf('DELETE', url, undefined, options))
  }
  post<T = unknown>(url: string, body?: unknown, options?: RequestOptions) {
    return this.request<T>(recordOf('POST', url, body, options))
  }
  put<T = unknown>(url: string, body?: unknown, options?: RequestOptions) {
    return this.request<T>(recordOf('PUT', url, body, options))
  }
  patch<T = unknown>(url: string, body?: unknown, options?: RequestOptions) {
    return this.request<T>(recordOf('PATCH', url, body, options))
  }
}

function recordOf(
  method: HttpMethod,
  url: string,
  body: unknown,
  options: RequestOptions = {},
): RequestRecord {
  const record: RequestRecord = { method, url, headers: { ...(options.headers ?? {}) } }
  if (body !== undefined) record.body = body
  if (options.query !== undefined) record.query = options.query
  if (options.timeoutMs !== undefined) record.timeoutMs = options.timeoutMs
  if (options.responseType !== undefined) record.responseType = options.responseType
  if (options.retry !== undefined) record.retry = options.retry
  if (options.signal !== undefined) record.signal = options.signal
  return record
}

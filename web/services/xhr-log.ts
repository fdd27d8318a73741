// The in-memory request log shown by the request-log panel: the last 50
// requests of every client it is attached to, newest first. Values that carry
// secrets (tokens, passwords, cookies, the identity client secret) never reach
// it: they are replaced before the entry is stored.
import { reactive } from 'vue'
import type { HttpClient, HttpAnswer, RequestRecord } from './http-client'

export const XHR_LOG_LIMIT = 50
export const REDACTED = '[REDACTED]'
export const REDACTION_KEYS: ReadonlySet<string> = new Set([
  'authorization',
  'cookie',
  'set-cookie',
  'password',
  'token',
  'access_token',
  'refresh_token',
  'client_secret',
  // A customer PIN: the kiosk's login sends it, customer records answer it under any of these.
  'pincode',
  'pin',
  // A studio's Telegram bot token, sent and answered by its settings.
  'bottoken',
  // A subcompany's invoicing key and card-payment secret.
  'billingoapikey',
  'vivaclientsecret',
  // The company's mail-server password, sent and answered by its settings.
  'smtppassword',
])

export type XhrLogState = 'pending' | 'success' | 'error'

export interface XhrLogEntry {
  id: string
  startedAt: string
  state: XhrLogState
  request: {
    url: string
    method: string
    headers: unknown
    query: unknown
    body: unknown
  }
  durationMs?: number
  response?: {
    status?: number
    statusText: string
    headers: unknown
    body: unknown
  }
}

/** Newest first; observable so the panel follows it live. */
export const XhrLog = reactive<XhrLogEntry[]>([])

export function clearXhrLog(): void {
  XhrLog.splice(0, XhrLog.length)
}

function isRedactionKey(name: string): boolean {
  return REDACTION_KEYS.has(name.toLowerCase())
}

function isEmpty(value: unknown): boolean {
  return value === undefined || value === null || value === ''
}

function fieldOfForm(name: string, value: FormDataEntryValue): unknown {
  if (typeof value !== 'string') {
    const file = value as File
    return `[File: ${file.name}, ${file.type || 'unknown'}, ${file.size} bytes]`
  }
  return isRedactionKey(name) && value !== '' ? REDACTED : value
}

function copyRedacted(value: unknown): unknown {
  const seen = new WeakSet<object>()
  const text = JSON.stringify(value, function (key: string, v: unknown) {
    if (key !== '' && isRedactionKey(key) && !isEmpty(v)) return REDACTED
    if (typeof v === 'object' && v !== null) {
      if (seen.has(v)) return '[Circular]'
      seen.add(v)
    }
    return v
  })
  return text === undefined ? null : (JSON.parse(text) as unknown)
}

/** A copy of a logged value that is safe to show: secrets replaced, binaries described. */
export function sanitizeValue(value: unknown): unknown {
  if (value === undefined || value === null) return null
  if (typeof value === 'number' || typeof value === 'boolean') return value
  if (typeof value === 'string') {
    let parsed: unknown
    try {
      parsed = JSON.parse(value)
    } catch {
      return value
    }
    return sanitizeValue(parsed)
  }
  try {
    if (typeof FormData !== 'undefined' && value instanceof FormData) {
      const out: Record<string, unknown> = {}
      value.forEach((v, name) => (out[name] = fieldOfForm(name, v)))
      return out
    }
    if (typeof URLSearchParams !== 'undefined' && value instanceof URLSearchParams) return {}
    if (typeof Blob !== 'undefined' && value instanceof Blob) {
      return `[Blob: ${value.type || 'unknown'}, ${value.size} bytes]`
    }
    if (value instanceof ArrayBuffer) return `[ArrayBuffer: ${value.byteLength} bytes]`
    if (ArrayBuffer.isView(value)) {
      return `[${value.constructor.name}: ${value.byteLength} bytes]`
    }
    return copyRedacted(value)
  } catch {
    return String(value)
  }
}

export function sanitizeHeaders(headers: Record<string, string> | undefined): unknown {
  return headers ? sanitizeValue(headers) : {}
}

function newId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') {
    return crypto.randomUUID()
  }
  return `${Date.now()}-${Math.random()}`
}

function entryUrl(request: RequestRecord): string {
  const base = request.baseUrl ?? ''
  const url = request.url
  if (url === undefined || url === '') return base
  try {
    const origin = typeof location !== 'undefined' ? location.origin : undefined
    return new URL(url, base !== '' ? base : origin).toString()
  } catch {
    return base + url
  }
}

/** Opens the request's entry, once per logical request (repeats reuse the pending entry). */
export function openXhrLogEntry(request: RequestRecord): void {
  const existing = request.__orvantaXhrLogId
  if (existing !== undefined && XhrLog.some((e) => e.id === existing && e.state === 'pending')) {
    return
  }
  const id = newId()
  request.__orvantaXhrLogId = id
  request.__orvantaXhrLogStartedAt = performance.now()
  XhrLog.unshift({
    id,
    startedAt: new Date().toISOString(),
    state: 'pending',
    request: {
      url: entryUrl(request),
      method: (request.method ?? 'GET').toUpperCase(),
      headers: sanitizeHeaders(request.headers),
      query: request.query ? sanitizeValue(request.query) : {},
      body: sanitizeValue(request.body),
    },
  })
  if (XhrLog.length > XHR_LOG_LIMIT) XhrLog.splice(XHR_LOG_LIMIT)
}

/** Closes the request's entry with its final outcome; a dropped entry stays dropped. */
export function closeXhrLogEntry(
  request: RequestRecord,
  outcome: { answer: HttpAnswer } | { failure: unknown },
): void {
  const entry = XhrLog.find((e) => e.id === request.__orvantaXhrLogId)
  if (!entry) return
  const started = request.__orvantaXhrLogStartedAt ?? performance.now()
  entry.durationMs = Math.max(0, Math.round(performance.now() - started))
  if ('answer' in outcome) {
    entry.state = 'success'
    entry.response = responseOf(outcome.answer, outcome.answer.statusText)
  } else {
    entry.state = 'error'
    const failure = outcome.failure
    const message = failure instanceof Error ? failure.message : String(failure)
    const answer = answerOf(failure)
    entry.response = answer
      ? responseOf(answer, answer.statusText || message)
      : { statusText: message, headers: {}, body: null }
  }
}

function answerOf(failure: unknown): HttpAnswer | undefined {
  if (typeof failure !== 'object' || failure === null) return undefined
  const answer = (failure as { answer?: unknown }).answer
  return typeof answer === 'object' && answer !== null ? (answer as HttpAnswer) : undefined
}

function responseOf(answer: HttpAnswer, statusText: string): NonNullable<XhrLogEntry['response']> {
  return {
    status: answer.status,
    statusText,
    headers: sanitizeHeaders(answer.headers),
    body: sanitizeValue(answer.body),
  }
}

/** Attaches the log to a client once; a second call does nothing. */
export function attachXhrLogger(client: HttpClient): void {
  if (client.__orvantaXhrLoggerAttached) return
  client.__orvantaXhrLoggerAttached = true
  client.addPrepareStep((request) => openXhrLogEntry(request))
  client.addAnswerStep((request, answer) => closeXhrLogEntry(request, { answer }))
  client.addFailureStep((request, failure) => closeXhrLogEntry(request, { failure }))
}

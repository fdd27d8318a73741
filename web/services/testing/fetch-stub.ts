// Test-only: a fetch replacement that records every request the clients make
// and answers from a script, so tests can compare method, path, query, headers
// and body against what a screen expects.
import { vi } from 'vitest'

export interface RecordedFetch {
  method: string
  url: string
  path: string
  query: Record<string, string | string[]>
  headers: Record<string, string>
  body: unknown
  rawBody: BodyInit | null | undefined
}

export type StubAnswer =
  | { status?: number; body?: unknown; headers?: Record<string, string> }
  | { networkError: string; code?: string }
  | { hang: true }

export type Responder = (call: RecordedFetch, index: number) => StubAnswer

function queryOf(params: URLSearchParams): Record<string, string | string[]> {
  const out: Record<string, string | string[]> = {}
  for (const [k, v] of params) {
    const prev = out[k]
    if (prev === undefined) out[k] = v
    else out[k] = Array.isArray(prev) ? [...prev, v] : [prev, v]
  }
  return out
}

function bodyOf(raw: BodyInit | null | undefined): unknown {
  if (raw === undefined || raw === null) return undefined
  if (typeof raw === 'string') {
    try {
      return JSON.parse(raw) as unknown
    } catch {
      return raw
    }
  }
  if (raw instanceof URLSearchParams) return Object.fromEntries(raw)
  return raw
}

/** Installs the stub as the global fetch; `answer` may be one answer for all calls or a function. */
export function stubFetch(answer: StubAnswer | Responder = { status: 200, body: {} }) {
  const calls: RecordedFetch[] = []
  let responder: Responder = typeof answer === 'function' ? answer : () => answer
  const fn = vi.fn(async (input: string | URL | Request, init: RequestInit = {}) => {
    const url = new URL(String(input))
    const headers: Record<string, string> = {}
    for (const [k, v] of Object.entries((init.headers ?? {}) as Record<string, string>))
      headers[k] = v
    const call: RecordedFetch = {
      method: init.method ?? 'GET',
      url: url.toString(),
      path: url.pathname,
      query: queryOf(url.searchParams),
      headers,
      body: bodyOf(init.body),
      rawBody: init.body,
    }
    calls.push(call)
    const a = responder(call, calls.length - 1)
    if ('hang' in a) {
      return new Promise<Response>((_resolve, reject) => {
        init.signal?.addEventListener('abort', () =>
          reject(new DOMException('The operation was aborted.', 'AbortError')),
        )
      })
    }
    if ('networkError' in a) {
      const error = new TypeError(a.networkError) as TypeError & { cause?: unknown }
      if (a.code) error.cause = { code: a.code }
      throw error
    }
    const body =
      a.body === undefined
        ? ''
        : a.body instanceof Uint8Array || typeof a.body === 'string'
          ? (a.body as BodyInit)
          : JSON.stringify(a.body)
    return new Response(a.status === 204 ? null : body, {
      status: a.status ?? 200,
      headers: { 'Content-Type': 'application/json', ...(a.headers ?? {}) },
    })
  })
  vi.stubGlobal('fetch', fn)
  return {
    calls,
    fn,
    respond(next: StubAnswer | Responder) {
      responder = typeof next === 'function' ? next : () => next
    },
  }
}

/** Header lookup without regard to case. */
export function header(call: RecordedFetch, name: string): string | undefined {
  const found = Object.keys(call.headers).find((k) => k.toLowerCase() === name.toLowerCase())
  return found === undefined ? undefined : call.headers[found]
}

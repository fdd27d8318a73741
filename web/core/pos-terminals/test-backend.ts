// Test-only: a fetch replacement for the POS dialogs' tests whose answers may
// be held back and released in any order, so overtaking answers can be staged.
import { vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'

export interface Call {
  method: string
  path: string
  query: Record<string, string>
  body: unknown
}

export interface Reply {
  status?: number
  body?: unknown
}

interface Held {
  call: Call
  release: (reply: Reply) => void
}

export function backEnd(route: (call: Call) => Reply | 'hold') {
  const calls: Call[] = []
  const held: Held[] = []
  vi.stubGlobal(
    'fetch',
    vi.fn(async (input: string | URL, init: RequestInit = {}) => {
      const url = new URL(String(input))
      const call: Call = {
        method: init.method ?? 'GET',
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        body: typeof init.body === 'string' ? (JSON.parse(init.body) as unknown) : init.body,
      }
      calls.push(call)
      const routed = route(call)
      const reply =
        routed === 'hold'
          ? await new Promise<Reply>((resolve) => held.push({ call, release: resolve }))
          : routed
      return new Response(reply.body === undefined ? null : JSON.stringify(reply.body), {
        status: reply.status ?? 200,
        headers: { 'Content-Type': 'application/json' },
      })
    }),
  )
  return {
    calls,
    held,
    /** The requests made to one path, as "METHOD path". */
    asked: (path: string) => calls.filter((c) => c.path === path),
  }
}

/** A logged-in staff station in studio s-1. */
export function station() {
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  app.setMockJwt('t')
}

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import { apiClient } from './backend-client'
import { ApiFailure } from './http-client'
import { LOCAL_INSTANCE_KEY } from './environment'
import { OfflineDataService } from './offline-data-service'
import { stubFetch, type StubAnswer } from './testing/fetch-stub'

const LDS = 'http://127.0.0.1:24999'

function station(setup: (app: ReturnType<typeof useAppState>) => void = () => {}) {
  localStorage.clear()
  localStorage.setItem(LOCAL_INSTANCE_KEY, LDS)
  localStorage.setItem('kestrow_AppState_uuid', 'dev-1')
  setActivePinia(createPinia())
  const app = useAppState()
  app.setCompany({ id: 'c-1' })
  app.setStudio({ id: 's-1' })
  app.setMockJwt('tok-1')
  setup(app)
  return app
}

async function failureOf(p: Promise<unknown>): Promise<unknown> {
  try {
    await p
  } catch (e) {
    return e
  }
  throw new Error('expected a failure')
}

beforeEach(() => {
  OfflineDataService.healthcheckInFlight = null
})
afterEach(() => {
  vi.useRealTimers()
})

describe('health check', () => {
  it('sends one unauthenticated GET of /hc with the company id, and switches to the local service', async () => {
    const app = station((a) => a.setEnv('dev'))
    const fetch = stubFetch({
      status: 200,
      body: { configured: true, posSocketStatus: 'connected' },
    })
    await expect(OfflineDataService.healthcheck()).resolves.toEqual({
      configured: true,
      posSocketStatus: 'connected',
    })
    expect(fetch.calls).toHaveLength(1)
    const [call] = fetch.calls
    expect(call!.url).toBe(`${LDS}/hc?X-Company-Id=c-1`)
    expect(Object.keys(call!.headers).map((h) => h.toLowerCase())).not.toContain('authorization')
    expect(Object.keys(call!.headers).map((h) => h.toLowerCase())).not.toContain('x-device-id')
    expect(app.env).toBe('local-data-service')
    expect(localStorage.getItem('kestrow_AppState_env')).toBe('local-data-service')
  })

  it('leaves the company id out when none is known', async () => {
    station((a) => a.setCompany(null))
    const fetch = stubFetch({ status: 200, body: {} })
    await OfflineDataService.healthcheck()
    expect(fetch.calls[0]!.query).toEqual({})
  })

  it.each<[string, StubAnswer]>([
    ['an error status', { status: 503, body: { message: 'down' } }],
    ['a network failure', { networkError: 'Failed to fetch' }],
  ])('fails on %s without repeating and falls back to st1', async (_name, answer) => {
    const app = station((a) => a.setEnv('dev'))
    const fetch = stubFetch(answer)
    const failure = await failureOf(OfflineDataService.healthcheck())
    expect(failure).toBeInstanceOf(ApiFailure)
    expect(fetch.calls).toHaveLength(1)
    expect(app.env).toBe('st1')
  })

  it('gives up after 3 s without an answer', async () => {
    vi.useFakeTimers()
    const app = station()
    stubFetch({ hang: true })
    const outcome = failureOf(OfflineDataService.healthcheck())
    await vi.advanceTimersByTimeAsync(2999)
    expect(app.env).toBe('production')
    await vi.advanceTimersByTimeAsync(1)
    expect(((await outcome) as ApiFailure).code).toBe('ETIMEDOUT')
    expect(app.env).toBe('st1')
  })

  it('shares a pending check among callers and starts a new one after it settled', async () => {
    station()
    let release: () => void = () => {}
    const gate = new Promise<void>((r) => (release = r))
    let n = 0
    const fetch = stubFetch(() => ({ status: 200, body: { numberOfLegacySockets: ++n } }))
    const original = globalThis.fetch
    globalThis.fetch = (async (...args: Parameters<typeof globalThis.fetch>) => {
      await gate
      return original(...args)
    }) as typeof globalThis.fetch
    const a = OfflineDataService.healthcheck()
    const b = OfflineDataService.healthcheck()
    expect(b).toBe(a)
    release()
    expect(await a).toEqual({ numberOfLegacySockets: 1 })
    expect(await b).toEqual({ numberOfLegacySockets: 1 })
    expect(OfflineDataService.healthcheckInFlight).toBeNull()
    expect(await OfflineDataService.healthcheck()).toEqual({ numberOfLegacySockets: 2 })
    expect(fetch.calls).toHaveLength(2)
  })

  it('shares a failure too', async () => {
    station()
    const fetch = stubFetch({ status: 500, body: {} })
    const a = failureOf(OfflineDataService.healthcheck())
    const b = failureOf(OfflineDataService.healthcheck())
    expect(await a).toBe(await b)
    expect(fetch.calls).toHaveLength(1)
  })

  it('waits until no back-end request is pending before it sends', async () => {
    station((a) => a.setEnv('local-data-service'))
    let releaseSlow: () => void = () => {}
    const fetch = stubFetch((call) =>
      call.path === '/hc' ? { status: 200, body: {} } : { status: 200, body: [] },
    )
    const original = globalThis.fetch
    const slowGate = new Promise<void>((r) => (releaseSlow = r))
    globalThis.fetch = (async (...args: Parameters<typeof globalThis.fetch>) => {
      if (String(args[0]).includes('/slow')) await slowGate
      return original(...args)
    }) as typeof globalThis.fetch
    const slow = apiClient.get('/slow')
    const check = OfflineDataService.healthcheck()
    await new Promise((r) => setTimeout(r, 20))
    expect(fetch.calls.map((c) => c.path)).toEqual([])
    releaseSlow()
    await slow
    await check
    expect(fetch.calls.map((c) => c.path)).toEqual(['/slow', '/hc'])
  })
})

describe('configure', () => {
  it('sends nothing unless the station works against the local service', async () => {
    station((a) => a.setEnv('st1'))
    const fetch = stubFetch({ status: 201, body: {} })
    await expect(OfflineDataService.configure()).resolves.toBeUndefined()
    expect(fetch.calls).toHaveLength(0)
  })

  it('posts company, studio and device id to the local service, company header preset', async () => {
    station((a) => a.setEnv('local-data-service'))
    const fetch = stubFetch({ status: 201, body: { configured: true } })
    const answer = await OfflineDataService.configure()
    expect(answer?.status).toBe(201)
    const [call] = fetch.calls
    expect(call!.method).toBe('POST')
    expect(call!.url).toBe(`${LDS}/offline/incoming/configure`)
    expect(call!.body).toEqual({ companyId: 'c-1', studioId: 's-1', deviceId: 'dev-1' })
    expect(call!.headers['X-Company-Id']).toBe('skip')
    expect(call!.headers.Authorization).toBe('Bearer tok-1')
  })

  it('leaves unknown values out of the body', async () => {
    station((a) => {
      a.setEnv('local-data-service')
      a.setCompany(null)
      a.setStudio({})
    })
    const fetch = stubFetch({ status: 201, body: {} })
    await OfflineDataService.configure()
    expect(fetch.calls[0]!.body).toEqual({ deviceId: 'dev-1' })
  })

  it.each([
    [400, 1],
    [500, 0],
  ])('status %i fails, with %i studio-required events', async (status, events) => {
    station((a) => a.setEnv('local-data-service'))
    stubFetch({ status, body: { message: 'x' } })
    const seen: unknown[] = []
    const listener = (e: Event) => seen.push((e as CustomEvent).detail)
    window.addEventListener(OfflineDataService.configureStudioSelectionRequiredEvent, listener)
    try {
      const failure = await failureOf(OfflineDataService.configure())
      expect(OfflineDataService.isConfigureStudioSelectionRequired(failure)).toBe(status === 400)
    } finally {
      window.removeEventListener(OfflineDataService.configureStudioSelectionRequiredEvent, listener)
    }
    expect(seen).toHaveLength(events)
    if (events)
      expect(seen[0]).toEqual({
        message:
          'A helyi konfigurációhoz stúdió választás szükséges. Válaszd ki a stúdiót, majd mentsd újra.',
      })
  })

  it('only an answer with status 400 asks for a studio', () => {
    expect(OfflineDataService.isConfigureStudioSelectionRequired(new Error('x'))).toBe(false)
    expect(
      OfflineDataService.isConfigureStudioSelectionRequired(new ApiFailure('transport', 'x')),
    ).toBe(false)
  })
})

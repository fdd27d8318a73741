import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import { ApiFailure, type HttpAnswer } from '@/services/api-client'
import type { HealthStatus } from '@/services/models'
import {
  LOCAL_DATA_SERVICE_DELAY_MS,
  StartupSequence,
  backendErrorText,
  type StartupDeps,
} from './startup-sequence'
import { nextLocalMidnight, startPeriodicJobs } from './periodic-jobs'

const COMPANY = { id: 'c-1', name: 'Napfény', primaryColor: '10 50% 50%' }

function answer<T>(body: T, status = 200): HttpAnswer<T> {
  return { status, statusText: '', headers: {}, body }
}

function failure(status?: number, body?: unknown): ApiFailure {
  return status === undefined
    ? new ApiFailure('transport', 'Network Error', undefined, 'ERR_NETWORK')
    : new ApiFailure('answer', `Request failed with status code ${status}`, {
        status,
        statusText: '',
        headers: {},
        body,
      })
}

interface Deferred<T> {
  promise: Promise<T>
  resolve(value: T): void
  reject(reason: unknown): void
}
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void
  let reject!: (r: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

type Get = (url: string) => Promise<HttpAnswer<unknown>>

function station(
  options: {
    company?: typeof COMPANY | null
    studio?: Record<string, unknown>
    mode?: 'kestrow' | 'kiosk' | 'fitness'
    env?: string
    get?: Get
    healthcheck?: () => Promise<unknown>
    configure?: () => Promise<unknown>
    desktop?: Partial<StartupDeps['desktop']>
    replaceRoute?: (name: string) => Promise<void>
  } = {},
) {
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setMockJwt('tok')
  app.setMode(options.mode ?? 'kestrow')
  app.setEnv(options.env ?? 'local-data-service')
  if (options.company !== null) app.setCompany(options.company ?? COMPANY)
  app.setStudio(options.studio ?? { id: 's-1' })
  const gets: string[] = []
  const routes: string[] = []
  const colours: string[] = []
  const calls = { healthcheck: 0, configure: 0, logout: 0 }
  const preloaded: string[] = []
  const defaultGet: Get = async (url) => {
    if (url.startsWith('/companies/')) return answer(COMPANY)
    if (url === '/my/preferences/dark_mode') return answer({ value: null })
    if (url === '/studios') return answer([])
    throw failure(404, { message: 'nincs' })
  }
  const deps: StartupDeps = {
    app,
    api: {
      get: <T>(url: string) => {
        gets.push(url)
        return (options.get ?? defaultGet)(url) as Promise<HttpAnswer<T>>
      },
    },
    offline: {
      defaultEnv: 'st1',
      healthcheck: () => {
        calls.healthcheck += 1
        return (options.healthcheck ?? (async () => ({})))() as Promise<HealthStatus>
      },
      configure: () => {
        calls.configure += 1
        return (options.configure ?? (async () => answer({})))()
      },
      isConfigureStudioSelectionRequired: (f) => f instanceof ApiFailure && f.status === 400,
    },
    desktop: {
      isDesktop: () => false,
      setFullscreen: async () => {},
      applyKioskDisplayMode: async () => {},
      checkForUpdate: async () => {
        throw new Error('not in the desktop program')
      },
      downloadAndInstallUpdate: async () => {},
      relaunch: async () => {},
      ...options.desktop,
    },
    resetCheckoutState: async () => {},
    replaceRoute: async (name) => {
      routes.push(name)
      await options.replaceRoute?.(name)
    },
    preloadRoute: (name) => preloaded.push(name),
    setColorMode: (mode) => colours.push(mode),
    logout: () => {
      calls.logout += 1
      app.setMockJwt(null)
    },
  }
  const sequence = new StartupSequence(deps)
  return { app, sequence, gets, routes, colours, calls, preloaded }
}

/** Lets every pending continuation run. */
async function settle() {
  for (let i = 0; i < 20; i += 1) await Promise.resolve()
  await vi.advanceTimersByTimeAsync(0)
}

beforeEach(() => {
  vi.useFakeTimers()
  document.body.className = ''
})
afterEach(() => {
  vi.useRealTimers()
})

describe('start-up sequence', () => {
  it('waits two seconds before the health check, then activates on the sales floor', async () => {
    const s = station({
      get: async (url) =>
        answer(url === '/my/preferences/dark_mode' ? { value: 'light' } : COMPANY),
    })
    void s.sequence.start()
    await settle()
    expect(s.sequence.view.stepTitleKey).toBe('init.step.startLocalDataService.title')
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS - 1)
    expect(s.calls.healthcheck).toBe(0)
    await vi.advanceTimersByTimeAsync(1)
    await settle()
    expect(s.gets).toEqual(['/companies/c-1', '/my/preferences/dark_mode'])
    expect(s.calls.configure).toBe(1)
    expect(s.app.activated).toBe(true)
    expect(s.sequence.view.running).toBe(false)
    expect(s.routes).toEqual(['machines'])
    expect(s.colours).toEqual(['light'])
  })

  it.each([
    { mode: 'kestrow' as const, route: 'machines', reached: true },
    { mode: 'kiosk' as const, route: 'kiosk_welcome', reached: true },
    { mode: 'kestrow' as const, route: 'machines', reached: false },
  ])(
    'a $mode station is landing from its activation until $route is reached (reached: $reached)',
    async ({ mode, route, reached }) => {
      const arrival = deferred<void>()
      const s = station({ mode, env: 'st1', replaceRoute: () => arrival.promise })
      const started = s.sequence.start()
      await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
      await settle()
      expect(s.app.activated).toBe(true)
      expect(s.routes).toEqual([route])
      expect(s.sequence.view.landing).toBe(true)
      if (reached) arrival.resolve()
      else arrival.reject(new Error('the screen could not be loaded'))
      await started
      await settle()
      expect(s.sequence.view.landing).toBe(false)
    },
  )

  it('refuses a second start while one runs, when activated, or without a token', async () => {
    const s = station()
    void s.sequence.start()
    void s.sequence.start()
    expect(s.sequence.view.generation).toBe(1)
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.calls.healthcheck).toBe(1)
    expect(s.app.activated).toBe(true)
    void s.sequence.start()
    expect(s.sequence.view.generation).toBe(1)
    const t = station()
    t.app.setMockJwt(null)
    void t.sequence.start()
    expect(t.sequence.view.generation).toBe(0)
  })

  it('ignores the late answer of an attempt that a retry overtook', async () => {
    const slow = deferred<unknown>()
    let n = 0
    const s = station({
      healthcheck: () => (++n === 1 ? slow.promise : Promise.resolve({})),
      configure: async () => {
        throw failure(503, { message: 'foglalt' })
      },
    })
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    expect(n).toBe(1)
    s.sequence.retry() // the first health check is still out
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.sequence.shownFailure).toBe('failedToConfigureLocalDataService')
    expect(s.sequence.view.detail).toBe('foglalt')
    const lookups = s.gets.length
    slow.resolve({})
    await settle()
    expect(s.gets.length).toBe(lookups)
    expect(s.calls.configure).toBe(1)
    expect(s.sequence.shownFailure).toBe('failedToConfigureLocalDataService')
  })

  it('a log-out while the two-second wait runs leaves nothing of that attempt', async () => {
    const s = station()
    void s.sequence.start()
    await settle()
    await s.sequence.logout()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(s.calls.healthcheck).toBe(0)
    expect(s.calls.logout).toBe(1)
    expect(s.sequence.view.running).toBe(false)
  })

  it('an unreachable local service fails with "Online mód"; that skips configuring', async () => {
    const s = station({
      healthcheck: async () => {
        throw failure()
      },
    })
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.sequence.shownFailure).toBe('failedCheckLocalDataService')
    expect(s.sequence.offersRetry && s.sequence.offersOnline).toBe(true)
    expect(s.sequence.view.running).toBe(false)
    expect(s.app.hc).toEqual({})
    await s.sequence.continueOnline()
    await settle()
    expect(s.app.env).toBe('st1')
    expect(s.calls.configure).toBe(0)
    expect(s.app.activated).toBe(true)
  })

  it.each<[string, unknown, string]>([
    ['500', failure(500, { message: 'x' }), 'Hibás cégcsoport azonosító, próbáld újra!'],
    ['404 with a message', failure(404, { message: ['nincs', 'ilyen'] }), 'nincs, ilyen'],
    ['no answer', failure(), 'A cégcsoport konfiguráció betöltése sikertelen.'],
  ])('a stored company whose lookup fails (%s) shows the company failure', async (_n, f, text) => {
    const s = station({
      get: async () => {
        throw f
      },
    })
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.sequence.shownFailure).toBe('failedCheckCompanyConfiguration')
    expect(s.sequence.view.detail).toBe(text)
    expect(s.sequence.offersOnline).toBe(false)
  })

  it('an empty company answer is a company error', async () => {
    const s = station({ company: null, get: async () => answer(null) })
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.sequence.view.companyIdRequired).toBe(true)
    expect(s.sequence.view.running).toBe(true)
    s.sequence.setTypedCompanyId('  ')
    await s.sequence.submitCompanyId()
    expect(s.gets).toEqual([])
    s.sequence.setTypedCompanyId('c/../x')
    await s.sequence.submitCompanyId()
    expect(s.gets).toEqual(['/companies/c%2F..%2Fx'])
    expect(s.sequence.view.companyErrorText).toBe(
      'A cégcsoport konfiguráció nem található a megadott azonosítóval.',
    )
    expect(s.sequence.view.failed).toBe(false)
  })

  it('after a typed company id a configure failure shows under the entry and waits for another id', async () => {
    const s = station({
      company: null,
      configure: async () => {
        throw failure(500, { error: 'Internal' })
      },
    })
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    s.sequence.setTypedCompanyId('c-1')
    await s.sequence.submitCompanyId()
    const v = s.sequence.view
    expect(v.failed).toBe(false)
    expect(v.stepTitleKey).toBe('init.step.checkCompanyConfiguration.title')
    expect(v.companyErrorText).toBe('Internal')
    expect(v.companyIdRequired).toBe(true)
    expect(v.running).toBe(true)
    expect(v.typedCompanyId).toBe('')
    expect(v.companyCheckBusy).toBe(false)
  })

  it('a configure answer of 400 offers the studios without the internal ones; a pick configures again', async () => {
    let n = 0
    const s = station({
      configure: async () => {
        if (++n === 1) throw failure(400, { message: 'studio' })
        return answer({})
      },
      get: async (url) => {
        if (url === '/studios')
          return answer({
            items: [{ id: 1, name: 'A' }, { id: 2, name: 'INTERNAL_B' }, { name: 'C' }],
          })
        return answer(url.startsWith('/companies') ? COMPANY : {})
      },
    })
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    const v = s.sequence.view
    expect(v.studioSelection).toBe(true)
    expect(v.stepTitleKey).toBe('init.step.selectStudioForLocalDataService.title')
    expect(v.studios.map((x) => x.name)).toEqual(['A', 'C'])
    expect(v.running).toBe(true)
    await s.sequence.pickStudio({ name: 'C' }) // no id: ignored
    expect(n).toBe(1)
    await s.sequence.pickStudio({ id: 1, name: 'A' })
    await settle()
    expect(s.app.studio).toEqual({ id: 1, name: 'A' })
    expect(n).toBe(2)
    expect(s.app.activated).toBe(true)
  })

  it.each<[string, () => Promise<HttpAnswer<unknown>>, string[], string]>([
    ['a list', async () => answer([{ id: 1, name: 'A' }]), ['A'], ''],
    ['studios', async () => answer({ studios: [{ id: 1, name: 'B' }] }), ['B'], ''],
    [
      'a failure with a text',
      async () => Promise.reject(failure(403, { detail: 'tiltott' })),
      [],
      'tiltott',
    ],
    [
      'a failure without one',
      async () => Promise.reject(failure()),
      [],
      'A stúdiók betöltése sikertelen.',
    ],
  ])('the studio list from %s', async (_n, studios, names, error) => {
    const s = station({
      configure: async () => {
        throw failure(400, {})
      },
      get: async (url) => (url === '/studios' ? studios() : answer(COMPANY)),
    })
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.sequence.view.studios.map((x) => x.name)).toEqual(names)
    expect(s.sequence.view.studioListError).toBe(error)
    expect(s.sequence.view.studiosLoading).toBe(false)
  })

  it('an update that fails after it was found stops with its text; retry goes on from the local service', async () => {
    const s = station({
      desktop: {
        isDesktop: () => true,
        checkForUpdate: async () => ({ version: '2' }),
        downloadAndInstallUpdate: async () => {
          throw 'signature mismatch'
        },
      },
    })
    await s.sequence.start()
    const v = s.sequence.view
    expect(v.failed).toBe(true)
    expect(v.detail).toBe('signature mismatch')
    expect(v.stepTitleKey).toBe('init.step.checkForUpdates.title')
    expect(v.running).toBe(false)
    expect(s.sequence.offersRetry).toBe(true)
    expect(s.sequence.offersOnline).toBe(false)
    s.sequence.retry()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.app.activated).toBe(true)
  })

  it('an update found is installed and the program restarted; nothing else happens', async () => {
    const relaunch = vi.fn(async () => {})
    const s = station({
      desktop: { isDesktop: () => true, checkForUpdate: async () => ({ version: '2' }), relaunch },
    })
    await s.sequence.start()
    expect(relaunch).toHaveBeenCalledOnce()
    expect(s.app.updateAvailable).toBe(false)
    expect(s.app.lastUpdateSearchDate).not.toBeNull()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(s.calls.healthcheck).toBe(0)
  })

  it.each<['kiosk' | 'fitness' | 'kestrow', Record<string, unknown>, string[], string]>([
    ['kiosk', { id: 's-1' }, ['kiosk_welcome'], 'kiosk-mode'],
    ['fitness', { id: 's-1' }, [], 'fitness-mode'],
    ['kestrow', { id: 'root' }, ['root_dashboard'], ''],
  ])('activation in mode %s', async (mode, studio, routes, bodyClass) => {
    document.body.className = 'kiosk-mode fitness-mode'
    const s = station({ mode, studio, env: 'st1' })
    await s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.app.activated).toBe(true)
    expect(s.routes).toEqual(routes)
    expect(document.body.className).toBe(bodyClass)
    expect(s.colours).toEqual(mode === 'kestrow' ? [] : ['dark'])
  })

  it('a gym entry station never uses the local service', async () => {
    const s = station({ mode: 'fitness', env: 'local-data-service' })
    await s.sequence.start()
    await settle()
    expect(s.app.env).toBe('st1')
    expect(s.calls.healthcheck).toBe(0)
    expect(s.app.activated).toBe(true)
  })

  it('an unknown or failed colour-mode preference changes nothing', async () => {
    const s = station({
      get: async (url) => answer(url.startsWith('/companies') ? COMPANY : { value: 'purple' }),
    })
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.colours).toEqual([])
    expect(s.app.activated).toBe(true)
  })
})

describe('back-end error text', () => {
  it.each<[unknown, string]>([
    [failure(400, { message: 'a' }), 'a'],
    [failure(400, { message: ['a', 'b'] }), 'a, b'],
    [failure(400, { error: 'e', detail: 'd' }), 'e'],
    [failure(400, { detail: 'd' }), 'd'],
    [failure(400, 'plain'), 'plain'],
    [failure(400, { code: 'X' }), '{\n  "code": "X"\n}'],
    [failure(400, null), ''],
    [failure(), ''],
    [new Error('x'), ''],
  ])('%#', (f, text) => {
    expect(backendErrorText(f)).toBe(text)
  })
})

describe('periodic jobs', () => {
  it('the next local midnight', () => {
    expect(nextLocalMidnight(new Date(2026, 11, 31, 23, 59, 59))).toEqual(new Date(2027, 0, 1))
    expect(nextLocalMidnight(new Date(2026, 5, 1, 0, 0, 0))).toEqual(new Date(2026, 5, 2))
  })

  it('a kiosk redeploys at midnight and then every 24 hours; others only check hourly', async () => {
    vi.setSystemTime(new Date(2026, 5, 1, 23, 0, 0))
    const jobs = { startHourlyCheck: vi.fn(), redeployAllPending: vi.fn(async () => {}) }
    const stop = startPeriodicJobs(jobs, 'kiosk')
    expect(jobs.startHourlyCheck).toHaveBeenCalledOnce()
    await vi.advanceTimersByTimeAsync(60 * 60 * 1000 - 1)
    expect(jobs.redeployAllPending).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(jobs.redeployAllPending).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(24 * 60 * 60 * 1000)
    expect(jobs.redeployAllPending).toHaveBeenCalledTimes(2)
    stop()
    const staff = { startHourlyCheck: vi.fn(), redeployAllPending: vi.fn(async () => {}) }
    startPeriodicJobs(staff, 'kestrow')()
    await vi.advanceTimersByTimeAsync(48 * 60 * 60 * 1000)
    expect(staff.startHourlyCheck).toHaveBeenCalledOnce()
    expect(staff.redeployAllPending).not.toHaveBeenCalled()
  })
})

describe('the landing screen', () => {
  it.each<[string, Parameters<typeof station>[0], string[]]>([
    ['a studio station', {}, ['machines']],
    ['the company-wide station', { studio: { id: 'root' } }, ['root_dashboard']],
    ['a kiosk', { mode: 'kiosk', env: 'st1' }, ['kiosk_welcome']],
    ['a gym entry', { mode: 'fitness' }, []],
  ])('of %s is fetched as the start-up begins, before its pause', async (_name, options, want) => {
    const s = station(options)
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(0)
    expect(s.preloaded).toEqual(want)
    expect(s.calls.healthcheck).toBe(0)
  })

  it('is fetched again for the studio picked, before the local service is configured for it', async () => {
    let configured = 0
    const pending = deferred<HttpAnswer<unknown>>()
    const s = station({
      studio: { id: 'root' },
      configure: () => {
        configured += 1
        if (configured === 1) return Promise.reject(failure(400))
        return pending.promise
      },
      get: async (url) => answer(url === '/studios' ? [{ id: 's-2', name: 'B' }] : COMPANY),
    })
    void s.sequence.start()
    await vi.advanceTimersByTimeAsync(LOCAL_DATA_SERVICE_DELAY_MS)
    await settle()
    expect(s.sequence.view.studioSelection).toBe(true)
    void s.sequence.pickStudio({ id: 's-2', name: 'B' })
    await vi.advanceTimersByTimeAsync(0)
    expect(s.preloaded).toEqual(['root_dashboard', 'machines'])
    expect(s.routes).toEqual([])
    pending.resolve(answer({}))
    await settle()
    expect(s.routes).toEqual(['machines'])
  })
})

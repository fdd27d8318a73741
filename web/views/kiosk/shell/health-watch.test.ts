// @vitest-environment node
import { describe, expect, it, vi } from 'vitest'
import type { HealthStatus } from '@/services/models'
import { createHealthWatch, type HealthWatchDeps } from './health-watch'

class StudioSelectionRequired extends Error {}

function watchWith(
  answers: Array<HealthStatus | Error>,
  station = { companyId: 'c-1', studioId: 's-1' },
) {
  const calls = { resets: 0, welcome: 0, configure: 0, hc: [] as HealthStatus[], logs: 0 }
  let configureOutcome: 'ok' | 'studio' | 'other' = 'ok'
  let company: Record<string, unknown> | null = { id: 'c-1', logoUrl: '/old.png' }
  const deps: HealthWatchDeps = {
    healthcheck: vi.fn(async () => {
      const next = answers.shift() ?? {}
      if (next instanceof Error) throw next
      return next
    }),
    configure: async () => {
      calls.configure++
      if (configureOutcome === 'studio') throw new StudioSelectionRequired()
      if (configureOutcome === 'other') throw new Error('down')
    },
    isStudioSelectionRequired: (f) => f instanceof StudioSelectionRequired,
    setHc: (hc) => calls.hc.push(hc),
    company: () => company,
    setCompany: (c) => (company = c),
    station: () => station,
    resetPurchase: () => calls.resets++,
    toWelcome: () => calls.welcome++,
    text: (key) => `text of ${key}`,
    log: () => calls.logs++,
  }
  const watch = createHealthWatch(deps)
  return {
    watch,
    calls,
    deps,
    company: () => company,
    configureFails: (how: typeof configureOutcome) => (configureOutcome = how),
  }
}
const down = () => new Error('unreachable')

describe('kiosk health watch', () => {
  it('shows the failure from the first check; resets and goes to welcome from the third on', async () => {
    const { watch, calls } = watchWith([down(), down(), down(), down(), { configured: true }])
    expect([watch.state.firstCheckDone, watch.state.healthOk]).toEqual([false, false])
    await watch.check()
    expect([watch.state.firstCheckDone, watch.state.healthOk, watch.state.failureCount]).toEqual([
      true,
      false,
      1,
    ])
    await watch.check()
    expect(calls.resets).toBe(0)
    await watch.check()
    expect([calls.resets, calls.welcome]).toEqual([1, 1])
    await watch.check()
    expect([calls.resets, calls.welcome]).toEqual([2, 2])
    expect(calls.hc.at(-1)).toEqual({})
    await watch.check()
    expect([watch.state.healthOk, watch.state.failureCount]).toEqual([true, 0])
    expect(calls.hc.at(-1)).toEqual({ configured: true })
  })

  it('a success between failures starts the count afresh', async () => {
    const { watch, calls } = watchWith([down(), down(), {}, down(), down()])
    for (let i = 0; i < 5; i++) await watch.check()
    expect([watch.state.failureCount, calls.resets]).toEqual([2, 0])
  })

  it('configures once per unconfigured stretch', async () => {
    const { watch, calls } = watchWith([
      { configured: false },
      { configured: false },
      { configured: true },
      { configured: false },
    ])
    await watch.check()
    await watch.check()
    expect(calls.configure).toBe(1)
    await watch.check()
    await watch.check()
    expect(calls.configure).toBe(2)
  })

  it.each([
    ['no company group', { companyId: '', studioId: 's-1' }],
    ['no studio', { companyId: 'c-1', studioId: '' }],
    ['the company-wide studio', { companyId: 'c-1', studioId: 'root' }],
  ])('never configures with %s', async (_n, station) => {
    const { watch, calls } = watchWith([{ configured: false }], station)
    await watch.check()
    expect(calls.configure).toBe(0)
  })

  it('keeps the studio-selection message for one staff access; other failures are only logged', async () => {
    const first = watchWith([{ configured: false }])
    first.configureFails('studio')
    await first.watch.check()
    expect(first.watch.takePendingStudioMessage()).toBe(
      'text of auto.services.offline.data.service.364',
    )
    expect(first.watch.takePendingStudioMessage()).toBe('')

    const second = watchWith([{ configured: false }, { configured: false }])
    second.configureFails('other')
    await second.watch.check()
    await second.watch.check()
    expect([second.calls.logs, second.calls.configure]).toEqual([1, 1])
    expect(second.watch.takePendingStudioMessage()).toBe('')
  })

  it('takes a new company image as the logo', async () => {
    const { watch, company } = watchWith([
      { currentCompanyImageUrl: '/new.png' },
      { currentCompanyImageUrl: '' },
    ])
    await watch.check()
    expect(company()).toEqual({ id: 'c-1', logoUrl: '/new.png' })
    await watch.check()
    expect(company()).toEqual({ id: 'c-1', logoUrl: '/new.png' })
  })

  it('skips a tick while a check is in flight', async () => {
    const { watch, deps } = watchWith([{}])
    const first = watch.check()
    await watch.check()
    await first
    expect(deps.healthcheck).toHaveBeenCalledTimes(1)
  })
})

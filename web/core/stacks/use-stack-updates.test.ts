import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  installDesktopBridgeFake,
  removeDesktopBridgeFake,
  type ScriptedAnswer,
} from '@/testing/desktop-bridge-fake'
import { stackUpdateTargets } from './stack-targets'
import {
  HOURLY_CHECK_MS,
  PENDING_STACK_UPDATES_KEY,
  resetStackUpdatesForTests,
  useStackUpdates,
} from './use-stack-updates'

const [api, replication] = stackUpdateTargets()

function fake(answers: Record<string, ScriptedAnswer | ScriptedAnswer[]>) {
  return installDesktopBridgeFake({ answers })
}

/** The bridge answers pull_and_check_image per image, which a list per command cannot. */
function pullAnswers(byImage: Record<string, ScriptedAnswer>) {
  const control = fake({})
  const w = window as unknown as { __ORVANTA_BRIDGE__: { invoke: unknown } }
  const original = w.__ORVANTA_BRIDGE__
  const invoke = (cmd: string, args?: Record<string, unknown>) => {
    if (cmd === 'pull_and_check_image') {
      control.calls.push({ cmd, args: { ...args } })
      const a = byImage[String(args?.image)]
      if (!a) return Promise.reject('no answer')
      if ('error' in a) return Promise.reject(a.error)
      if ('result' in a) return Promise.resolve(a.result)
      return new Promise(() => {})
    }
    return (original as { invoke: (c: string, a?: unknown) => Promise<unknown> }).invoke(cmd, args)
  }
  ;(window as unknown as Record<string, unknown>).__ORVANTA_BRIDGE__ = { ...original, invoke }
  return control
}

const update = (hasUpdate: boolean): ScriptedAnswer => ({
  result: { image: 'x', hasUpdate, digestBefore: 'a', digestAfter: hasUpdate ? 'b' : 'a' },
})

beforeEach(() => {
  localStorage.clear()
  resetStackUpdatesForTests()
})
afterEach(() => {
  removeDesktopBridgeFake()
  resetStackUpdatesForTests()
  vi.useRealTimers()
})

describe('useStackUpdates', () => {
  it('names the two updatable stacks with their images and services', () => {
    expect(stackUpdateTargets('reg.example')).toEqual([
      {
        stack: 'orvanta-api',
        image: 'reg.example/brenmoor/brenmoor-api:develop',
        serviceName: 'orvanta-api_orvanta-api',
      },
      {
        stack: 'orvanta-replication',
        image: 'reg.example/orvanta/replication:latest',
        serviceName: 'orvanta-replication_orvanta-replication',
      },
    ])
  })

  it('marks what a check found, keeps it across a later "no update" and a reload', async () => {
    pullAnswers({ [api!.image]: update(true), [replication!.image]: update(false) })
    const s = useStackUpdates()
    const before = s.pendingUpdates.value
    await s.checkForUpdates()
    expect([...s.pendingUpdates.value]).toEqual(['orvanta-api'])
    expect(s.pendingUpdates.value).not.toBe(before)
    expect(s.checkingUpdates.value).toBe(false)

    // The image is pulled now, so the next check sees no difference; the service still runs the old one.
    pullAnswers({ [api!.image]: update(false), [replication!.image]: update(false) })
    await s.checkForUpdates()
    expect([...s.pendingUpdates.value]).toEqual(['orvanta-api'])

    resetStackUpdatesForTests()
    expect([...useStackUpdates().pendingUpdates.value]).toEqual(['orvanta-api'])
    expect(JSON.parse(localStorage.getItem(PENDING_STACK_UPDATES_KEY)!)).toEqual(['orvanta-api'])
  })

  it('leaves the pending set unchanged when both checks fail, and one failure spares the other', async () => {
    localStorage.setItem(PENDING_STACK_UPDATES_KEY, JSON.stringify(['orvanta-replication']))
    pullAnswers({ [api!.image]: { error: 'engine down' }, [replication!.image]: { error: 'x' } })
    const s = useStackUpdates()
    await expect(s.checkForUpdates()).resolves.toBeUndefined()
    expect([...s.pendingUpdates.value]).toEqual(['orvanta-replication'])
    expect(s.checkingUpdates.value).toBe(false)

    pullAnswers({ [api!.image]: update(true), [replication!.image]: { error: 'x' } })
    await s.checkForUpdates()
    expect([...s.pendingUpdates.value].sort()).toEqual(['orvanta-api', 'orvanta-replication'])
  })

  it('never runs two checks at once', async () => {
    const control = pullAnswers({
      [api!.image]: { hang: true },
      [replication!.image]: update(true),
    })
    const s = useStackUpdates()
    void s.checkForUpdates()
    await s.checkForUpdates()
    expect(control.calls.filter((c) => c.cmd === 'pull_and_check_image')).toHaveLength(2)
    expect(s.checkingUpdates.value).toBe(true)
  })

  it('redeploys a pending stack and clears it only on success', async () => {
    localStorage.setItem(PENDING_STACK_UPDATES_KEY, JSON.stringify(['orvanta-api']))
    const control = fake({ redeploy_service: [{ error: 'no such service' }, { result: null }] })
    const s = useStackUpdates()
    await expect(s.redeployStack('orvanta-api')).rejects.toThrow('no such service')
    expect([...s.pendingUpdates.value]).toEqual(['orvanta-api'])
    expect(s.redeployingStack.value).toBeNull()
    await s.redeployStack('orvanta-api')
    expect(s.pendingUpdates.value.size).toBe(0)
    expect(localStorage.getItem(PENDING_STACK_UPDATES_KEY)).toBeNull()
    expect(control.calls[1]).toEqual({
      cmd: 'redeploy_service',
      args: { image: api!.image, serviceName: 'orvanta-api_orvanta-api' },
    })
  })

  it('fetchAndRedeployStack pulls first and stops at a failed pull', async () => {
    localStorage.setItem(PENDING_STACK_UPDATES_KEY, JSON.stringify(['orvanta-replication']))
    const control = fake({
      pull_and_check_image: [{ error: 'pull denied' }, { result: { hasUpdate: false } }],
      redeploy_service: { result: null },
    })
    const s = useStackUpdates()
    await expect(s.fetchAndRedeployStack('orvanta-replication')).rejects.toThrow('pull denied')
    expect(control.calls.map((c) => c.cmd)).toEqual(['pull_and_check_image'])
    await s.fetchAndRedeployStack('orvanta-replication')
    expect(control.calls.map((c) => c.cmd)).toEqual([
      'pull_and_check_image',
      'pull_and_check_image',
      'redeploy_service',
    ])
    expect(s.pendingUpdates.value.size).toBe(0)
  })

  it('redeployAllPending does nothing when empty and stops at the first failure', async () => {
    const control = fake({ redeploy_service: { error: 'swarm down' } })
    const s = useStackUpdates()
    await s.redeployAllPending()
    expect(control.calls).toHaveLength(0)

    localStorage.setItem(
      PENDING_STACK_UPDATES_KEY,
      JSON.stringify(['orvanta-api', 'orvanta-replication']),
    )
    resetStackUpdatesForTests()
    const t = useStackUpdates()
    await expect(t.redeployAllPending()).rejects.toThrow('swarm down')
    expect(control.calls).toHaveLength(1)
    expect([...t.pendingUpdates.value]).toEqual(['orvanta-api', 'orvanta-replication'])
  })

  it('starts one hourly timer and one immediate check however often it is asked', async () => {
    vi.useFakeTimers()
    const control = fake({ pull_and_check_image: update(false) })
    const s = useStackUpdates()
    s.startHourlyCheck()
    useStackUpdates().startHourlyCheck()
    await vi.advanceTimersByTimeAsync(0)
    expect(control.calls).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(HOURLY_CHECK_MS)
    expect(control.calls).toHaveLength(4)
    s.stopHourlyCheck()
    await vi.advanceTimersByTimeAsync(HOURLY_CHECK_MS)
    expect(control.calls).toHaveLength(4)
  })

  it('drops stored names that are no updatable stack', () => {
    localStorage.setItem(
      PENDING_STACK_UPDATES_KEY,
      JSON.stringify(['orvanta-db', 7, 'orvanta-api']),
    )
    expect([...useStackUpdates().pendingUpdates.value]).toEqual(['orvanta-api'])
    localStorage.setItem(PENDING_STACK_UPDATES_KEY, '{not json')
    resetStackUpdatesForTests()
    expect(useStackUpdates().pendingUpdates.value.size).toBe(0)
  })
})

// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ApiFailure } from '@/services/api-client'
import { GymStation, KEY_TIMEOUT_MS, TAP_TIMEOUT_MS } from './gym-station'
import { gymEntrySettings } from './gym-settings'

const CODE = 'users/u-1/passes/p-1'

function deferred<T>() {
  let resolve!: (v: T) => void
  let reject!: (e: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

function refused(status: number, message?: string) {
  return new ApiFailure('answer', 'failed', {
    status,
    statusText: '',
    headers: {},
    body: message === undefined ? {} : { message },
  })
}

describe('GymStation', () => {
  let post: ReturnType<typeof vi.fn<(path: string) => Promise<unknown>>>
  let station: GymStation

  beforeEach(() => {
    vi.useFakeTimers({ now: new Date(2026, 0, 1, 7, 30) })
    post = vi.fn<(path: string) => Promise<unknown>>(async () => ({
      user: { fullName: 'Kovács Anna' },
    }))
    station = new GymStation({ post, t: (k) => k })
  })
  afterEach(() => {
    station.dispose()
    gymEntrySettings.demoPass = null
    vi.useRealTimers()
  })

  function type(text: string) {
    for (const ch of text) station.onKey(ch)
  }

  it('reads a keyboard code on Enter, accepts it after the back end did, and closes after 10 s', async () => {
    station.openPassDialog()
    type(CODE)
    expect(station.onKey('Enter')).toBe(true)
    expect(station.state.validating).toBe(true)
    expect(station.state.accepted).toBe(false)
    await vi.advanceTimersByTimeAsync(0)
    expect(post).toHaveBeenCalledWith('/kiosk/users/u-1/passes/p-1/consume-occasion')
    expect(station.state).toMatchObject({ accepted: true, validating: false, countdown: 10 })
    expect(station.state.entries[0]).toMatchObject({
      name: 'Kovács Anna',
      barcode: CODE,
      allowed: true,
    })
    await vi.advanceTimersByTimeAsync(9000)
    expect(station.state).toMatchObject({ passOpen: true, countdown: 1 })
    await vi.advanceTimersByTimeAsync(1000)
    expect(station.state).toMatchObject({
      passOpen: false,
      accepted: false,
      scannedCode: '',
      countdown: 10,
    })
    expect(station.timersRunning).toBe(0)
  })

  it('hands the key buffer over after a 500 ms pause and ignores keys with modifiers', async () => {
    station.openPassDialog()
    type('users/u-1/')
    station.onKey('x', { ctrl: true })
    station.onKey('Shift')
    type('passes/p-1')
    await vi.advanceTimersByTimeAsync(KEY_TIMEOUT_MS - 1)
    expect(post).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(post).toHaveBeenCalledWith('/kiosk/users/u-1/passes/p-1/consume-occasion')
  })

  it('ignores keys and standard input while the dialog is closed', async () => {
    expect(station.onKey('Enter')).toBe(false)
    type(CODE)
    station.onStdinCode(CODE)
    await vi.advanceTimersByTimeAsync(1000)
    expect(post).not.toHaveBeenCalled()
    expect(station.state.keyBuffer).toBe('')
  })

  it('Enter with nothing typed shows the unreadable-code text and logs nothing', () => {
    station.openPassDialog()
    const before = station.state.entries.length
    station.onKey('Enter')
    expect(station.state.errorText).toBe('auto.fitnessapp.51')
    expect(station.state.entries).toHaveLength(before)
  })

  it('a code without ids never reaches the back end and is logged as refused', () => {
    station.openPassDialog()
    station.onStdinCode('5901000000000')
    expect(post).not.toHaveBeenCalled()
    expect(station.state.errorText).toBe('auto.fitnessapp.52')
    expect(station.state.scannedCode).toBe('5901000000000')
    expect(station.state.entries[0]).toMatchObject({ allowed: false, name: '-' })
  })

  it.each([
    [refused(404), 'auto.fitnessapp.53'],
    [refused(403, 'más ügyfélé'), 'auto.fitnessapp.54'],
    [refused(400, 'A bérlet alkalmai elfogytak.'), 'A bérlet alkalmai elfogytak.'],
    [new ApiFailure('transport', 'Network Error'), 'auto.fitnessapp.56'],
  ])('a refusal (%s) shows %s and logs a refused attempt', async (failure, text) => {
    post.mockRejectedValueOnce(failure)
    station.openPassDialog()
    station.onStdinCode(CODE)
    await vi.advanceTimersByTimeAsync(0)
    expect(station.state).toMatchObject({ accepted: false, validating: false, errorText: text })
    expect(station.state.entries[0]).toMatchObject({ allowed: false, name: '-', barcode: CODE })
  })

  it('drops standard-input codes during a validation; keyboard codes start a second call', async () => {
    const first = deferred<unknown>()
    post.mockReturnValueOnce(first.promise)
    station.openPassDialog()
    station.onStdinCode(CODE)
    station.onStdinCode('users/u-2/passes/p-2')
    expect(post).toHaveBeenCalledTimes(1)
    type('users/u-3/passes/p-3')
    station.onKey('Enter')
    expect(post).toHaveBeenCalledTimes(2)
    first.resolve({ user: { name: 'A' } })
    await vi.advanceTimersByTimeAsync(0)
    expect(station.state.accepted).toBe(true)
  })

  it('an answer after the dialog closed is logged but changes no dialog', async () => {
    const pending = deferred<unknown>()
    post.mockReturnValueOnce(pending.promise)
    station.openPassDialog()
    station.onStdinCode(CODE)
    station.closePassDialog()
    pending.resolve({ user: { name: 'Késő' } })
    await vi.advanceTimersByTimeAsync(0)
    expect(station.state).toMatchObject({ passOpen: false, accepted: false, validating: false })
    expect(station.state.entries[0]).toMatchObject({ name: 'Késő', allowed: true })
    expect(station.timersRunning).toBe(0)
  })

  it('five taps within 2.5 s pauses check the configured demonstration pass at the back end', async () => {
    gymEntrySettings.demoPass = { userId: 'u-1', passId: 'p-demo' }
    station.openPassDialog()
    for (let i = 0; i < 4; i += 1) {
      station.onScanTargetTap()
      await vi.advanceTimersByTimeAsync(TAP_TIMEOUT_MS - 1)
    }
    expect(station.state.tapCount).toBe(4)
    station.onScanTargetTap()
    expect(station.state.scannedCode).toBe('DEMO-BERLET-0001')
    await vi.advanceTimersByTimeAsync(0)
    expect(post).toHaveBeenCalledWith('/kiosk/users/u-1/passes/p-demo/consume-occasion')
    expect(station.state.accepted).toBe(true)
    expect(station.state.tapCount).toBe(0)
  })

  it('a pause of 2.5 s starts the tap count again; without a demonstration pass nothing is accepted', async () => {
    station.openPassDialog()
    for (let i = 0; i < 4; i += 1) station.onScanTargetTap()
    await vi.advanceTimersByTimeAsync(TAP_TIMEOUT_MS)
    expect(station.state.tapCount).toBe(0)
    for (let i = 0; i < 5; i += 1) station.onScanTargetTap()
    await vi.advanceTimersByTimeAsync(0)
    expect(post).not.toHaveBeenCalled()
    expect(station.state).toMatchObject({ accepted: false, errorText: 'auto.fitnessapp.52' })
  })

  it('a later code while accepted keeps the accepted look and adds its error', async () => {
    station.openPassDialog()
    station.onStdinCode(CODE)
    await vi.advanceTimersByTimeAsync(0)
    post.mockRejectedValueOnce(refused(404))
    station.onStdinCode(CODE)
    await vi.advanceTimersByTimeAsync(0)
    expect(station.state).toMatchObject({ accepted: true, errorText: 'auto.fitnessapp.53' })
  })

  it('runs an hour of scans unattended without a stuck state or growing log', async () => {
    let n = 0
    post.mockImplementation(async () => {
      n += 1
      if (n % 3 === 0) throw refused(400, 'Elfogyott')
      if (n % 7 === 0) return new Promise(() => {}) // an answer that never comes
      return { user: { fullName: `Tag ${n}` } }
    })
    for (let minute = 0; minute < 60; minute += 1) {
      station.openPassDialog()
      if (minute % 2 === 0) station.onStdinCode(`users/u-${minute}/passes/p-${minute}`)
      else {
        type(`users/u-${minute}/passes/p-${minute}`)
        station.onKey('Enter')
      }
      await vi.advanceTimersByTimeAsync(30_000)
      // Whatever happened, the dialog is closed by the countdown or by the member walking away.
      if (station.state.passOpen) station.closePassDialog()
      expect(station.state).toMatchObject({ validating: false, accepted: false, keyBuffer: '' })
      expect(station.timersRunning).toBe(0)
      await vi.advanceTimersByTimeAsync(30_000)
    }
    expect(station.state.entries.length).toBeLessThanOrEqual(20)
    expect(vi.getTimerCount()).toBe(0)
  })
})

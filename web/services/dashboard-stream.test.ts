import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { LOCAL_INSTANCE_KEY } from './environment'
import {
  DASHBOARD_STREAM_REOPEN_MS,
  openDashboardStream,
  type DashboardStreamDeps,
} from './dashboard-stream'
import { FakeSource } from './testing/fake-event-source'

let sources: FakeSource[] = []
const deps: DashboardStreamDeps = {
  createSource: (url) => {
    const s = new FakeSource(url)
    sources.push(s)
    return s
  },
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
}

beforeEach(() => {
  vi.useFakeTimers()
  sources = []
  localStorage.setItem(LOCAL_INSTANCE_KEY, 'http://127.0.0.1:24015/')
})
afterEach(() => {
  vi.useRealTimers()
  localStorage.clear()
})

describe('the dashboard stream', () => {
  it('asks for the company only, and hands on named and unnamed status texts', () => {
    const seen: string[] = []
    const close = openDashboardStream('c 1&x', (text) => seen.push(text), deps)
    expect(sources[0]!.url).toBe('http://127.0.0.1:24015/sync/sse?companyId=c%201%26x')
    sources[0]!.emit('device_status', '{"deviceId":"d-1"}')
    sources[0]!.emit('message', 'plain')
    sources[0]!.emit('device_reservation', '{}')
    expect(seen).toEqual(['{"deviceId":"d-1"}', 'plain'])
    close()
    expect(openDashboardStream('', () => undefined, deps)).toBeTypeOf('function')
    expect(sources[1]!.url).toBe('http://127.0.0.1:24015/sync/sse?companyId=')
  })

  it('closes a failed stream and opens it again 1000 ms later, every time', () => {
    openDashboardStream('c-1', () => undefined, deps)
    for (let failure = 1; failure <= 3; failure += 1) {
      sources.at(-1)!.fail(0)
      expect(sources.at(-1)!.closed).toBe(true)
      vi.advanceTimersByTime(DASHBOARD_STREAM_REOPEN_MS - 1)
      expect(sources).toHaveLength(failure)
      vi.advanceTimersByTime(1)
      expect(sources).toHaveLength(failure + 1)
    }
  })

  it('ends for good when closed: no reopening, no late events', () => {
    const seen: string[] = []
    const close = openDashboardStream('c-1', (text) => seen.push(text), deps)
    const first = sources[0]!
    first.fail(0)
    close()
    vi.advanceTimersByTime(5000)
    expect(sources).toHaveLength(1)
    first.emit('device_status', 'late')
    expect(seen).toEqual([])
  })
})

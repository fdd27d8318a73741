import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  SYNC_EVENTS,
  SyncEventChannel,
  closeSyncEventChannel,
  openSyncEventChannel,
} from './sse-handler'
import { FakeSource } from './testing/fake-event-source'
import { LOCAL_INSTANCE_KEY } from './environment'

let sources: FakeSource[] = []
const createSource = (url: string) => {
  const s = new FakeSource(url)
  sources.push(s)
  return s
}

function windowEvents(names: readonly string[]) {
  const seen: Array<[string, unknown]> = []
  const off = names.map((name) => {
    const l = (e: Event) => seen.push([name, (e as CustomEvent).detail])
    window.addEventListener(name, l)
    return () => window.removeEventListener(name, l)
  })
  return { seen, stop: () => off.forEach((f) => f()) }
}

beforeEach(() => {
  sources = []
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  closeSyncEventChannel()
  vi.useRealTimers()
})

describe('event channel', () => {
  it('opens one stream per page at the local instance', () => {
    localStorage.setItem(LOCAL_INSTANCE_KEY, 'http://127.0.0.1:25001/')
    const a = openSyncEventChannel({ createSource })
    const b = openSyncEventChannel({ createSource })
    expect(b).toBe(a)
    expect(sources.map((s) => s.url)).toEqual(['http://127.0.0.1:25001/sync/sse'])
    localStorage.removeItem(LOCAL_INSTANCE_KEY)
  })

  it('re-sends known events parsed, in order, and drops the rest', () => {
    const events = windowEvents([...SYNC_EVENTS, 'socket_message', 'message'])
    new SyncEventChannel({ url: 'x', createSource }).open()
    const s = sources[0]!
    s.open()
    s.emit('device_status', '{"deviceId":7,"status":"ready"}')
    s.emit('socket_message', '{"a":1}')
    s.emit('message', '{"a":2}')
    s.emit('device_status', 'ready') // not JSON
    s.emit('device_reservation', '')
    s.emit('user_auth', '{"userId":"u-9"}')
    s.emit('employee_auth', '"auth:secret-token"')
    events.stop()
    expect(events.seen).toEqual([
      ['device_status', { deviceId: 7, status: 'ready' }],
      ['user_auth', { userId: 'u-9' }],
      ['employee_auth', 'auth:secret-token'],
    ])
  })

  it('logs the event name but never its data', () => {
    const log = vi.mocked(console.log)
    new SyncEventChannel({ url: 'x', createSource }).open()
    sources[0]!.open()
    sources[0]!.emit('employee_auth', '{"token":"secret-token"}')
    const printed = log.mock.calls.map((c) => c.map(String).join(' ')).join('\n')
    expect(printed).toContain('[SerialPort]: Message received employee_auth')
    expect(printed).toContain('Connected to sync SSE')
    expect(printed).not.toContain('secret-token')
  })

  it('leaves reconnecting to the stream client while it retries by itself', () => {
    vi.useFakeTimers()
    new SyncEventChannel({ url: 'x', createSource }).open()
    sources[0]!.fail(0)
    sources[0]!.fail(0)
    vi.advanceTimersByTime(60_000)
    expect(sources).toHaveLength(1)
    expect(vi.mocked(console.error)).toHaveBeenCalledTimes(1)
    expect(vi.mocked(console.error).mock.calls[0]![0]).toBe('Failed to connect to server')
  })

  it('reopens a stream the client gave up on, with growing pauses reset by a good connection', () => {
    vi.useFakeTimers()
    const events = windowEvents(['frontend'])
    new SyncEventChannel({ url: 'x', createSource }).open()
    const pauses: number[] = []
    let last = 0
    const waitForNext = () => {
      const count = sources.length
      let waited = 0
      while (sources.length === count && waited < 120_000) {
        vi.advanceTimersByTime(100)
        waited += 100
      }
      return waited
    }
    for (let i = 0; i < 7; i += 1) {
      sources[sources.length - 1]!.fail(2)
      expect(sources[sources.length - 1]!.closed).toBe(true)
      pauses.push(waitForNext())
    }
    expect(pauses).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000])
    last = sources.length - 1
    sources[last]!.open()
    sources[last]!.emit('frontend', '{"messageId":1}')
    sources[last]!.fail(2)
    expect(waitForNext()).toBe(1000)
    expect(events.seen).toEqual([['frontend', { messageId: 1 }]])
    events.stop()
  })

  it('stays closed once closed', () => {
    vi.useFakeTimers()
    const channel = new SyncEventChannel({ url: 'x', createSource })
    channel.open()
    sources[0]!.fail(2)
    channel.close()
    vi.advanceTimersByTime(60_000)
    expect(sources).toHaveLength(1)
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { stubFetch, header, type RecordedFetch } from '@/services/testing/fetch-stub'
import type { EventSourceLike } from '@/services/sse-handler'
import TvScreenApp from './TvScreenApp.vue'
import { machineStreamDeps } from './machine-stream'
import { resetLocalAvailability, tvClock } from './tv-data'

const COMPANY = 'c0a80001-0000-4000-8000-000000000001'

class FakeSource implements EventSourceLike {
  static all: FakeSource[] = []
  readyState = 1
  onopen: EventSourceLike['onopen'] = null
  onerror: EventSourceLike['onerror'] = null
  closed = false
  listeners = new Map<string, Array<(e: MessageEvent) => void>>()
  constructor(readonly url: string) {
    FakeSource.all.push(this)
  }
  addEventListener(type: string, fn: (e: MessageEvent) => void) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), fn])
  }
  close() {
    this.closed = true
    this.readyState = 2
  }
  send(type: string, data: unknown) {
    const text = typeof data === 'string' ? data : JSON.stringify(data)
    for (const fn of this.listeners.get(type) ?? []) fn(new MessageEvent(type, { data: text }))
  }
}

const studio = {
  id: 's-1',
  name: 'Napfény Belváros',
  openHourMonday: 8,
  openMinuteMonday: 0,
  closeHourMonday: 20,
  closeMinuteMonday: 0,
}
const devices = [
  { id: 'd-1', name: 'Szolárium 1', status: 'AVAILABLE', lampResetDate: '2026-01-10' },
  {
    id: 'd-2',
    name: 'Szolárium 2',
    status: 'browning',
    remaining: 120,
    intensity: 4,
    queueNumber: 7,
  },
  { id: 'd-3', placeNumber: '3', status: 'paused', remaining: 90 },
]

function answer(call: RecordedFetch, localUp: boolean) {
  if (call.path === '/hc') return localUp ? { body: {} } : { networkError: 'refused' }
  if (call.path === '/public/studios') return { body: { items: [studio], meta: {} } }
  if (call.path === '/public/studios/devices') return { body: devices }
  return { status: 404, body: { message: 'no' } }
}

function setStation(company: string | null, studioId: string | null) {
  if (company) localStorage.setItem('kestrow_AppState_company', JSON.stringify({ id: company }))
  if (studioId) localStorage.setItem('kestrow_AppState', JSON.stringify({ id: studioId }))
}

describe('TvScreenApp', () => {
  beforeEach(() => {
    localStorage.clear()
    FakeSource.all = []
    machineStreamDeps.createSource = (url) => new FakeSource(url)
    resetLocalAvailability()
    vi.useFakeTimers({ now: new Date(2026, 5, 1, 19, 58, 30) }) // a Monday
    tvClock.now = () => Date.now()
  })
  afterEach(() => {
    vi.useRealTimers()
    vi.unstubAllGlobals()
  })

  function mountApp() {
    const pinia = createPinia()
    setActivePinia(pinia)
    return mount(TvScreenApp, { global: { plugins: [pinia] }, attachTo: document.body })
  }

  it('names what is missing and asks for nothing', async () => {
    const fetch = stubFetch({ body: {} })
    setStation(null, null)
    const w = mountApp()
    expect(w.get('[data-testid="tv-config-error"]').text()).toBe(
      'Hiba: hiányzó TV konfiguráció: company, studio',
    )
    await flushPromises()
    expect(fetch.calls).toEqual([])
    w.unmount()
  })

  it('shows cards from the local service, follows ticks and pushed events, and cleans up', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
    const fetch = stubFetch((call) => answer(call, true))
    setStation(COMPANY, 's-1')
    const w = mountApp()
    await vi.advanceTimersByTimeAsync(0)
    await flushPromises()

    const cards = w.findAll('[data-testid="tv-machine"]')
    expect(cards.map((c) => [c.attributes('data-place'), c.attributes('data-status')])).toEqual([
      ['1', 'free'],
      ['2', 'occupied'],
      ['3', 'occupied'],
    ])
    expect(cards[0]!.find('[data-testid="tv-ready"]').text()).toBe('Készen áll')
    expect(cards[1]!.get('[data-testid="tv-sequence"]').text()).toBe('Sorszám #07')
    expect(cards[1]!.get('[data-testid="tv-waiting"]').text()).toBe('10:00') // 2:00 + 3:00 + 5:00
    const pausedNodes = cards[2]!.findAll('[data-testid="tv-phase"]')
    expect(pausedNodes[1]!.text()).toContain('Szünet')
    expect(pausedNodes[1]!.attributes('data-state')).toBe('active')
    expect(w.get('[data-testid="tv-studio-name"]').text()).toBe('#Napfény Belváros')
    expect(w.get('[data-testid="tv-lamp-date"]').text()).toContain('2026. 01. 10.')
    expect(w.get('[data-testid="tv-open-badge"]').text()).toBe('NYITVA')
    expect(w.get('[data-testid="tv-price"]').text()).toContain('240 Ft/perc')

    // Every request went to the local service with the station's headers. The three first
    // requests start together and check each on its own; the fourth reuses the answer.
    expect(fetch.calls.filter((c) => c.path === '/hc')).toHaveLength(3)
    expect(fetch.calls.filter((c) => c.path.startsWith('/public/'))).toHaveLength(4)
    const deviceCall = fetch.calls.find((c) => c.path === '/public/studios/devices')!
    expect(deviceCall.url.startsWith('http://127.0.0.1:24015/')).toBe(true)
    expect(header(deviceCall, 'X-Studio-Id')).toBe('s-1')
    expect(header(deviceCall, 'X-Company-Id')).toBe(COMPANY)
    expect(header(deviceCall, 'X-Mode')).toBe('kestrow')
    expect(header(deviceCall, 'Authorization')).toBeUndefined()

    const [source] = FakeSource.all
    expect(source!.url).toBe(`http://127.0.0.1:24015/sync/sse?companyId=${COMPANY}&studioId=s-1`)

    await vi.advanceTimersByTimeAsync(5000)
    expect(w.findAll('[data-testid="tv-waiting"]')[0]!.text()).toBe('9:55')
    expect(w.findAll('[data-testid="tv-waiting"]')[1]!.text()).toBe('9:30') // paused: no countdown

    source!.send('device_status', { placeNumber: 2, status: 'ready' })
    await flushPromises()
    const second = w.findAll('[data-testid="tv-machine"]')[1]!
    expect(second.attributes('data-status')).toBe('free')
    expect(second.find('[data-testid="tv-sequence"]').exists()).toBe(false)

    source!.send('message', { type: 'device_status', payload: { id: 'd-1', status: 'cooling' } })
    source!.send('message', 'not json')
    source!.send('device_status', { status: 'error' }) // neither id nor place: dropped
    await flushPromises()
    expect(w.findAll('[data-testid="tv-machine"]')[0]!.attributes('data-status')).toBe('occupied')
    expect(w.findAll('[data-testid="tv-machine"]')[2]!.attributes('data-status')).toBe('occupied')

    // 20:00 closes the studio at the next minute check.
    await vi.advanceTimersByTimeAsync(120_000)
    expect(w.get('[data-testid="tv-open-badge"]').text()).toBe('ZÁRVA')

    w.unmount()
    expect(source!.closed).toBe(true)
    expect(vi.getTimerCount()).toBe(0)
    expect(errors.mock.calls.filter((c) => c[0] === 'Machine SSE error:')).toHaveLength(1)
    errors.mockRestore()
  })

  it('reads through the back-end client when the local service is down, without retrying it', async () => {
    const fetch = stubFetch((call) => answer(call, false))
    setStation(COMPANY, 's-1')
    const w = mountApp()
    await vi.advanceTimersByTimeAsync(0)
    await flushPromises()
    expect(w.findAll('[data-testid="tv-machine"]')).toHaveLength(3)
    expect(fetch.calls.filter((c) => c.path === '/hc')).toHaveLength(3)
    const data = fetch.calls.filter((c) => c.path.startsWith('/public/'))
    expect(data.every((c) => !c.url.startsWith('http://127.0.0.1:24015/'))).toBe(true)
    w.unmount()
  })

  it('says so when the studio cannot be read, and leaves the machine area empty when devices fail', async () => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
    stubFetch((call) =>
      call.path === '/hc' ? { body: {} } : { status: 500, body: { message: 'down' } },
    )
    setStation(COMPANY, 's-1')
    const w = mountApp()
    await vi.advanceTimersByTimeAsync(0)
    await flushPromises()
    expect(w.get('[data-testid="tv-salon-error"]').text()).toBe(
      'Nem sikerült betölteni a stúdió adatokat.',
    )
    expect(w.get('[data-testid="tv-open-badge"]').text()).toBe('ZÁRVA')
    expect(w.find('[data-testid="tv-studio-name"]').exists()).toBe(false)
    expect(w.findAll('[data-testid="tv-machine"]')).toHaveLength(0)
    expect(errors.mock.calls.some((c) => c[0] === 'Failed to load studio devices:')).toBe(true)
    w.unmount()
    errors.mockRestore()
  })

  it(
    'runs an hour unattended: no extra timers, requests or stuck cards',
    { timeout: 20_000 },
    async () => {
      const fetch = stubFetch((call) => answer(call, true))
      setStation(COMPANY, 's-1')
      const w = mountApp()
      await vi.advanceTimersByTimeAsync(0)
      await flushPromises()
      const timers = vi.getTimerCount()
      const requests = fetch.calls.length
      const [source] = FakeSource.all
      for (let minute = 0; minute < 60; minute += 1) {
        source!.send('device_status', {
          id: 'd-2',
          status: minute % 2 === 0 ? 'browning' : 'ready',
          remaining: 600,
        })
        vi.advanceTimersByTime(60_000)
        await flushPromises()
      }
      expect(vi.getTimerCount()).toBe(timers)
      expect(fetch.calls.length).toBe(requests)
      expect(FakeSource.all).toHaveLength(1)
      const cards = w.findAll('[data-testid="tv-machine"]')
      expect(cards).toHaveLength(3)
      // The last update (minute 59) made d-2 ready; d-1 never changed.
      expect(cards[1]!.attributes('data-status')).toBe('free')
      expect(cards[0]!.attributes('data-status')).toBe('free')
      w.unmount()
      expect(vi.getTimerCount()).toBe(0)
    },
  )
})

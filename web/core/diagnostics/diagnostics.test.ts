import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { XhrLog, clearXhrLog, type XhrLogEntry } from '@/services/api-client'
import { listBeacons } from './beacon-requests'
import BeaconProgrammerPanel from './BeaconProgrammerPanel.vue'
import { formatCounter } from './replication-stats'
import ReplicationStatsPanel from './ReplicationStatsPanel.vue'
import XhrLogPanel from './XhrLogPanel.vue'

vi.mock('./beacon-requests', () => ({
  listBeacons: vi.fn(async () => [{ port: '/dev/ttyUSB0', status: { ble_active: true } }]),
  programBeacon: vi.fn(async () => ({ uuid: 'u' })),
}))

const plugins = () => [createCatalogues()]
const NBSP = /\s/g

afterEach(() => {
  clearXhrLog()
  vi.unstubAllGlobals()
})

describe('formatCounter', () => {
  it.each([
    [1234567, '1 234 567'],
    ['9007199254740993123', '9 007 199 254 740 993 123'],
    [null, '—'],
    [undefined, '—'],
    [0, '0'],
  ])('%s -> %s', (value, text) => {
    expect(formatCounter(value).replace(NBSP, ' ')).toBe(text)
  })
})

describe('BeaconProgrammerPanel', () => {
  it('lists the beacons without a studio id but programs only once the station has one', async () => {
    setActivePinia(createPinia())
    const w = mount(BeaconProgrammerPanel, { global: { plugins: plugins() } })
    await flushPromises()
    expect(listBeacons).toHaveBeenCalledTimes(1)
    await w.find('[data-testid="beacon-card"]').trigger('click')
    const program = () => w.find('[data-testid="beacon-program"]')
    expect(program().attributes('disabled')).toBeDefined()
    useAppState().setStudio({ id: 'studio-1' })
    await flushPromises()
    expect(program().attributes('disabled')).toBeUndefined()
    w.unmount()
  })
})

describe('ReplicationStatsPanel', () => {
  it('keeps only the answer of the latest request and shows the fixed text on failure', async () => {
    setActivePinia(createPinia())
    const resolvers: Array<(r: Response) => void> = []
    const urls: string[] = []
    vi.stubGlobal(
      'fetch',
      vi.fn((url: string, init: RequestInit) => {
        urls.push(url)
        return new Promise<Response>((resolve, reject) => {
          resolvers.push(resolve)
          init.signal?.addEventListener('abort', () => reject(new Error('aborted')))
        })
      }),
    )
    const w = mount(ReplicationStatsPanel, { global: { plugins: plugins() } })
    const select = w.find('[data-testid="replication-period"]')
    await select.setValue('1')
    await select.setValue('168')
    expect(urls.map((u) => new URL(u).searchParams.get('hours'))).toEqual(['24', '1', '168'])
    expect(new URL(urls[0]!).port).toBe('24016')
    const body = {
      generatedAt: '2026-09-15T10:00:00Z',
      since: '2026-09-08T10:00:00Z',
      schemas: [
        { schema: 'crm', local: { cursor: null, created: '9007199254740993' }, cloud: null },
        { schema: 'pos', local: null, cloud: null },
        null,
        'stray',
      ],
    }
    resolvers[2]!(new Response(JSON.stringify(body), { status: 200 }))
    await flushPromises()
    expect(w.find('[data-testid="replication-error"]').exists()).toBe(false)
    const boxes = w.findAll('[data-testid="replication-schema"]')
    expect(boxes[0]!.text()).toContain('Kezdeti adatletöltés még nem fejeződött be.')
    expect(boxes[0]!.text().replace(NBSP, ' ')).toContain('9 007 199 254 740 993')
    expect(boxes[0]!.text()).toContain('A felhő adatai nem érhetők el.')
    expect(boxes[1]!.text()).toContain('A helyi replikációs adatok még nem érhetők el.')
    // Entries that are no schema record are left out instead of breaking the panel.
    expect(boxes).toHaveLength(2)

    await w.find('[data-testid="replication-refresh"]').trigger('click')
    resolvers[3]!(new Response('oops', { status: 500 }))
    await flushPromises()
    expect(w.find('[data-testid="replication-error"]').text()).toContain(
      'A replikációs API nem érhető el.',
    )
  })
})

describe('XhrLogPanel', () => {
  const entry = (over: Partial<XhrLogEntry>): XhrLogEntry => ({
    id: Math.random().toString(),
    startedAt: '',
    state: 'success',
    request: { url: 'http://h/x', method: 'GET', headers: {}, query: {}, body: null },
    ...over,
  })

  it('words each entry and follows the log live', async () => {
    const w = mount(XhrLogPanel, { global: { plugins: plugins() } })
    expect(w.find('[data-testid="xhr-empty"]').text()).toBe('Még nincs naplózott kérés.')
    XhrLog.unshift(
      entry({ state: 'pending' }),
      entry({
        state: 'error',
        durationMs: 5,
        response: { statusText: 'Network', headers: {}, body: null },
      }),
      entry({
        durationMs: 12,
        response: { status: 201, statusText: 'Created', headers: {}, body: '<i>x</i>' },
      }),
      entry({ durationMs: 1 }),
    )
    await flushPromises()
    const badges = w.findAll('[data-testid="xhr-badge"]').map((b) => b.text())
    expect(badges).toEqual(['Folyamatban', 'Hiba', '201', 'Kész'])
    expect(w.findAll('[data-testid="xhr-duration"]').map((d) => d.text())).toEqual([
      '…',
      '5 ms',
      '12 ms',
      '1 ms',
    ])
    await w.findAll('[data-testid="xhr-row"]')[0]!.trigger('click')
    await w.findAll('[data-testid="xhr-row"]')[2]!.trigger('click')
    const details = w.findAll('[data-testid="xhr-detail"]')
    expect(details[0]!.text()).toContain('Folyamatban')
    expect(details[1]!.text()).toContain('201 Created')
    expect(details[1]!.find('i').exists()).toBe(false)
    await w.find('[data-testid="xhr-clear"]').trigger('click')
    expect(w.find('[data-testid="xhr-empty"]').exists()).toBe(true)
  })
})

// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { createCatalogues } from '@/core/i18n'
import { ApiFailure } from '@/services/api-client'
import { createNetworkDiscovery, readDiscovery, type DiscoveryClient } from './network-discovery'
import { pingTexts, type PingRequest } from './ping-state'

const t = createCatalogues().global.t as (key: string) => string
const texts = { ...pingTexts(t), loadFailed: t('machines.network.loadFailed.unknown') }

interface Pending<T> {
  resolve: (v: T) => void
  reject: (e: unknown) => void
}
function deferred<T>() {
  let pending!: Pending<T>
  const promise = new Promise<T>((resolve, reject) => (pending = { resolve, reject }))
  return { promise, ...pending }
}

/** A client whose every answer the test gives by hand, in any order. */
function scriptedClient() {
  const loads: Array<Pending<unknown>> = []
  const pings: Array<{ request: PingRequest } & Pending<unknown>> = []
  const client: DiscoveryClient = {
    load: () => {
      const d = deferred<unknown>()
      loads.push(d)
      return d.promise
    },
    ping: (request) => {
      const d = deferred<unknown>()
      pings.push({ request, ...d })
      return d.promise
    },
  }
  return { client, loads, pings }
}
const settle = () => new Promise((r) => setTimeout(r, 0))

const DEVICES = [
  { id: 'a', type: 'kestrow', legacyIp: '10.0.0.1', legacyPort: '80', current: true },
  { id: 'b', type: 'terminal', legacyIp: '10.0.0.2', legacyPort: '9100' },
  { id: 'c', type: 'safe' },
  { id: 'd', type: 'stand_up_tanning_bed', pingable: true },
]

describe('network discovery', () => {
  it('reads missing or malformed lists as empty', () => {
    expect(readDiscovery(null)).toEqual({ devices: [], connections: [] })
    expect(readDiscovery({ devices: [{ id: 1 }, 'x', null], connections: 'no' })).toEqual({
      devices: [{ id: 1 }],
      connections: [],
    })
  })

  it('shows the map at once and pings every pingable device in parallel', async () => {
    const { client, loads, pings } = scriptedClient()
    const model = createNetworkDiscovery(client, texts)
    const loading = model.load()
    expect(model.loading.value).toBe(true)
    loads[0]!.resolve({ devices: DEVICES })
    await loading
    expect(model.loading.value).toBe(false)
    expect(pings.map((p) => p.request)).toEqual([
      { ip: '10.0.0.1', port: 80 },
      { ip: '10.0.0.2', port: 9100 },
      { ip: null, port: null },
    ])
    expect(Object.fromEntries(Object.entries(model.pings).map(([k, s]) => [k, s.status]))).toEqual({
      a: 'loading',
      b: 'loading',
      c: 'skipped',
      d: 'loading',
    })
    expect(model.pings.c!.message).toBe('Nincs IP/port')

    // The answers come back out of order; each settles only its own device.
    pings[2]!.resolve({ success: true })
    pings[1]!.reject(new Error('Failed to fetch'))
    await settle()
    expect(model.pings.a!.status).toBe('loading')
    expect(model.pings.b).toMatchObject({ status: 'error', message: 'Nem elérhető' })
    expect(model.pings.d).toMatchObject({ status: 'success' })
    pings[0]!.resolve({ success: true, current: true })
    await settle()
    expect(model.pings.a).toEqual({ status: 'success', current: true, pingable: true })
  })

  it('resets the ping states at a reload and drops every answer of the earlier load', async () => {
    const { client, loads, pings } = scriptedClient()
    const model = createNetworkDiscovery(client, texts)
    const first = model.load()
    loads[0]!.resolve({ devices: DEVICES.slice(0, 2) })
    await first
    pings[0]!.resolve({ success: true })
    await settle()
    expect(model.pings.a!.status).toBe('success')

    const second = model.load()
    loads[1]!.resolve({ devices: DEVICES.slice(0, 2) })
    await second
    expect([model.pings.a!.status, model.pings.b!.status]).toEqual(['loading', 'loading'])
    // The first load's ping of b answers late: it must not touch the new state.
    pings[1]!.resolve({ success: true })
    await settle()
    expect(model.pings.b!.status).toBe('loading')
    pings[3]!.resolve({ success: false })
    await settle()
    expect(model.pings.b!.status).toBe('error')
  })

  it('keeps the newer answer when two loads overlap', async () => {
    const { client, loads } = scriptedClient()
    const model = createNetworkDiscovery(client, texts)
    const older = model.load()
    const newer = model.load()
    loads[1]!.resolve({ devices: [{ id: 'new' }] })
    await newer
    loads[0]!.resolve({ devices: [{ id: 'old' }] })
    await older
    expect(model.devices.value).toEqual([{ id: 'new' }])
  })

  it('a ping of its own replaces only that device, and a device without address asks nothing', async () => {
    const { client, loads, pings } = scriptedClient()
    const model = createNetworkDiscovery(client, texts)
    const loading = model.load()
    loads[0]!.resolve({ devices: DEVICES })
    await loading
    for (const p of pings) p.resolve({ success: true })
    await settle()
    void model.ping('c')
    expect(pings).toHaveLength(3)
    void model.ping('b')
    expect(model.pings.b!.status).toBe('loading')
    expect(model.pings.a!.status).toBe('success')
    pings[3]!.reject(
      new ApiFailure('answer', 'HTTP 504', {
        status: 504,
        statusText: '',
        headers: {},
        body: { message: 'Időtúllépés' },
      }),
    )
    await settle()
    expect(model.pings.b).toMatchObject({ status: 'error', message: 'Időtúllépés' })
  })

  it.each([
    [
      new ApiFailure('answer', 'HTTP 500', {
        status: 500,
        statusText: '',
        headers: {},
        body: { message: 'A szolgáltatás nem fut' },
      }),
      'A szolgáltatás nem fut',
    ],
    [
      new Error('Failed to fetch'),
      'Ismeretlen hiba történt a hálózati felderítés lekérése közben.',
    ],
  ])('a failed load says %s', async (failure, message) => {
    const { client, loads } = scriptedClient()
    const model = createNetworkDiscovery(client, texts)
    const loading = model.load()
    loads[0]!.reject(failure)
    await loading
    expect(model.error.value).toBe(message)
    expect(model.loading.value).toBe(false)
  })
})

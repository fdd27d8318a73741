// @vitest-environment node
import { get as httpGet, type IncomingMessage } from 'node:http'
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { sendJson, demoSeed as seed } from './demo-platform.ts'

let platform: Platform
let api = ''

const call = (
  method: string,
  path: string,
  opts: { body?: unknown; station?: string; studio?: string } = {},
) =>
  sendJson(api + path, method, opts.body, {
    'X-Studio-Id': opts.studio ?? 's-1',
    ...(opts.station ? { 'X-Device-Id': opts.station } : {}),
  })

/** An open stream of the local data service; `frames` collects what arrived. */
function openStream(query: string) {
  return new Promise<{ frames: string[]; ended: Promise<void> }>((resolve) => {
    httpGet(`${platform.url('lds')}/sync/sse${query}`, (res: IncomingMessage) => {
      const frames: string[] = []
      res.setEncoding('utf8')
      res.on('data', (chunk: string) => frames.push(chunk))
      resolve({ frames, ended: new Promise((done) => res.on('end', () => done())) })
    })
  })
}

const until = async (check: () => boolean) => {
  for (let i = 0; i < 100 && !check(); i += 1) await new Promise((r) => setTimeout(r, 10))
}

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed, requireAuth: false })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('beds of the dashboard', () => {
  it('lists only the tanning beds of the studio in the headers', async () => {
    expect((await call('GET', '/devices/beds')).body.map((d: any) => d.id)).toEqual([
      'd-1',
      'd-2',
      'd-3',
    ])
    expect(
      (await call('GET', '/devices/beds', { studio: 's-2' })).body.map((d: any) => d.id),
    ).toEqual(['d-4', 'd-5', 'd-6'])
  })

  it('a bed is held by the first station; others get 409 until it releases, each change announced', async () => {
    const stream = await openStream('')
    expect((await call('POST', '/devices/d-1/reserve', { station: 'st-a' })).status).toBe(201)
    expect((await call('POST', '/devices/d-1/reserve', { station: 'st-a' })).status).toBe(201)
    expect((await call('POST', '/devices/d-1/reserve', { station: 'st-b' })).status).toBe(409)
    expect((await call('POST', '/devices/d-1/unreserve', { station: 'st-b' })).status).toBe(409)
    expect(platform.store.get('devices', 'd-1')).toMatchObject({
      reserved: true,
      reservedBy: 'st-a',
    })
    expect((await call('POST', '/devices/d-1/unreserve', { station: 'st-a' })).status).toBe(201)
    expect((await call('POST', '/kiosk/devices/d-1/reserve', { station: 'st-b' })).status).toBe(201)
    await until(() => stream.frames.join('').split('event: device_reservation').length > 4)
    const events = stream.frames
      .join('')
      .split('\n')
      .filter((l) => l.startsWith('data: '))
      .map((l) => JSON.parse(l.slice(6)))
    expect(events).toEqual([
      { deviceId: 'st-a', tanningBedDeviceId: 'd-1', reserved: true },
      { deviceId: 'st-a', tanningBedDeviceId: 'd-1', reserved: true },
      { deviceId: 'st-a', tanningBedDeviceId: 'd-1', reserved: false },
      { deviceId: 'st-b', tanningBedDeviceId: 'd-1', reserved: true },
    ])
  })

  it.each([
    ['a station without its id', '/devices/d-1/reserve', undefined, undefined, 400],
    ['a device that is no bed', '/devices/d-cr-1/reserve', 'st-a', undefined, 400],
    ['an unknown bed', '/devices/d-x/hard-reset', 'st-a', undefined, 404],
    [
      'a cleaning time that is no number',
      '/devices/d-1/cleaning-reset',
      'st-a',
      { elapsedSeconds: 'x' },
      400,
    ],
  ])('refuses %s', async (_n, path, station, body, status) => {
    expect((await call('POST', path, { station, body })).status).toBe(status)
  })

  it('a cleaning confirmation makes the bed ready; start and stop answer for beds', async () => {
    platform.store.get('devices', 'd-2').status = 'cleaning'
    expect(
      (await call('POST', '/devices/d-2/cleaning-reset', { body: { elapsedSeconds: 75 } })).status,
    ).toBe(201)
    expect(platform.store.get('devices', 'd-2').status).toBe('ready')
    // The kiosk's confirmation carries no cleaning time.
    platform.store.get('devices', 'd-2').status = 'cleaning'
    expect((await call('POST', '/devices/d-2/cleaning-reset')).status).toBe(201)
    expect(platform.store.get('devices', 'd-2').status).toBe('ready')
    expect(platform.store.get('devices', 'd-2').lastCleaningSeconds).toBe(75)
    expect((await call('POST', '/devices/d-2/button-press')).status).toBe(201)
    expect((await call('POST', '/devices/d-2/hard-reset')).status).toBe(201)
  })
})

describe('controls for one test', () => {
  it('ends the open streams, only those matching when asked', async () => {
    await fetch(`${api}/__control/events`, { method: 'DELETE' })
    const mine = await openStream('?companyId=c-1')
    const other = await openStream('')
    const res = await fetch(`${api}/__control/events`, {
      method: 'DELETE',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ match: { companyId: 'c-1' } }),
    })
    expect(await res.json()).toEqual({ ended: 1 })
    await mine.ended
    expect(platform.sseClientCount()).toBe(1)
    await fetch(`${api}/__control/events`, { method: 'DELETE' })
    await other.ended
    expect(platform.sseClientCount()).toBe(0)
  })

  it('adds records all or nothing, and a reset drops them', async () => {
    const add = (body: unknown) =>
      fetch(`${api}/__control/records`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      })
    const open = { id: 'cs-1', studioId: 's-1', startedBy: { userId: 'a-1' } }
    expect((await add({ collection: 'cashier-sessions', records: [open] })).status).toBe(201)
    expect((await call('GET', '/cashier-sessions')).body).toMatchObject({ id: 'cs-1' })
    expect(
      (await add({ collection: 'cashier-sessions', records: [{ id: 'cs-2' }, open] })).status,
    ).toBe(409)
    expect(
      (await add({ collection: 'cashier-sessions', records: [{ id: 'cs-3' }, 5] })).status,
    ).toBe(400)
    expect((await add({ records: [] })).status).toBe(400)
    const ids = () => platform.store.all('cashier-sessions').map((s) => s.id)
    expect(ids()).toContain('cs-1')
    expect(ids()).not.toContain('cs-2')
    expect(ids()).not.toContain('cs-3')
    platform.reset()
    expect(ids()).not.toContain('cs-1')
    expect((await call('GET', '/cashier-sessions')).body).toEqual({})
  })
})

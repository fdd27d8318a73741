// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { sendJson, demoSeed as seed } from './demo-platform.ts'

let platform: Platform
let api = ''

const call = (method: string, path: string, body?: unknown, studio = 's-1') =>
  sendJson(api + path, method, body, { 'X-Studio-Id': studio })
const get = (path: string, studio?: string) => call('GET', path, undefined, studio)

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed, requireAuth: false })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('device list', () => {
  it('lists the devices of the studio in the headers, ignoring sort keys', async () => {
    const s1 = await get('/devices?limit=1000&order=order')
    const s2 = await get('/devices?limit=1000', 's-2')
    expect(s1.body.items.length).toBeGreaterThan(10)
    expect(s1.body.items.every((d: any) => d.studioId === 's-1')).toBe(true)
    expect(s2.body.items.map((d: any) => d.id)).toEqual(['d-4', 'd-5', 'd-6', 'd-cr-3'])
  })

  it('creates beds, cash registers and extinguishers in the studio and refuses bad input', async () => {
    const bed = await call('POST', '/devices', { name: 'Új gép', type: 'stand_up_tanning_bed' })
    expect(bed.status).toBe(201)
    expect(bed.body).toMatchObject({ studioId: 's-1', status: 'ready', runningSeconds: 0 })
    const safe = await call('POST', '/devices/cash-register', { name: 'Széf 2', type: 'safe' })
    expect(safe.body).toMatchObject({ type: 'safe', studioId: 's-1', default: false })
    // The extinguisher's form asks only for a name, of any length.
    const long = await call('POST', '/devices', { name: 'P'.repeat(60), type: 'fire_extinguisher' })
    expect(long.status).toBe(201)
    for (const body of [
      { name: ' ', type: 'stand_up_tanning_bed' },
      { name: 'Gép', type: 'rocket' },
    ]) {
      expect((await call('POST', '/devices', body)).status).toBe(400)
    }
    expect((await call('POST', '/devices/cash-register', { name: 'K', type: 'bed' })).status).toBe(
      400,
    )
  })

  it('lists as cash registers the tills only: no fiscal register, safe or terminal', async () => {
    const ids = async (studio: string) =>
      (await get('/devices/cash-registers', studio)).body.map((d: any) => d.id)
    expect(await ids('s-1')).toEqual(['d-cr-1', 'd-cr-2'])
    expect(await ids('s-2')).toEqual(['d-cr-3'])
    expect(await ids('root')).toEqual(['d-cr-1', 'd-cr-2', 'd-cr-3'])
  })

  it('syncs fiscal registers: the listed ones and one new, the same on a second sync', async () => {
    const first = await call('POST', '/devices/fiscal-cash-registers/sync')
    const second = await call('POST', '/devices/fiscal-cash-registers/sync')
    expect(first.body.map((d: any) => d.id)).toEqual(['d-fcr-1', 'fcr-synced-s-1'])
    expect(second.body.map((d: any) => d.id)).toEqual(['d-fcr-1', 'fcr-synced-s-1'])
  })
})

describe('per-aspect edits', () => {
  it.each([
    ['/devices/d-1/info', { serialNumber: 'S-9', name: 'kept' }, { serialNumber: 'S-9' }],
    ['/devices/d-1/configure', { intensity: 5, id: 'other' }, { intensity: 5, id: 'd-1' }],
    ['/devices/d-1/pricing', { minutePrice: 300 }, { minutePrice: 300 }],
    ['/devices/d-1/set-running-seconds', { runningHours: -1 }, { runningSeconds: 1234567 - 3600 }],
    ['/devices/d-1/electrical', { electricalConnections: [] }, { electricalConnections: [] }],
    ['/devices/d-fire-1/expiration', { expiresAt: '2027-06-01T00:00:00.000Z' }, {}],
    ['/devices/d-kiosk-1/terminal', { terminalId: 'd-pos-1' }, { terminal: { id: 'd-pos-1' } }],
    ['/devices/d-cr-2/tax-included', undefined, { taxIncluded: true }],
  ])('%s stores the change', async (path, body, expected) => {
    const answer = await call('POST', path, body)
    expect(answer.status).toBe(201)
    expect(answer.body).toMatchObject(expected)
    expect((await get(`/devices/${answer.body.id}`)).body).toMatchObject(expected)
  })

  it('keeps fields an edit does not own', async () => {
    await call('POST', '/devices/d-1/info', { name: 'Más név' })
    expect((await get('/devices/d-1')).body.name).toBe('Szolárium 1')
  })

  it.each([
    ['/devices/d-1/configure', { intensity: 6 }],
    ['/devices/d-1/pricing', { minutePrice: -1 }],
    ['/devices/d-1/electrical', { electricalConnections: [{ meterNumber: 1, phaseNumber: 4 }] }],
    ['/devices/d-kiosk-1/terminal', { terminalId: 'd-1' }],
    ['/devices/d-safe-1/default', undefined],
    ['/devices/d-1/images', { imageUrls: ['https://a.example/1.png'] }],
    ['/devices/d-kiosk-1/images', { imageUrls: ['  '] }],
    ['/devices/commands', { deviceId: 'd-cr-1', type: 'reset' }],
    ['/devices/d-cr-1/start-payment-test', undefined],
    ['/studio/current/electrical', { electricalPhaseConfigurations: [{ usablePercent: 101 }] }],
  ])('%s refuses %j and changes nothing', async (path, body) => {
    const before = (await get('/devices?limit=1000')).body.items
    expect((await call('POST', path, body)).status).toBe(400)
    expect((await get('/devices?limit=1000')).body.items).toEqual(before)
  })

  it('makes one cash register the default of its studio', async () => {
    await call('POST', '/devices/d-cr-2/default')
    const registers = (await get('/devices?limit=1000&type=cash_register')).body.items
    expect(registers.map((d: any) => [d.id, d.default])).toEqual([
      ['d-cr-1', false],
      ['d-cr-2', true],
    ])
  })

  it('keeps kiosk images trimmed and queues a reset command for a bed', async () => {
    await call('POST', '/devices/d-kiosk-1/images', { imageUrls: [' https://a.example/1.png '] })
    expect((await get('/devices/d-kiosk-1/images')).body).toEqual({
      imageUrls: ['https://a.example/1.png'],
    })
    const reset = await call('POST', '/devices/commands', { deviceId: 'd-1', type: 'reset' })
    expect(reset.body).toMatchObject({ deviceId: 'd-1', type: 'reset', status: 'queued' })
  })

  it('notes a maintenance with the running time, and a lamp change zeroes it', async () => {
    const entry = await call('POST', '/devices/d-1/maintenance', {
      date: '2026-12-01',
      type: 'lamp_reset',
      cost: 1000,
    })
    expect(entry.body).toMatchObject({ deviceId: 'd-1', runningSeconds: 1234567 })
    expect((await get('/devices/d-1')).body).toMatchObject({
      runningSeconds: 0,
      lampResetDate: '2026-12-01',
    })
    expect((await get('/devices/d-1/maintenances?page=1&limit=20')).body.meta.totalItems).toBe(3)
  })
})

describe('POS binding and test payment', () => {
  it('binds staff, access point and company to a terminal', async () => {
    const saved = await call('PATCH', '/devices/d-pos-2/pos', {
      employees: ['e-2', 'e-1'],
      ap: 'AP-9',
      subcompanyId: 'sc-2',
    })
    expect(saved.status).toBe(200)
    expect(saved.body).toMatchObject({ ap: 'AP-9', subcompany: { id: 'sc-2' } })
    expect(saved.body.employees.map((e: any) => e.employee.id)).toEqual(['e-2', 'e-1'])
    expect(saved.body.employees[0].employee.user).toEqual({
      id: 'a-2',
      firstName: 'Tamás',
      lastName: 'Farkas',
      email: 'menedzser@orvanta.example',
    })
  })

  it('binds staff to a fiscal register and leaves it without what only a terminal has', async () => {
    const saved = await call('PATCH', '/devices/d-fcr-1/pos', { employees: ['e-1'], ap: 'AP-1' })
    expect(saved.status).toBe(200)
    expect(saved.body.employees.map((e: any) => e.employee.id)).toEqual(['e-1'])
    expect(saved.body.ap).toBeUndefined()
  })

  it.each([
    ['/devices/d-pos-1/pos', { employees: ['nobody'] }],
    ['/devices/d-1/pos', { employees: [] }],
    ['/devices/d-pos-1/pos', {}],
  ])('%s refuses %j', async (path, body) => {
    expect((await call('PATCH', path, body)).status).toBe(400)
  })

  it('answers a start-payment command with an amount of 1 in its payload', async () => {
    const command = (await call('POST', '/devices/d-pos-1/start-payment-test')).body
    expect(command).toMatchObject({ status: 'pending' })
    expect(JSON.parse(command.payload)).toMatchObject({ amount: 1 })
  })
})

describe('network view and ping', () => {
  it('reports the studio stations, pingable devices and their links', async () => {
    const { devices, connections } = (await get('/network-discovery')).body
    const ids = devices.map((d: any) => d.id)
    expect(ids).toEqual(expect.arrayContaining(['d-app-1', 'd-kiosk-1', 'd-pos-1', 'd-1']))
    expect(ids).not.toContain('d-fire-1')
    const link = (from: string, to: string) =>
      connections.find((c: any) => c.fromDeviceId === from && c.toDeviceId === to)?.type
    expect(link('d-app-1', 'd-pos-1')).toBe('terminal')
    expect(link('d-kiosk-1', 'd-pos-2')).toBe('terminal')
    expect(link('d-app-1', 'd-1')).toBe('executor')
    expect(link('d-app-1', 'd-kiosk-1')).toBe('peer')
    expect(link('d-app-1', 'd-cr-1')).toBe('cash_register')
  })

  it.each([
    [{ ip: '192.168.10.10', port: 24015 }, 201, { success: true, current: true }],
    [{ ip: '192.168.10.40', port: '24016' }, 201, { success: true, current: false }],
    [{ ip: '192.168.10.41', port: 24017 }, 201, { success: false }],
    [{ ip: '10.0.0.1', port: 1 }, 201, { success: false }],
    [{ ip: '', port: 1 }, 400, {}],
    [{ ip: '10.0.0.1', port: 70000 }, 400, {}],
  ])('ping %j answers %i', async (body, status, expected) => {
    const answer = await call('POST', '/devices/ping', body)
    expect(answer.status).toBe(status)
    expect(answer.body).toMatchObject(expected)
  })
})

describe('studio electrical capacity', () => {
  it('stores the rows and answers the studio', async () => {
    const rows = [{ meterNumber: 1, phaseNumber: 1, maxAmpere: 40.5, usablePercent: 90 }]
    const saved = await call('POST', '/studio/current/electrical', {
      electricalPhaseConfigurations: rows,
    })
    expect(saved.body).toMatchObject({ id: 's-1', electricalPhaseConfigurations: rows })
    expect((await get('/studio/current')).body.electricalPhaseConfigurations).toEqual(rows)
  })
})

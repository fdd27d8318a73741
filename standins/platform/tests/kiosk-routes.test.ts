// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { fetchJson } from './demo-platform.ts'

const UUID = '1b4e28ba-2fa1-11d2-883f-0016d3cca427'
const seed = {
  studios: [
    { id: 's-1', name: 'Egy', subcompanyId: 'sc-1' },
    { id: 's-2', name: 'Kettő' },
  ],
  subcompanies: [{ id: 'sc-1', name: 'Üzemeltető Kft.', contactPhone: '+36 1 555 0123' }],
  devices: [
    { id: 'k-1', studioId: 's-1', type: 'kiosk', imageUrls: ['https://img.example/1.jpg'] },
    { id: 'k-2', studioId: 's-2', type: 'kiosk' },
    { id: 'd-1', studioId: 's-1', type: 'lay_down_tanning_bed' },
  ],
  users: [
    { id: 'u-1', email: 'Anna@Pelda.example', pinCode: '1234', uuid: UUID },
    { id: 'u-2', email: 'bence@pelda.example' },
    { id: 'u-3', email: 'old@pelda.example', pinCode: '1111', active: false },
  ],
}

let platform: Platform
let api = ''
const kiosk = (id = 'k-1') => ({ 'X-Device-Id': id, 'X-Device-Type': 'kiosk' })

const call = (path: string, init: RequestInit = {}) => fetchJson(api + path, init)
const login = (body: unknown, headers: Record<string, string> = kiosk()) =>
  call('/kiosk/auth/email-pin', {
    method: 'POST',
    headers: { ...headers, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  })

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(() => platform.reset())

describe('kiosk device requests', () => {
  it.each([
    ['no device headers', {}, 401],
    ['a kiosk without its id', { 'X-Device-Type': 'kiosk' }, 401],
    ['another station type', { 'X-Device-Id': 'k-1', 'X-Device-Type': 'kestrow' }, 401],
    ['a kiosk', kiosk(), 200],
  ])('%s: GET /kiosk/subcompany answers %i', async (_n, headers, status) => {
    expect((await call('/kiosk/subcompany', { headers })).status).toBe(status)
  })

  it('lets kiosk headers in on kiosk paths only', async () => {
    expect((await call('/users', { headers: kiosk() })).status).toBe(401)
    // The generic collections under /kiosk/ answer a kiosk too.
    expect((await call('/kiosk/incidents', { headers: kiosk() })).status).toBe(200)
    // A bed being cleaned is reported cleaned by the customer at it; nothing else of the bed.
    platform.store.get('devices', 'd-1').status = 'cleaning'
    const post = (path: string) => call(path, { method: 'POST', headers: kiosk() })
    expect((await post('/devices/d-1/hard-reset')).status).toBe(401)
    expect((await post('/devices/d-1/cleaning-reset')).status).toBe(201)
    expect(platform.store.get('devices', 'd-1').status).toBe('ready')
  })
})

describe('kiosk login', () => {
  // The kiosk tells these apart by status and code; the message is the staff's language.
  it.each([
    [
      'the right PIN, e-mail in any case',
      { email: ' anna@pelda.example ', pinCode: '1234' },
      201,
      undefined,
      undefined,
    ],
    [
      'a wrong PIN',
      { email: 'anna@pelda.example', pinCode: '9999' },
      400,
      'INVALID_PIN',
      'Hibás PIN kód.',
    ],
    [
      'a user without a PIN',
      { email: 'bence@pelda.example', pinCode: '1234' },
      428,
      'USER_PIN_REQUIRED',
      'Ehhez a felhasználóhoz még nincs PIN kód beállítva.',
    ],
    [
      'an unknown address',
      { email: 'nobody@pelda.example', pinCode: '1234' },
      404,
      'USER_NOT_FOUND',
      'Nem található aktív felhasználó ezzel az e-mail címmel.',
    ],
    [
      'an inactive user',
      { email: 'old@pelda.example', pinCode: '1111' },
      404,
      'USER_NOT_FOUND',
      'Nem található aktív felhasználó ezzel az e-mail címmel.',
    ],
    [
      'a PIN that is no text',
      { email: 'anna@pelda.example', pinCode: 1234 },
      400,
      undefined,
      ['Az email és a pinCode mezőt szövegként kell megadni.'],
    ],
  ])('%s', async (_n, body, status, code, message) => {
    const res = await login(body)
    expect(res.status).toBe(status)
    if (code) expect(res.body.code).toBe(code)
    if (message) expect(res.body.message).toEqual(message)
    if (status === 201) {
      expect(res.body.id).toBe('u-1')
      expect(res.body).not.toHaveProperty('pinCode')
    }
  })

  it('finds the customer by the app identifier in any case, never with the PIN', async () => {
    const found = await call(`/kiosk/auth/uuid/${UUID.toUpperCase()}`, { headers: kiosk() })
    expect(found.status).toBe(200)
    expect(found.body.id).toBe('u-1')
    expect(found.body).not.toHaveProperty('pinCode')
    const missing = await call('/kiosk/auth/uuid/00000000-0000-0000-0000-000000000000', {
      headers: kiosk(),
    })
    expect(missing.status).toBe(404)
    expect(missing.body.message).toBe('Nem található aktív felhasználó ezzel az azonosítóval.')
  })
})

describe('kiosk station data', () => {
  it('answers the images and the operator of the kiosk that asks', async () => {
    expect((await call('/kiosk/devices/current/images', { headers: kiosk() })).body).toEqual({
      imageUrls: ['https://img.example/1.jpg'],
    })
    expect((await call('/kiosk/devices/current/images', { headers: kiosk('k-2') })).body).toEqual({
      imageUrls: [],
    })
    expect((await call('/kiosk/subcompany', { headers: kiosk() })).body).toMatchObject({
      name: 'Üzemeltető Kft.',
      contactPhone: '+36 1 555 0123',
    })
  })

  it.each([
    ['a kiosk whose studio has no operator', kiosk('k-2'), '/kiosk/subcompany'],
    ['a device that is no kiosk', kiosk('d-1'), '/kiosk/subcompany'],
    ['an unknown device', kiosk('nope'), '/kiosk/devices/current/images'],
  ])('%s is a 404', async (_n, headers, path) => {
    expect((await call(path, { headers })).status).toBe(404)
  })
})

describe('cleaning presences at a kiosk', () => {
  const post = (path: string, body?: unknown) =>
    call(path, {
      method: 'POST',
      headers: { ...kiosk(), 'X-Studio-Id': 's-1', 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
  const get = (path: string) => call(path, { headers: { ...kiosk(), 'X-Studio-Id': 's-1' } })

  it.each([
    [
      'a call without the employee',
      () => get('/employee-presences/current'),
      400,
      ['A userId lekérdezési paraméter kötelező.'],
    ],
    [
      'a second opening',
      async () => (
        await post('/employee-presences?userId=e-1'),
        post('/employee-presences?userId=e-1')
      ),
      400,
      ['A munkatársnak már van nyitott jelenléte.'],
    ],
    [
      'duties with no open presence',
      () => get('/employee-presences/current/duties?userId=e-2'),
      404,
      'A munkatársnak nincs nyitott jelenléte.',
    ],
    [
      'a closing naming a device that is no bed',
      () => post('/employee-presences/end?userId=e-1', { deviceIds: ['k-1'] }),
      400,
      ['A(z) k-1 eszköz nem a stúdió szoláriuma.'],
    ],
    [
      'a closing with no list',
      () => post('/employee-presences/end?userId=e-1', { deviceIds: 'd-1' }),
      400,
      ['A deviceIds mezőt eszközazonosítók listájaként kell megadni.'],
    ],
  ])('refuses %s in Hungarian', async (_n, send, status, message) => {
    const res = await send()
    expect([res.status, res.body.message]).toEqual([status, message])
  })

  it('opens, lists duties, beats and ends with the cleaned beds', async () => {
    expect((await get('/employee-presences/current?userId=e-1')).body).toBeNull()
    const opened = await post('/employee-presences?userId=e-1')
    expect(opened.status).toBe(201)
    expect((await post('/employee-presences?userId=e-1')).status).toBe(400)
    expect((await get('/employee-presences/current?userId=e-1')).body.id).toBe(opened.body.id)
    expect((await get('/employee-presences/current/duties?userId=e-1')).body).toHaveLength(2)
    expect((await post('/physical-presences/heartbeat?userId=e-1')).status).toBe(201)
    expect((await get('/kiosk/beds')).body.map((d: { id: string }) => d.id)).toEqual(['d-1'])
    expect((await post('/employee-presences/end?userId=e-1', { deviceIds: ['k-1'] })).status).toBe(
      400,
    )
    const ended = await post('/employee-presences/end?userId=e-1', { deviceIds: ['d-1'] })
    expect([ended.status, ended.body.cleanedDeviceIds]).toEqual([201, ['d-1']])
    expect((await post('/employee-presences/end?userId=e-1', { deviceIds: [] })).status).toBe(404)
  })

  it.each([
    ['no userId', () => post('/employee-presences')],
    ['a heartbeat with a body', () => post('/physical-presences/heartbeat?userId=e-1', { x: 1 })],
    ['an end without deviceIds', () => post('/employee-presences/end?userId=e-1', {})],
  ])('refuses %s with a 400', async (_n, send) => {
    expect((await send()).status).toBe(400)
  })

  it('lets a kiosk in on its presence paths only', async () => {
    expect((await get('/employee-presences')).status).toBe(401)
    expect((await call('/employee-presences/current?userId=e-1')).status).toBe(401)
  })
})

describe('a new kiosk station', () => {
  const NEW = 'f1e2d3c4-0000-4000-8000-00000000beef'
  const configure = (headers: Record<string, string>, body: unknown) =>
    fetch(`${platform.url('lds')}/offline/incoming/configure`, {
      method: 'POST',
      headers: { ...headers, 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    })

  it('is configured before anyone logs in, and its own endpoints know it from then on', async () => {
    expect((await call('/kiosk/beds', { headers: kiosk(NEW) })).status).toBe(404)
    const res = await configure(kiosk(NEW), { companyId: 'c-1', studioId: 's-1', deviceId: NEW })
    expect(res.status).toBe(201)
    const beds = await call('/kiosk/beds', { headers: { ...kiosk(NEW), 'X-Studio-Id': 's-1' } })
    expect(beds).toMatchObject({ status: 200, body: [{ id: 'd-1' }] })
    expect(platform.store.get('devices', NEW)).toMatchObject({ type: 'kiosk', studioId: 's-1' })
  })

  it('still needs a studio that exists', async () => {
    const res = await configure(kiosk(NEW), { studioId: 's-9', deviceId: NEW })
    expect(res.status).toBe(400)
    expect(await res.json()).toMatchObject({ code: 'STUDIO_SELECTION_REQUIRED' })
    expect(platform.store.find('devices', NEW)).toBeUndefined()
  })
})

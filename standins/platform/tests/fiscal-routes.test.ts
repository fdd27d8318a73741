// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { sendJson } from './demo-platform.ts'

// The relay is tested against the real gateway program, which scripts/test
// builds and names here; only a run outside CI may go without it.
const BINARY = process.env.ORV_GATEWAY_BINARY ?? ''
const BLIND = 'MOCKBLIND4B1D'
const ACK = 'MOCKACK4B1D'

// Starting the gateway program takes seconds on a busy machine.
const SLOW = { timeout: 60_000 }

const fiscalDevice = { id: 'fd-1', name: 'Pénztárgép 2', gatewayDeviceId: BLIND }
const seed = {
  'cashier-sessions': [
    { id: 'cs-1', studioId: 's-1', fiscalDevice },
    { id: 'cs-none', studioId: 's-1', fiscalDevice: null },
    { id: 'cs-unknown', studioId: 's-1', fiscalDevice: { id: 'fd-9', gatewayDeviceId: 'NOPE' } },
  ],
}

const call = (base: string, method: string, path: string, body?: unknown, studio = 's-1') =>
  sendJson(base + path, method, body, { 'X-Studio-Id': studio })

describe('without a gateway program', SLOW, () => {
  let platform: Platform
  const api = (method: string, path: string, body?: unknown, studio?: string) =>
    call(platform.url('api'), method, path, body, studio)
  beforeAll(async () => {
    platform = await startPlatform({
      ports: { api: 0, lds: 0, stats: 0 },
      seed,
      requireAuth: false,
    })
  })
  afterAll(() => platform.stop())

  it('answers a session without a register by itself, and refuses the rest before the gateway', async () => {
    expect(await api('GET', '/cashier-sessions/cs-none/fiscal-device-status')).toEqual({
      status: 200,
      body: {
        cashierSessionId: 'cs-none',
        connected: false,
        fiscalDevice: null,
        gatewayDevice: null,
        gatewayHealth: null,
      },
    })
    expect((await api('GET', '/cashier-sessions/cs-none/fiscal-device-journal')).body).toEqual([])
    const refused = [
      ['GET', '/cashier-sessions/nope/fiscal-device-status', undefined, 's-1', 404],
      ['GET', '/cashier-sessions/cs-1/fiscal-device-status', undefined, 's-2', 404],
      ['POST', '/cashier-sessions/cs-1/fiscal-jobs/j/confirm', { outcome: 'maybe' }, 's-1', 400],
      [
        'POST',
        '/cashier-sessions/cs-1/fiscal-jobs/j/confirm',
        { outcome: 'done', note: 1 },
        's-1',
        400,
      ],
      ['POST', '/cashier-sessions/cs-1/fiscal-jobs/j/confirm', [1], 's-1', 400],
      ['POST', '/cashier-sessions/cs-1/fiscal-jobs/j/cancel', { force: true }, 's-1', 400],
      ['GET', '/cashier-sessions/cs-1/fiscal-device-status', undefined, 's-1', 503],
      ['PUT', '/cashier-sessions/cs-1/fiscal-jobs/j/cancel', undefined, 's-1', 404],
    ] as const
    for (const [method, path, body, studio, status] of refused) {
      const answer = await api(method, path, body, studio)
      expect([method, path, answer.status]).toEqual([method, path, status])
      expect(answer.body).toMatchObject({ statusCode: status, message: expect.anything() })
    }
  })
})

describe.skipIf(BINARY === '' && !process.env.CI)('relayed to the real gateway', SLOW, () => {
  let platform: Platform
  let gateway = { url: '', token: '' }
  const api = (method: string, path: string, body?: unknown) =>
    call(platform.url('api'), method, path, body)
  const gw = async (method: string, path: string, body?: unknown) => {
    const res = await fetch(gateway.url + path, {
      method,
      headers: {
        Authorization: `Bearer ${gateway.token}`,
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    return (await res.json()) as any
  }
  const receipt = (device: string, ref: string) =>
    gw('POST', `/v1/devices/${device}/receipts?wait=10`, {
      ref,
      items: [{ name: 'Szolárium 10 perc', gross_unit_price: 1000, vat_code: '27' }],
      payments: [{ method: 'CARD' }],
    })

  beforeAll(async () => {
    expect(BINARY, 'ORV_GATEWAY_BINARY must name the built registrona-gateway').not.toBe('')
    platform = await startPlatform({
      ports: { api: 0, lds: 0, stats: 0 },
      seed,
      requireAuth: false,
      gatewayBinary: BINARY,
    })
  }, SLOW.timeout)
  afterAll(() => platform.stop(), SLOW.timeout)
  beforeEach(async () => {
    platform.reset()
    const started = await fetch(`${platform.url('api')}/__control/gateway`, { method: 'POST' })
    gateway = (await started.json()) as typeof gateway
  }, SLOW.timeout)

  it('builds the status from the gateway’s device and health records', async () => {
    const { status, body } = await api('GET', '/cashier-sessions/cs-1/fiscal-device-status')
    expect(status).toBe(200)
    expect(body).toMatchObject({ cashierSessionId: 'cs-1', connected: true, fiscalDevice })
    expect(Object.keys(body.gatewayDevice)).toEqual([
      'id',
      'kind',
      'brand',
      'model',
      'identity',
      'connection',
      'capabilities',
      'limits',
      'day_state',
    ])
    expect(body.gatewayDevice).toMatchObject({
      brand: 'sim',
      identity: { usb_serial: BLIND },
      capabilities: { confirm_mode: 'blind' },
    })
    expect(body.gatewayHealth).toMatchObject({
      status: 'ok',
      devices: { [body.gatewayDevice.id]: 'online' },
    })
    const unknown = await api('GET', '/cashier-sessions/cs-unknown/fiscal-device-status')
    expect(unknown.body).toMatchObject({ connected: false, gatewayDevice: null })
    expect(unknown.body.gatewayHealth).not.toBeNull()
  })

  it('hands on the register’s own journal lines, newest first, and settles its jobs', async () => {
    await gw('POST', `/v1/devices/${BLIND}/day/open?wait=10`, { ref: 'day-1', float_amount: 0 })
    const sent = await receipt(BLIND, 'rcp-1')
    const other = await receipt(ACK, 'rcp-2')
    expect([sent.state, other.state]).toEqual(['SENT_UNCONFIRMED', 'FAILED'])

    const journal = (await api('GET', '/cashier-sessions/cs-1/fiscal-device-journal')).body
    expect(journal.map((e: any) => `${e.kind} ${e.op} ${e.data.state ?? ''}`.trim())).toEqual([
      'job.state receipt SENT_UNCONFIRMED',
      'job.created receipt',
      'job.state day_open SENT_UNCONFIRMED',
      'job.created day_open',
    ])

    const jobs = `/cashier-sessions/cs-1/fiscal-jobs`
    const cancel = await api('POST', `${jobs}/${sent.job_id}/cancel`)
    expect(cancel).toEqual({
      status: 409,
      body: {
        statusCode: 409,
        message: 'A job már nem törölhető (állapot: SENT_UNCONFIRMED)',
        error: 'Conflict',
        code: 'INTERNAL',
      },
    })
    // Another register's job is not this session's to settle.
    expect((await api('POST', `${jobs}/${other.job_id}/confirm`, { outcome: 'done' })).status).toBe(
      404,
    )
    expect((await api('POST', `${jobs}/${'0'.repeat(32)}/cancel`)).body.message).toBe(
      `Nincs ilyen job: ${'0'.repeat(32)}`,
    )

    const failed = await api('POST', `${jobs}/${sent.job_id}/confirm`, {
      outcome: 'failed',
      note: 'papír',
    })
    expect(failed.status).toBe(201)
    expect((await gw('GET', `/v1/jobs/${sent.job_id}`)).error).toMatchObject({
      error: 'OPERATOR_REPORTED_FAILURE',
      message_hu: 'A kezelő sikertelennek jelölte a műveletet. Megjegyzés: papír',
    })
    const again = await api('POST', `${jobs}/${sent.job_id}/confirm`, { outcome: 'done' })
    expect([again.status, again.body.message]).toEqual([
      409,
      'A job nem vár megerősítésre (állapot: FAILED)',
    ])
  })

  it('a stopped gateway is a 502 in the platform’s shape; a reset brings a fresh one', async () => {
    await receipt(BLIND, 'rcp-3')
    expect((await api('GET', '/cashier-sessions/cs-1/fiscal-device-journal')).body).toHaveLength(2)
    await fetch(`${platform.url('api')}/__control/gateway`, { method: 'DELETE' })
    for (const path of ['fiscal-device-status', 'fiscal-device-journal']) {
      expect(await api('GET', `/cashier-sessions/cs-1/${path}`)).toEqual({
        status: 502,
        body: {
          statusCode: 502,
          message: 'A pénztárgép-gateway nem érhető el.',
          error: 'Bad Gateway',
        },
      })
    }
    platform.reset()
    expect((await api('GET', '/cashier-sessions/cs-1/fiscal-device-journal')).body).toEqual([])
  })
})

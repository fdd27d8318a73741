// The fiscal endpoints of a cashier session, as the platform's back end serves
// them: it is the gateway's client, builds the register's status from the
// gateway's device and health records, hands on the gateway's journal of that
// register, and forwards the cashier's confirmation or cancellation of a job.
// A refusal of the gateway comes back in the platform's error shape, with the
// gateway's Hungarian text as its message.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type ApiErrorBody, type Entity } from './store.ts'
import { DOCUMENTS } from './fiscal-documents.ts'
import { GatewayUnreachable, type GatewayAnswer, type GatewayLink } from './fiscal-gateway.ts'

const SESSIONS = 'cashier-sessions'
const JOURNAL_LIMIT = 500
const OUTCOMES = new Set(['done', 'failed'])

type Json = Record<string, unknown>

function isRecord(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function badGateway(message: string): HttpError {
  const body: ApiErrorBody = { ...errorBody(502, message), error: 'Bad Gateway' }
  return new HttpError(502, body)
}

/** The gateway's refusal as the platform's error: its `message_hu` (or `detail`) as the message. */
function refusal(answer: GatewayAnswer): HttpError {
  const body = isRecord(answer.body) ? answer.body : {}
  const detail = body.detail
  const message =
    typeof body.message_hu === 'string'
      ? body.message_hu
      : typeof detail === 'string'
        ? detail
        : Array.isArray(detail)
          ? detail.map((d) => (isRecord(d) && typeof d.msg === 'string' ? d.msg : String(d)))
          : `A pénztárgép-gateway ${answer.status} kóddal válaszolt.`
  const code = typeof body.error === 'string' ? body.error : undefined
  // What the caller did wrong keeps its status; anything else is the gateway's fault.
  if ([404, 409].includes(answer.status))
    return new HttpError(answer.status, errorBody(answer.status, message, code))
  if ([400, 422].includes(answer.status)) return new HttpError(400, errorBody(400, message, code))
  return badGateway(Array.isArray(message) ? message.join(', ') : message)
}

async function call(
  gateway: GatewayLink,
  method: string,
  path: string,
  body?: unknown,
): Promise<GatewayAnswer> {
  try {
    return await gateway.request(method, path, body)
  } catch (error) {
    if (error instanceof GatewayUnreachable) throw badGateway('A pénztárgép-gateway nem érhető el.')
    throw error
  }
}

async function expectOk(answer: Promise<GatewayAnswer>): Promise<unknown> {
  const a = await answer
  if (a.status < 200 || a.status > 299) throw refusal(a)
  return a.body
}

/** The session, when the caller's studio may see it. */
function sessionOf(ctx: RouteContext): Entity {
  const session = ctx.store.find(SESSIONS, ctx.params.id!)
  const studio = ctx.headers['x-studio-id']
  if (!session || (studio !== undefined && studio !== '' && String(session.studioId) !== studio))
    throw new HttpError(404, errorBody(404, `A kasszanyitás nem található: ${ctx.params.id}.`))
  return session
}

function fiscalDeviceOf(session: Entity): Json | null {
  return isRecord(session.fiscalDevice) ? session.fiscalDevice : null
}

function gatewayIdOf(device: Json | null): string {
  const id = device?.gatewayDeviceId
  return typeof id === 'string' ? id : ''
}

const devicePath = (id: string) => `/v1/devices/${encodeURIComponent(id)}`

/** The gateway's record of the register, or null when the gateway does not know it. */
async function gatewayDevice(gateway: GatewayLink, id: string): Promise<Json | null> {
  if (id === '') return null
  const answer = await call(gateway, 'GET', devicePath(id))
  if (answer.status === 404) return null
  const body = await expectOk(Promise.resolve(answer))
  return isRecord(body) ? body : null
}

/** The register's device record, which a job must belong to; 404 when it has none. */
async function sessionDevice(gateway: GatewayLink, ctx: RouteContext): Promise<Json> {
  const device = await gatewayDevice(gateway, gatewayIdOf(fiscalDeviceOf(sessionOf(ctx))))
  if (!device) throw new HttpError(404, errorBody(404, 'A kasszázáshoz nincs pénztárgép rendelve.'))
  return device
}

/** The job, when it is one of this register's; else the same 404 as an unknown job. */
async function sessionJob(gateway: GatewayLink, ctx: RouteContext): Promise<string> {
  const device = await sessionDevice(gateway, ctx)
  const jobId = ctx.params.jobId!
  const path = `/v1/jobs/${encodeURIComponent(jobId)}`
  const job = await call(gateway, 'GET', path)
  if (job.status === 200 && isRecord(job.body) && job.body.device_id === device.id) return path
  if (job.status !== 200 && job.status !== 404) throw refusal(job)
  throw new HttpError(404, errorBody(404, `Nincs ilyen job: ${jobId}`))
}

function confirmRequest(body: unknown): { outcome: string; note?: string } {
  if (!isRecord(body))
    throw new HttpError(400, errorBody(400, ['A kérés törzse JSON objektum kell legyen.']))
  const problems: string[] = []
  if (typeof body.outcome !== 'string' || !OUTCOMES.has(body.outcome))
    problems.push('Az outcome értéke done vagy failed lehet.')
  if (body.note !== undefined && typeof body.note !== 'string')
    problems.push('A note mezőt szövegként kell megadni.')
  if (problems.length > 0) throw new HttpError(400, errorBody(400, problems))
  const out: { outcome: string; note?: string } = { outcome: body.outcome as string }
  if (typeof body.note === 'string') out.note = body.note
  return out
}

export function registerFiscalRoutes(p: Platform, gateway: GatewayLink): void {
  const needGateway = () => {
    if (!gateway.configured)
      throw new HttpError(
        503,
        errorBody(503, 'Nincs pénztárgép-gateway beállítva (ORV_GATEWAY_BINARY).'),
      )
  }

  p.route('GET', '/cashier-sessions/:id/fiscal-device-status', async (ctx) => {
    const session = sessionOf(ctx)
    const fiscalDevice = fiscalDeviceOf(session)
    const status = {
      cashierSessionId: session.id,
      connected: false,
      fiscalDevice,
      gatewayDevice: null as Json | null,
      gatewayHealth: null as Json | null,
    }
    if (!fiscalDevice) return { body: status }
    needGateway()
    const health = await expectOk(call(gateway, 'GET', '/v1/health'))
    status.gatewayHealth = isRecord(health) ? health : null
    status.gatewayDevice = await gatewayDevice(gateway, gatewayIdOf(fiscalDevice))
    const device = status.gatewayDevice
    if (device) {
      const devices = isRecord(status.gatewayHealth?.devices) ? status.gatewayHealth.devices : {}
      const connection = isRecord(device.connection) ? device.connection : {}
      const state = devices[String(device.id)] ?? connection.state
      status.connected = state === 'online'
    }
    return { body: status }
  })

  p.route('GET', '/cashier-sessions/:id/fiscal-device-journal', async (ctx) => {
    const fiscalDevice = fiscalDeviceOf(sessionOf(ctx))
    if (!fiscalDevice) return { body: [] }
    needGateway()
    const device = await gatewayDevice(gateway, gatewayIdOf(fiscalDevice))
    if (!device) return { body: [] }
    const entries = await expectOk(
      call(gateway, 'GET', `/v1/journal?order=desc&limit=${JOURNAL_LIMIT}`),
    )
    const list = Array.isArray(entries) ? entries : []
    return { body: list.filter((e) => isRecord(e) && e.device_id === device.id) }
  })

  p.route('POST', '/cashier-sessions/:id/fiscal-jobs/:jobId/confirm', async (ctx) => {
    const body = confirmRequest(ctx.body)
    needGateway()
    const path = await sessionJob(gateway, ctx)
    return { status: 201, body: await expectOk(call(gateway, 'POST', `${path}/confirm`, body)) }
  })

  p.route('POST', '/cashier-sessions/:id/fiscal-jobs/:jobId/cancel', async (ctx) => {
    if (ctx.body !== undefined && !(isRecord(ctx.body) && Object.keys(ctx.body).length === 0))
      throw new HttpError(400, errorBody(400, ['Ez a kérés nem fogad törzset.']))
    needGateway()
    const path = await sessionJob(gateway, ctx)
    return { status: 201, body: await expectOk(call(gateway, 'POST', `${path}/cancel`)) }
  })

  // Tests reach the gateway itself (to submit what the back end would submit) and
  // can stop it to see an outage; a reset brings back a fresh one on first use.
  p.controlRoute('POST', 'gateway', async (body) => {
    needGateway()
    const devices = body.devices
    if (devices !== undefined && !Array.isArray(devices))
      throw new HttpError(400, errorBody(400, ['devices must be a list']))
    try {
      return { body: await gateway.start(devices ? { devices } : undefined) }
    } catch (error) {
      throw badGateway(error instanceof Error ? error.message : String(error))
    }
  })
  p.controlRoute('DELETE', 'gateway', async () => {
    await gateway.hold()
    return { status: 204 }
  })
  // A crash: the gateway dies at once, mid-print if it was printing; a start brings it back
  // on the same data, as its supervisor would.
  p.controlRoute('POST', 'gateway/kill', async () => {
    await gateway.kill()
    return { status: 204 }
  })
  // A restart as the supervisor does it (stop, start): same data, registers fresh.
  p.controlRoute('POST', 'gateway/restart', async () => {
    needGateway()
    try {
      await gateway.restart()
    } catch (error) {
      throw badGateway(error instanceof Error ? error.message : String(error))
    }
    return { body: await gateway.start() }
  })
  // What the back end sent the gateway for the purchases, with each document's state.
  p.controlRoute('GET', 'fiscal-documents', () => ({ body: p.store.all(DOCUMENTS) }))
  p.onReset(() => gateway.reset())
  p.onStop(() => gateway.stop())
}

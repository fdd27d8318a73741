// The device screens' endpoints: the studio's device list, the per-aspect edits
// of one device, the POS binding and test payment, the local network view with
// its reachability check, and the studio's electrical capacity. Devices belong
// to the studio of the X-Studio-Id header; one sent without it sees them all.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { pageOf, type Entity } from './store.ts'
import { bad } from './request-checks.ts'

export const BED_TYPES: ReadonlySet<string> = new Set([
  'lay_down_tanning_bed',
  'stand_up_tanning_bed',
  'legacy_lay_down_tanning_bed',
  'legacy_stand_up_tanning_bed',
])
const DEVICE_TYPES = new Set([
  ...BED_TYPES,
  'kestrow',
  'kiosk',
  'fitness',
  'cash_register',
  'safe',
  'fiscal_cash_register',
  'terminal',
  'fire_extinguisher',
])
const STATIONS = new Set(['kestrow', 'kiosk'])

const INFO_FIELDS = ['serialNumber', 'manufacturer', 'model', 'lampManufacturer', 'lampModel']
const CONFIGURE_FIELDS = [
  'name',
  'description',
  'placeNumber',
  'tanningBedType',
  'intensity',
  'preparationSeconds',
  'coolingSeconds',
  'cleaningSeconds',
  'legacyCommunicationType',
  'legacyIp',
  'legacyPort',
  'legacyBrowningPin',
  'legacyButtonPin',
  'legacyCoolingPin',
  'legacyExtraPin',
  'legacyExtraPinDelaySeconds',
]

function object(body: unknown): Record<string, unknown> {
  if (body === undefined || body === null) return {}
  if (typeof body !== 'object' || Array.isArray(body))
    throw bad('A kérés törzse JSON objektum kell legyen.')
  return body as Record<string, unknown>
}

function studioOf(ctx: RouteContext): string {
  return ctx.headers['x-studio-id'] ?? ''
}

export function studioDevices(ctx: RouteContext): Entity[] {
  const studio = studioOf(ctx)
  const all = ctx.store.all('devices')
  return studio === '' ? all : all.filter((d) => String(d.studioId ?? '') === studio)
}

function device(ctx: RouteContext): Entity {
  return ctx.store.get('devices', ctx.params.id!)
}

function stamp(entity: Entity): Entity {
  entity.updatedAt = new Date().toISOString()
  return entity
}

function pick(body: Record<string, unknown>, fields: string[]): Record<string, unknown> {
  const out: Record<string, unknown> = {}
  for (const f of fields) if (f in body) out[f] = body[f]
  return out
}

function finiteNumber(value: unknown, field: string): number {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value
  if (typeof n !== 'number' || !Number.isFinite(n))
    throw bad(`A(z) ${field} mezőt számként kell megadni.`)
  return n
}

function wholeIn(value: unknown, field: string, low: number, high: number): number {
  const n = finiteNumber(value, field)
  if (!Number.isInteger(n) || n < low || n > high) {
    throw bad(`A(z) ${field} mező ${low} és ${high} közötti egész szám lehet.`)
  }
  return n
}

function ofType(entity: Entity, types: string[], action: string): void {
  if (!types.includes(String(entity.type ?? ''))) {
    throw bad(`${action} nem érhető el ${String(entity.type ?? '?')} típusú eszközön.`)
  }
}

function employeeRecord(ctx: RouteContext, id: string): Entity {
  const e = ctx.store.find('employees', id)
  if (!e) throw bad(`A munkatárs nem található: ${id}.`)
  const user = (e.user as Entity | undefined) ?? { firstName: e.firstName, lastName: e.lastName }
  return { ...e, user }
}

function electricalConnections(value: unknown): Record<string, number>[] {
  if (!Array.isArray(value)) throw bad('Az electricalConnections mezőt listában kell megadni.')
  return value.map((raw, i) => {
    const c = object(raw)
    const amperage = finiteNumber(c.amperage, `electricalConnections.${i}.amperage`)
    if (amperage < 0) throw bad(`Az electricalConnections.${i}.amperage nem lehet negatív.`)
    return {
      meterNumber: wholeIn(c.meterNumber, `electricalConnections.${i}.meterNumber`, 1, 99),
      phaseNumber: wholeIn(c.phaseNumber, `electricalConnections.${i}.phaseNumber`, 1, 3),
      amperage,
    }
  })
}

function phaseConfigurations(value: unknown): Record<string, number>[] {
  if (!Array.isArray(value))
    throw bad('Az electricalPhaseConfigurations mezőt listában kell megadni.')
  return value.map((raw, i) => {
    const c = object(raw)
    const key = `electricalPhaseConfigurations.${i}`
    const maxAmpere = finiteNumber(c.maxAmpere, `${key}.maxAmpere`)
    const usablePercent = finiteNumber(c.usablePercent, `${key}.usablePercent`)
    if (maxAmpere < 0) throw bad(`A(z) ${key}.maxAmpere nem lehet negatív.`)
    if (usablePercent < 0 || usablePercent > 100) {
      throw bad(`A(z) ${key}.usablePercent 0 és 100 között lehet.`)
    }
    return {
      meterNumber: wholeIn(c.meterNumber, `${key}.meterNumber`, 1, 99),
      phaseNumber: wholeIn(c.phaseNumber, `${key}.phaseNumber`, 1, 3),
      maxAmpere,
      usablePercent,
    }
  })
}

/** The links a studio's local service would report between its devices. */
function networkConnections(devices: Entity[]): Entity[] {
  const app = devices.find((d) => d.type === 'kestrow')
  const ids = new Set(devices.map((d) => String(d.id)))
  const out: Entity[] = []
  const link = (from: unknown, to: unknown, type: string) => {
    if (ids.has(String(from)) && ids.has(String(to))) {
      out.push({ id: `${String(from)}>${String(to)}`, fromDeviceId: from, toDeviceId: to, type })
    }
  }
  for (const d of devices) {
    const terminal = d.terminal as Entity | undefined
    if (STATIONS.has(String(d.type)) && terminal?.id !== undefined) {
      link(d.id, terminal.id, 'terminal')
    }
  }
  if (!app) return out
  for (const d of devices) {
    if (d.id === app.id) continue
    if (BED_TYPES.has(String(d.type))) link(app.id, d.id, 'executor')
    else if (d.type === 'kiosk') link(app.id, d.id, 'peer')
    else if (d.type === 'cash_register') link(app.id, d.id, 'cash_register')
    else if (d.type === 'safe') link(app.id, d.id, 'safe')
  }
  return out
}

export function registerDeviceRoutes(p: Platform): void {
  p.route('GET', '/devices', (ctx) => ({ body: pageOf(studioDevices(ctx), ctx.query) }))

  p.route('POST', '/devices', (ctx) => {
    const b = object(ctx.body)
    const name = typeof b.name === 'string' ? b.name.trim() : ''
    if (name === '') throw bad('Az eszköz neve kötelező.')
    if (!DEVICE_TYPES.has(String(b.type))) throw bad(`Ismeretlen eszköztípus: ${String(b.type)}.`)
    const created: Record<string, unknown> = { ...b, name, id: randomUUID() }
    if (studioOf(ctx) !== '') created.studioId = studioOf(ctx)
    if (BED_TYPES.has(String(b.type)))
      Object.assign(created, { status: 'ready', runningSeconds: 0 })
    return { status: 201, body: ctx.store.create('devices', created) }
  })

  p.route('POST', '/devices/cash-register', (ctx) => {
    const b = object(ctx.body)
    const name = typeof b.name === 'string' ? b.name.trim() : ''
    if (name === '') throw bad('A kassza neve kötelező.')
    const type = b.type === undefined ? 'cash_register' : String(b.type)
    if (type !== 'cash_register' && type !== 'safe') throw bad(`Ismeretlen kasszatípus: ${type}.`)
    const created: Record<string, unknown> = {
      name,
      type,
      resetCashBalanceEachMorning: b.resetCashBalanceEachMorning === true,
      default: false,
      taxIncluded: false,
      id: randomUUID(),
    }
    if (studioOf(ctx) !== '') created.studioId = studioOf(ctx)
    return { status: 201, body: ctx.store.create('devices', created) }
  })

  // The fiscal registers the cloud knows for this studio: the listed ones and,
  // on the first sync, one the studio did not list yet.
  p.route('POST', '/devices/fiscal-cash-registers/sync', (ctx) => {
    const studio = studioOf(ctx)
    const fiscal = () => studioDevices(ctx).filter((d) => d.type === 'fiscal_cash_register')
    const newId = `fcr-synced-${studio || 'all'}`
    if (!ctx.store.find('devices', newId)) {
      ctx.store.create('devices', {
        id: newId,
        name: `Pénztárgép ${fiscal().length + 1}`,
        type: 'fiscal_cash_register',
        ...(studio === '' ? {} : { studioId: studio }),
        employees: [],
      })
    }
    return { status: 201, body: fiscal() }
  })

  p.route('POST', '/devices/commands', (ctx) => {
    const b = object(ctx.body)
    const target = ctx.store.get('devices', String(b.deviceId ?? ''))
    if (b.type !== 'reset') throw bad(`Ismeretlen parancstípus: ${String(b.type)}.`)
    ofType(target, [...BED_TYPES], 'Az alaphelyzetbe állítás')
    return {
      status: 201,
      body: ctx.store.create('device-commands', {
        id: randomUUID(),
        deviceId: target.id,
        type: b.type,
        status: 'queued',
      }),
    }
  })

  p.route('POST', '/devices/ping', (ctx) => {
    const b = object(ctx.body)
    const ip = typeof b.ip === 'string' ? b.ip.trim() : ''
    if (ip === '') throw bad('Az ip mező kötelező.')
    const port = wholeIn(b.port, 'port', 1, 65535)
    const found = ctx.store
      .all('devices')
      .find((d) => String(d.legacyIp ?? '') === ip && String(d.legacyPort ?? '') === String(port))
    if (!found) return { status: 201, body: { success: false, pingable: true } }
    return {
      status: 201,
      body: { success: found.offline !== true, current: found.current === true, pingable: true },
    }
  })

  p.route('GET', '/network-discovery', (ctx) => {
    // Registers and safes hang off the station that runs them, so they are on the map too.
    const devices = studioDevices(ctx).filter(
      (d) =>
        STATIONS.has(String(d.type)) ||
        d.type === 'cash_register' ||
        d.type === 'safe' ||
        d.legacyIp !== undefined ||
        d.pingable === true,
    )
    return {
      body: {
        devices: devices.map((d) => ({
          id: d.id,
          name: d.name,
          type: d.type,
          placeNumber: d.placeNumber,
          legacyIp: d.legacyIp,
          legacyPort: d.legacyPort,
          current: d.current === true,
          pingable: d.pingable === true,
        })),
        connections: networkConnections(devices),
      },
    }
  })

  p.route('POST', '/devices/:id/info', (ctx) => ({
    status: 201,
    body: stamp(Object.assign(device(ctx), pick(object(ctx.body), INFO_FIELDS))),
  }))

  p.route('POST', '/devices/:id/configure', (ctx) => {
    const target = device(ctx)
    const changes = pick(object(ctx.body), CONFIGURE_FIELDS)
    if ('intensity' in changes) wholeIn(changes.intensity, 'intensity', 1, 5)
    return { status: 201, body: stamp(Object.assign(target, changes)) }
  })

  p.route('POST', '/devices/:id/reset-lamp', (ctx) => {
    const target = device(ctx)
    const date = object(ctx.body).date
    if (date !== undefined && Number.isNaN(Date.parse(String(date))))
      throw bad('A date mezőt dátumként kell megadni.')
    target.runningSeconds = 0
    target.lampResetDate = date === undefined ? new Date().toISOString() : String(date)
    return { status: 201, body: stamp(target) }
  })

  p.route('POST', '/devices/:id/pricing', (ctx) => {
    const target = device(ctx)
    const b = object(ctx.body)
    const price = b.minutePrice === undefined || b.minutePrice === null ? null : b.minutePrice
    if (price !== null && finiteNumber(price, 'minutePrice') < 0) {
      throw bad('A percdíj nem lehet negatív.')
    }
    target.minutePrice = price === null ? null : finiteNumber(price, 'minutePrice')
    return { status: 201, body: stamp(target) }
  })

  p.route('POST', '/devices/:id/terminal', (ctx) => {
    const target = device(ctx)
    const id = object(ctx.body).terminalId
    if (id === undefined || id === null || id === '') {
      target.terminal = null
    } else {
      const terminal = ctx.store.get('devices', String(id))
      ofType(terminal, ['terminal'], 'A terminálként kötés')
      target.terminal = { id: terminal.id, name: terminal.name }
    }
    return { status: 201, body: stamp(target) }
  })

  p.route('POST', '/devices/:id/expiration', (ctx) => {
    const target = device(ctx)
    const value = object(ctx.body).expiresAt
    if (value !== undefined && value !== null && Number.isNaN(Date.parse(String(value)))) {
      throw bad('Az expiresAt mezőt dátumként kell megadni.')
    }
    target.expiresAt = value ?? null
    return { status: 201, body: stamp(target) }
  })

  p.route('POST', '/devices/:id/set-running-seconds', (ctx) => {
    const target = device(ctx)
    const given = object(ctx.body).runningHours
    const hours = given === undefined ? 0 : finiteNumber(given, 'runningHours')
    const now = Number(target.runningSeconds ?? 0)
    target.runningSeconds = Math.max(0, Math.round(now + hours * 3600))
    return { status: 201, body: stamp(target) }
  })

  p.route('POST', '/devices/:id/default', (ctx) => {
    const target = device(ctx)
    ofType(target, ['cash_register'], 'Az alapértelmezett kassza')
    for (const d of ctx.store.all('devices')) {
      if (d.type === 'cash_register' && d.studioId === target.studioId) d.default = d === target
    }
    return { status: 201, body: stamp(target) }
  })

  p.route('POST', '/devices/:id/tax-included', (ctx) => {
    const target = device(ctx)
    ofType(target, ['cash_register'], 'Az ÁFA kalkuláció')
    target.taxIncluded = target.taxIncluded !== true
    return { status: 201, body: stamp(target) }
  })

  p.route('POST', '/devices/:id/electrical', (ctx) => {
    const target = device(ctx)
    const given = object(ctx.body).electricalConnections
    if (given !== undefined) target.electricalConnections = electricalConnections(given)
    return { status: 201, body: stamp(target) }
  })

  p.route('GET', '/devices/:id/images', (ctx) => {
    const target = device(ctx)
    return { body: { imageUrls: Array.isArray(target.imageUrls) ? target.imageUrls : [] } }
  })
  p.route('POST', '/devices/:id/images', (ctx) => {
    const target = device(ctx)
    ofType(target, ['kiosk'], 'A kioszk képei')
    const urls = object(ctx.body).imageUrls
    if (!Array.isArray(urls) || urls.some((u) => typeof u !== 'string' || u.trim() === '')) {
      throw bad('Az imageUrls mezőt nem üres címek listájaként kell megadni.')
    }
    target.imageUrls = urls.map((u: string) => u.trim())
    return { status: 201, body: { imageUrls: target.imageUrls } }
  })

  p.route('PATCH', '/devices/:id/pos', (ctx) => {
    const target = device(ctx)
    ofType(target, ['terminal', 'fiscal_cash_register'], 'A POS beállítás')
    const b = object(ctx.body)
    if (!Array.isArray(b.employees))
      throw bad('Az employees mezőt munkatárs-azonosítók listájaként kell megadni.')
    const employees = b.employees.map((id) => ({ employee: employeeRecord(ctx, String(id)) }))
    if (target.type === 'terminal') {
      if ('ap' in b) target.ap = typeof b.ap === 'string' ? b.ap : null
      if ('subcompanyId' in b) {
        const company = ctx.store.get('subcompanies', String(b.subcompanyId))
        target.subcompanyId = company.id
        target.subcompany = { id: company.id, name: company.name }
      }
    }
    // A fiscal register keeps only its employees; what only a terminal has is not its to take.
    target.employees = employees
    return { body: stamp(target) }
  })

  p.route('POST', '/devices/:id/start-payment-test', (ctx) => {
    const target = device(ctx)
    ofType(target, ['terminal'], 'payment test')
    const commandId = randomUUID()
    return {
      status: 201,
      body: ctx.store.create('terminal-commands', {
        id: commandId,
        deviceId: target.id,
        type: 'start_payment',
        status: 'pending',
        payload: JSON.stringify({ amount: 1, currency: 'HUF', transactionId: `tx-${commandId}` }),
      }),
    }
  })

  p.route('POST', '/studio/current/electrical', (ctx) => {
    const studio = ctx.store.get('studios', studioOf(ctx))
    studio.electricalPhaseConfigurations = phaseConfigurations(
      object(ctx.body).electricalPhaseConfigurations,
    )
    return { status: 201, body: stamp(studio) }
  })
}

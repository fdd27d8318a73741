// The front desk's bed dashboard: the studio's beds, the first-come bed
// reservations that keep one bed in one cart (announced to every station on
// the event stream), and the bed commands a cashier sends from a card.
import type { Platform, RouteContext, RouteHandler } from './platform-types.ts'
import { errorBody, HttpError, type Entity } from './store.ts'
import { bad } from './request-checks.ts'
import { BED_TYPES, studioDevices } from './device-routes.ts'
import { bedControl } from './bed-runs.ts'

function bed(ctx: RouteContext): Entity {
  const found = ctx.store.get('devices', ctx.params.id!)
  if (!BED_TYPES.has(String(found.type ?? ''))) {
    throw bad(`A(z) ${String(found.id)} eszköz nem szolárium.`)
  }
  return found
}

function station(ctx: RouteContext): string {
  return ctx.headers['x-device-id'] ?? ''
}

function announce(ctx: RouteContext, target: Entity, holder: string) {
  ctx.platform.push('device_reservation', {
    deviceId: holder,
    tanningBedDeviceId: String(target.id),
    reserved: target.reserved === true,
  })
}

function heldByOther(target: Entity, caller: string): boolean {
  const holder = typeof target.reservedBy === 'string' ? target.reservedBy : ''
  return target.reserved === true && holder !== '' && holder !== caller
}

const conflict = () =>
  new HttpError(409, errorBody(409, 'A szoláriumot egy másik eszköz foglalta le.'))

// The first station to reserve a bed holds it until it releases it.
const reserve: RouteHandler = (ctx) => {
  const target = bed(ctx)
  const caller = station(ctx)
  if (caller === '') throw bad('Az X-Device-Id fejléc megadása kötelező.')
  if (heldByOther(target, caller)) throw conflict()
  target.reserved = true
  target.reservedBy = caller
  announce(ctx, target, caller)
  return { status: 201, body: target }
}

const unreserve: RouteHandler = (ctx) => {
  const target = ctx.store.get('devices', ctx.params.id!)
  const caller = station(ctx)
  if (heldByOther(target, caller)) throw conflict()
  target.reserved = false
  delete target.reservedBy
  announce(ctx, target, caller)
  return { status: 201, body: target }
}

// The kiosk reports a bed cleaned without a cleaning time: it never saw the cleaning start.
function elapsedSeconds(body: unknown): number | undefined {
  const value = (body as { elapsedSeconds?: unknown } | undefined)?.elapsedSeconds
  if (value === undefined) return undefined
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0) {
    throw bad('Az elapsedSeconds legalább 0 másodperc kell legyen.')
  }
  return value
}

export function registerFrontdeskDashboardRoutes(p: Platform): void {
  p.route('GET', '/devices/beds', (ctx) => ({
    body: studioDevices(ctx).filter((d) => BED_TYPES.has(String(d.type ?? ''))),
  }))

  p.route('POST', '/devices/:id/reserve', reserve)
  p.route('POST', '/devices/:id/unreserve', unreserve)
  p.route('POST', '/kiosk/devices/:id/reserve', reserve)
  p.route('POST', '/kiosk/devices/:id/unreserve', unreserve)

  // The bed starts or stops itself; its new state arrives on the event stream.
  p.route('POST', '/devices/:id/button-press', (ctx) => {
    const target = bed(ctx)
    bedControl(ctx.platform)?.press(String(target.id))
    return { status: 201, body: target }
  })
  p.route('POST', '/devices/:id/hard-reset', (ctx) => {
    const target = bed(ctx)
    bedControl(ctx.platform)?.stop(String(target.id))
    return { status: 201, body: target }
  })

  p.route('POST', '/devices/:id/cleaning-reset', (ctx) => {
    const target = bed(ctx)
    const seconds = elapsedSeconds(ctx.body)
    if (seconds !== undefined) target.lastCleaningSeconds = seconds
    target.status = 'ready'
    return { status: 201, body: target }
  })
}

// The tanning-session screens' endpoints: the studio's sessions, whether one can
// give its minutes back to the customer's pass, the refund itself, and moving a
// session to another bed.
import type { Platform, RouteContext } from './platform-types.ts'
import type { Entity } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'
import { isSet } from './record-values.ts'

const SESSIONS = 'browning-sessions'
// Until it has ended a session may still move to another bed.
const MOVABLE = new Set(['created', 'queued', 'started', 'starting'])

function session(ctx: RouteContext): Entity {
  return ctx.store.get(SESSIONS, ctx.params.id!)
}

/** A customer's session not yet started and not paid with a pass can go back onto a pass. */
function refundable(s: Entity): boolean {
  const user = s.user as Entity | null | undefined
  const pass = s.pass as Entity | null | undefined
  return s.status === 'created' && Number(s.seconds ?? 0) > 0 && isSet(user?.id) && !isSet(pass?.id)
}

export function registerBrowningSessionRoutes(p: Platform): void {
  p.route('GET', `/${SESSIONS}/:id/refundable`, (ctx) => ({
    body: { refundable: refundable(session(ctx)) },
  }))

  p.route('POST', `/${SESSIONS}/:id/refund`, (ctx) => {
    noBody(ctx.body)
    const s = session(ctx)
    if (!refundable(s)) throw bad('A szolizás nem téríthető vissza.')
    s.status = 'refunded'
    s.updatedAt = new Date(ctx.platform.now() * 1000).toISOString()
    return { status: 201, body: s }
  })

  p.route('POST', `/${SESSIONS}/:id/change-device`, (ctx) => {
    const deviceId = objectBody(ctx.body).deviceId
    const s = session(ctx)
    const bed = isSet(deviceId) ? ctx.store.find('devices', String(deviceId)) : undefined
    if (!bed) throw bad('A deviceId nem egy ismert eszköz.')
    // The same beds the bed list offers.
    if (!/bed/i.test(String(bed.type ?? ''))) throw bad('A deviceId nem szoláriumot jelöl.')
    if (!MOVABLE.has(String(s.status ?? ''))) {
      throw bad(`${String(s.status ?? '?')} állapotú szolizás nem tehető át másik gépre.`)
    }
    s.deviceId = bed.id
    s.device = { id: bed.id, name: bed.name, placeNumber: bed.placeNumber ?? null }
    s.updatedAt = new Date(ctx.platform.now() * 1000).toISOString()
    return { status: 201, body: s }
  })
}

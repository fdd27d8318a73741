// The kiosk's own endpoints: customer login by e-mail and PIN or by the customer
// app's QR identifier, the station's carousel images and the operator of the
// kiosk's studio. A kiosk is known by its device headers, not by a staff login.
import type { Platform, RouteContext } from './server.ts'
import { errorBody, HttpError, type Entity } from './store.ts'
import { objectBody } from './request-checks.ts'

function refused(status: number, message: string, code: string): HttpError {
  return new HttpError(status, errorBody(status, message, code))
}

/** The customer as the kiosk endpoints answer it: never with the PIN. */
function customer(user: Entity): Entity {
  const { pinCode: _pin, ...rest } = user
  return rest
}

const active = (user: Entity) => user.active !== false

/** The kiosk device that sent the request. */
function kioskDevice(ctx: RouteContext): Entity {
  const id = ctx.headers['x-device-id'] ?? ''
  const device = id === '' ? undefined : ctx.store.find('devices', id)
  if (!device || device.type !== 'kiosk')
    throw new HttpError(404, errorBody(404, `kiosk device ${id} not known`))
  return device
}

export function registerKioskRoutes(p: Platform): void {
  p.route('POST', '/kiosk/auth/email-pin', ({ body, store }) => {
    const b = objectBody(body)
    if (typeof b.email !== 'string' || typeof b.pinCode !== 'string')
      throw new HttpError(400, errorBody(400, ['email and pinCode must be texts']))
    const email = b.email.trim().toLowerCase()
    const user = store
      .all('users')
      .find((u) => active(u) && typeof u.email === 'string' && u.email.toLowerCase() === email)
    if (!user) throw refused(404, 'User not found', 'USER_NOT_FOUND')
    if (typeof user.pinCode !== 'string' || user.pinCode === '')
      throw refused(428, 'The user has no PIN yet', 'USER_PIN_REQUIRED')
    if (user.pinCode !== b.pinCode.trim()) throw refused(400, 'Invalid PIN', 'INVALID_PIN')
    return { status: 201, body: customer(user) }
  })

  p.route('GET', '/kiosk/auth/uuid/:uuid', ({ params, store }) => {
    const uuid = params.uuid!.toLowerCase()
    const user = store
      .all('users')
      .find((u) => active(u) && typeof u.uuid === 'string' && u.uuid.toLowerCase() === uuid)
    if (!user) throw refused(404, 'User not found', 'USER_NOT_FOUND')
    return { body: customer(user) }
  })

  p.route('GET', '/kiosk/devices/current/images', (ctx) => {
    const device = kioskDevice(ctx)
    return { body: { imageUrls: Array.isArray(device.imageUrls) ? device.imageUrls : [] } }
  })

  p.route('GET', '/kiosk/subcompany', (ctx) => {
    const studio = ctx.store.find('studios', String(kioskDevice(ctx).studioId ?? ''))
    const company = studio
      ? ctx.store.find('subcompanies', String(studio.subcompanyId ?? ''))
      : undefined
    if (!company) throw new HttpError(404, errorBody(404, 'the kiosk has no operator'))
    return { body: company }
  })
}

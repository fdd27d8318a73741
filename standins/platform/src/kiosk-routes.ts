// The kiosk's own endpoints: customer login by e-mail and PIN or by the customer
// app's QR identifier, the station's carousel images and beds, the operator of
// the kiosk's studio, and the cleaning staff's presences opened and ended at the
// kiosk. A kiosk is known by its device headers, not by a staff login.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity, type Store } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'
import { BED_TYPES, studioDevices } from './device-routes.ts'

const PRESENCES = 'employee-presences'
/** What a cleaner is asked to do during a cleaning shift. */
const CLEANING_DUTIES = [
  { id: 'cd-1', duty: { name: 'Gépek fertőtlenítése', description: 'Minden használt gép.' } },
  { id: 'cd-2', duty: { name: 'Padló felmosása', description: null } },
]

function userIdOf(ctx: RouteContext): string {
  const id = ctx.query.userId
  if (typeof id !== 'string' || id.trim() === '')
    throw bad('A userId lekérdezési paraméter kötelező.')
  return id
}

function openPresence(ctx: RouteContext, userId: string): Entity | undefined {
  return ctx.store
    .all(PRESENCES)
    .find((p) => String(p.userId) === userId && (p.endedAt === null || p.endedAt === undefined))
}

function refused(status: number, message: string, code: string): HttpError {
  return new HttpError(status, errorBody(status, message, code))
}

/** The customer as the kiosk endpoints answer it: never with the PIN. */
function customer(user: Entity): Entity {
  const { pinCode: _pin, ...rest } = user
  return rest
}

const active = (user: Entity) => user.active !== false

/**
 * A station configured as a kiosk of a studio becomes that studio's kiosk device, so
 * its own endpoints know it by the id it sends; a known kiosk moves to the studio.
 */
export function registerKiosk(
  store: Store,
  deviceId: unknown,
  studioId: string,
): Entity | undefined {
  const id = deviceId === undefined || deviceId === null ? '' : String(deviceId)
  if (id === '') return undefined
  const known = store.find('devices', id)
  if (known) {
    if (known.type === 'kiosk') known.studioId = studioId
    return known
  }
  const terminal = store
    .all('devices')
    .find((d) => d.type === 'terminal' && String(d.studioId ?? '') === studioId)
  return store.create('devices', {
    id,
    name: 'Kioszk',
    type: 'kiosk',
    studioId,
    terminal: terminal ? { id: terminal.id, name: terminal.name } : null,
  })
}

/**
 * The kiosk device that sent the request: a known kiosk, or the station the local
 * service was configured for (its configuration names the device and its studio).
 */
export function kioskDevice(ctx: RouteContext): Entity {
  const id = ctx.headers['x-device-id'] ?? ''
  const configured = ctx.store.singleton<{ deviceId?: unknown; studioId?: unknown }>(
    'localConfiguration',
  )
  const device =
    id === ''
      ? undefined
      : (ctx.store.find('devices', id) ??
        (configured && String(configured.deviceId ?? '') === id
          ? registerKiosk(ctx.store, id, String(configured.studioId ?? ''))
          : undefined))
  if (!device || device.type !== 'kiosk')
    throw new HttpError(404, errorBody(404, `Ismeretlen kioszk eszköz: ${id}.`))
  return device
}

/** The modes a station runs in, each the type of device it is known as. */
const STATION_MODES = new Set(['kestrow', 'kiosk', 'fitness'])

export function registerKioskRoutes(p: Platform): void {
  // A station switched to another mode says so before anyone logs in on it: it is known
  // by its device headers, and a station the platform knows becomes a device of that type.
  p.route(
    'POST',
    '/kiosk/devices/current/type',
    ({ headers, store }) => {
      const id = headers['x-device-id'] ?? ''
      const mode = headers['x-mode'] ?? headers['x-device-type'] ?? ''
      if (id === '') throw bad('Az X-Device-Id fejléc kötelező.')
      if (!STATION_MODES.has(mode))
        throw bad('Az X-Mode fejléc értéke kestrow, kiosk vagy fitness lehet.')
      const known = store.find('devices', id)
      if (known && known.type !== mode && !STATION_MODES.has(String(known.type ?? '')))
        throw bad(`A(z) ${id} eszköz nem állomás, a típusa nem változtatható.`)
      if (known) known.type = mode
      return { status: 201, body: { id, type: mode } }
    },
    { public: true },
  )

  p.route('POST', '/kiosk/auth/email-pin', ({ body, store }) => {
    const b = objectBody(body)
    if (typeof b.email !== 'string' || typeof b.pinCode !== 'string')
      throw new HttpError(
        400,
        errorBody(400, ['Az email és a pinCode mezőt szövegként kell megadni.']),
      )
    const email = b.email.trim().toLowerCase()
    const user = store
      .all('users')
      .find((u) => active(u) && typeof u.email === 'string' && u.email.toLowerCase() === email)
    if (!user)
      throw refused(
        404,
        'Nem található aktív felhasználó ezzel az e-mail címmel.',
        'USER_NOT_FOUND',
      )
    if (typeof user.pinCode !== 'string' || user.pinCode === '')
      throw refused(428, 'Ehhez a felhasználóhoz még nincs PIN kód beállítva.', 'USER_PIN_REQUIRED')
    if (user.pinCode !== b.pinCode.trim()) throw refused(400, 'Hibás PIN kód.', 'INVALID_PIN')
    return { status: 201, body: customer(user) }
  })

  p.route('GET', '/kiosk/auth/uuid/:uuid', ({ params, store }) => {
    const uuid = params.uuid!.toLowerCase()
    const user = store
      .all('users')
      .find((u) => active(u) && typeof u.uuid === 'string' && u.uuid.toLowerCase() === uuid)
    if (!user)
      throw refused(404, 'Nem található aktív felhasználó ezzel az azonosítóval.', 'USER_NOT_FOUND')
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
    if (!company)
      throw new HttpError(404, errorBody(404, 'A kioszk stúdiójának nincs üzemeltetője.'))
    return { body: company }
  })

  p.route('GET', '/kiosk/beds', (ctx) => {
    kioskDevice(ctx)
    return { body: studioDevices(ctx).filter((d) => BED_TYPES.has(String(d.type ?? ''))) }
  })

  p.route('GET', '/employee-presences/current', (ctx) => ({
    body: openPresence(ctx, userIdOf(ctx)) ?? null,
  }))

  p.route('GET', '/employee-presences/current/duties', (ctx) => {
    if (!openPresence(ctx, userIdOf(ctx)))
      throw new HttpError(404, errorBody(404, 'A munkatársnak nincs nyitott jelenléte.'))
    return { body: CLEANING_DUTIES }
  })

  p.route('POST', '/employee-presences', (ctx) => {
    // The back office records a presence with a body, as the generic collections do.
    if (ctx.query.userId === undefined && ctx.body !== undefined)
      return { status: 201, body: ctx.store.create(PRESENCES, objectBody(ctx.body)) }
    const userId = userIdOf(ctx)
    noBody(ctx.body)
    if (openPresence(ctx, userId)) throw bad('A munkatársnak már van nyitott jelenléte.')
    const presence = ctx.store.create(PRESENCES, {
      id: randomUUID(),
      userId,
      studioId: ctx.headers['x-studio-id'] ?? null,
      deviceId: ctx.headers['x-device-id'] ?? null,
      startedAt: new Date(ctx.platform.now() * 1000).toISOString(),
      endedAt: null,
      cleanedDeviceIds: [],
    })
    return { status: 201, body: presence }
  })

  p.route('POST', '/employee-presences/end', (ctx) => {
    const userId = userIdOf(ctx)
    const ids = objectBody(ctx.body).deviceIds
    if (!Array.isArray(ids) || ids.some((id) => typeof id !== 'string'))
      throw bad('A deviceIds mezőt eszközazonosítók listájaként kell megadni.')
    const beds = new Set(
      studioDevices(ctx)
        .filter((d) => BED_TYPES.has(String(d.type)))
        .map((d) => String(d.id)),
    )
    const unknown = ids.find((id) => !beds.has(id as string))
    if (unknown !== undefined) throw bad(`A(z) ${String(unknown)} eszköz nem a stúdió szoláriuma.`)
    const presence = openPresence(ctx, userId)
    if (!presence)
      throw new HttpError(404, errorBody(404, 'A munkatársnak nincs nyitott jelenléte.'))
    presence.endedAt = new Date(ctx.platform.now() * 1000).toISOString()
    presence.cleanedDeviceIds = ids
    return { status: 201, body: presence }
  })

  p.route('POST', '/physical-presences/heartbeat', (ctx) => {
    const userId = userIdOf(ctx)
    noBody(ctx.body)
    const beat = ctx.store.create('physical-presences', {
      id: randomUUID(),
      userId,
      at: new Date(ctx.platform.now() * 1000).toISOString(),
    })
    return { status: 201, body: beat }
  })
}

// Endpoints of the station screens that need no staff login: the tanning machines
// of one studio for the customer-facing TV screen, and the gym entry station's
// consumption of one pass occasion.
import type { Platform } from './platform-types.ts'
import { errorBody, HttpError, type Entity } from './store.ts'

function fullName(user: Entity): string {
  return [user.lastName, user.firstName].filter((p) => typeof p === 'string' && p !== '').join(' ')
}

export function addStationScreenRoutes(platform: Platform): void {
  platform.route(
    'GET',
    '/public/studios/devices',
    ({ headers, store }) => {
      const studioId = headers['x-studio-id'] ?? ''
      if (studioId === '')
        throw new HttpError(400, errorBody(400, ['Az X-Studio-Id fejléc megadása kötelező.']))
      // The customer-facing screens show the tanning machines only.
      return {
        body: store
          .all('devices')
          .filter((d) => String(d.studioId) === studioId && /tanning_bed$/.test(String(d.type))),
      }
    },
    { public: true },
  )

  // A station without a staff login identifies itself by its device headers.
  platform.route(
    'POST',
    '/kiosk/users/:userId/passes/:passId/consume-occasion',
    ({ params, headers, store }) => {
      const deviceType = headers['x-device-type'] ?? ''
      if ((headers['x-device-id'] ?? '') === '' || !['fitness', 'kiosk'].includes(deviceType)) {
        throw new HttpError(401, errorBody(401, 'Bejelentkezés szükséges.'))
      }
      const pass = store.find('passes', params.passId!)
      if (!pass)
        throw new HttpError(404, errorBody(404, `A bérlet nem található: ${params.passId}.`))
      if (String(pass.userId) !== params.userId) {
        throw new HttpError(403, errorBody(403, 'A bérlet másik ügyfélhez tartozik.'))
      }
      const left = Number(pass.occasionsLeft ?? 0)
      if (!(left > 0)) throw new HttpError(400, errorBody(400, 'A bérlet alkalmai elfogytak.'))
      pass.occasionsLeft = left - 1
      pass.updatedAt = new Date(platform.now() * 1000).toISOString()
      const user = store.find('users', params.userId!)
      return {
        status: 201,
        body: { ...pass, user: user ? { ...user, fullName: fullName(user) } : null },
      }
    },
    { public: true },
  )
}

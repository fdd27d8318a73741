// What the route modules refuse alike: a 400 in the platform's error shape,
// a body that is not one JSON object, and a body where the action takes none.
import { errorBody, HttpError } from './store.ts'

export function bad(message: string): HttpError {
  return new HttpError(400, errorBody(400, [message]))
}

export function objectBody(body: unknown): Record<string, unknown> {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) {
    throw bad('A kérés törzse JSON objektum kell legyen.')
  }
  return body as Record<string, unknown>
}

export function noBody(body: unknown): void {
  const empty =
    body === undefined ||
    body === null ||
    (typeof body === 'object' && !Array.isArray(body) && Object.keys(body).length === 0)
  if (!empty) throw bad('Ez a kérés nem fogad törzset.')
}

// What the route modules read alike from a request body or a stored record.
import type { RouteContext } from './platform-types.ts'
import type { Entity } from './store.ts'

/** A value the caller gave: not missing, not null and not empty text. */
export function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && value !== ''
}

/** The id of a nested record such as `{ id, name }`; '' when there is none. */
export function idOf(ref: unknown): string {
  return typeof ref === 'object' && ref !== null ? String((ref as Entity).id ?? '') : ''
}

/** The platform clock's present moment as the timestamps stored records carry. */
export function nowIso(ctx: RouteContext): string {
  return new Date(ctx.platform.now() * 1000).toISOString()
}

// What a route module sees of the platform: the request it answers and the
// handful of platform services it may use. Kept apart from the server itself
// so the route modules and the server that registers them do not import each
// other.
import type { TokenClaims } from './jwt.ts'
import type { ListQuery, Store } from './store.ts'
import type { FiscalDocuments } from './fiscal-documents.ts'

export type PortName = 'api' | 'lds' | 'stats'

export interface RouteContext {
  port: PortName
  method: string
  path: string
  params: Record<string, string>
  query: ListQuery
  headers: Record<string, string>
  body: unknown
  claims: TokenClaims | null
  store: Store
  platform: Platform
}

export type RouteAnswer = { status?: number; body?: unknown; headers?: Record<string, string> }
export type RouteHandler = (ctx: RouteContext) => RouteAnswer | Promise<RouteAnswer>
/** A test control of a route module, under /__control/{name}. */
export type ControlHandler = (body: Record<string, unknown>) => RouteAnswer | Promise<RouteAnswer>

export interface Platform {
  readonly store: Store
  /** The fiscal documents of paid purchases, sent to the gateway. */
  readonly fiscal: FiscalDocuments
  /** Seconds since the epoch, as the platform's clock (tests move it) says. */
  now(): number
  url(port: PortName): string
  /** Adds an endpoint ahead of the generic CRUD. Path segments starting with ":" are parameters. */
  route(
    method: string,
    path: string,
    handler: RouteHandler,
    opts?: { ports?: PortName[]; public?: boolean },
  ): void
  /** Adds a test control, answered at `/__control/{name}` for the given method. */
  controlRoute(method: string, name: string, handler: ControlHandler): void
  /** Runs with every reset, so a route module's own state starts afresh too. */
  onReset(hook: () => void): void
  /** Runs when the platform stops, before its servers close. */
  onStop(hook: () => Promise<void>): void
  /** Runs every half second and whenever a test moves the clock, for work that waits on time. */
  onTick(hook: () => void): void
  /** Runs the tick hooks now. */
  tick(): void
  /** Sends one event to every open stream (optionally only those opened with the given query values). */
  push(event: string, data: unknown, match?: Record<string, string>): number
}

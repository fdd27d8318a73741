// The platform back end as the web interface uses it, in one process: the REST
// API with generic paged CRUD, the identity server's token endpoint, the local
// data service (health, configuration, event stream) and the replication
// statistics. State lives in memory; a test control API under /__control/ can
// script answers, make them fail, hang or slow down, push stream events and
// read back every request that was made.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http'
import type { AddressInfo } from 'node:net'
import { randomUUID } from 'node:crypto'
import { TokenMinter, type TokenClaims } from './jwt.ts'
import { IssuedLogins } from './issued-logins.ts'
import { errorBody, HttpError, Store, type Entity, type ListQuery, type Seed } from './store.ts'
import { bad, objectBody } from './request-checks.ts'
import { addStationScreenRoutes } from './station-screens.ts'
import { registerServiceRoutes } from './service-routes.ts'
import { FiscalGateway, RemoteGateway, type GatewayLink } from './fiscal-gateway.ts'
import { FiscalDocuments } from './fiscal-documents.ts'
import { registerFiscalRoutes } from './fiscal-routes.ts'
import { registerCashierSessionRoutes } from './cashier-session-routes.ts'
import { registerKiosk, registerKioskRoutes } from './kiosk-routes.ts'
import { registerStaffNoticeRoutes } from './staff-notice-routes.ts'
import type {
  ControlHandler,
  Platform as PlatformServices,
  PortName,
  RouteAnswer,
  RouteHandler,
} from './platform-types.ts'
import { registerCardTerminal } from './card-terminal.ts'
import { registerHeaderRoutes } from './header-routes.ts'
import { registerBedRuns } from './bed-runs.ts'

export type {
  ControlHandler,
  PortName,
  RouteAnswer,
  RouteContext,
  RouteHandler,
} from './platform-types.ts'

export interface PlatformOptions {
  host?: string
  /** 0 picks a free port. */
  ports?: Partial<Record<PortName, number>>
  seed?: Seed
  /** The identity client's secret that token requests must present. */
  clientSecret?: string
  clientId?: string
  tokenLifetimeSeconds?: number
  requireAuth?: boolean
  /** Seconds since the epoch; tests move it instead of waiting. */
  now?: () => number
  /** The cash-register gateway program the fiscal endpoints relay to; none when absent. */
  gatewayBinary?: string
  /**
   * A gateway that another program runs, used instead of starting one: its address and
   * where its token comes from (read at each request).
   */
  gateway?: { url: string; token: () => string }
  /**
   * Seconds after which the simulated card terminal answers a payment by itself (the
   * demo run); without it only the test control answers.
   */
  autoTerminalSeconds?: number
  /**
   * A folder that keeps the logins the identity server issued across restarts (the
   * demo's); without it they live as long as the process.
   */
  stateDir?: string
}

export interface RecordedRequest {
  port: PortName
  method: string
  path: string
  query: Record<string, string | string[]>
  headers: Record<string, string>
  body: unknown
  at: string
  /** The status the stand-in answered; absent while the request is open or hanging. */
  status?: number
}

export interface Rule {
  /** `answer` is a `fail` whose status defaults to 200: a scripted answer instead of the real one. */
  kind: 'answer' | 'fail' | 'hang' | 'delay'
  method?: string
  /** Exact path, or a prefix when it ends with "*". */
  path: string
  port?: PortName
  status?: number
  body?: unknown
  ms?: number
  /** How many requests the rule applies to; unlimited when absent. */
  times?: number
}

interface Route {
  method: string
  ports: PortName[]
  pattern: RegExp
  names: string[]
  handler: RouteHandler
  public: boolean
}

export const TOKEN_PATH = '/realms/kelbrandt/protocol/openid-connect/token'
const SSE_PATH = '/sync/sse'
const PREFIXES = new Set(['public', 'root', 'kiosk'])

/** The requests outside /kiosk/ that a kiosk makes for its cleaning staff. */
const KIOSK_PRESENCE_CALLS = new Set([
  'GET /employee-presences/current',
  'GET /employee-presences/current/duties',
  'POST /employee-presences',
  'POST /employee-presences/end',
  'POST /physical-presences/heartbeat',
])
/** A customer at a bed being cleaned reports it cleaned from the kiosk. */
const KIOSK_BED_CALL = /^POST \/devices\/[^/]+\/cleaning-reset$/

/**
 * A kiosk has no staff login: the back end knows it by its device headers, on the
 * kiosk's own paths only.
 */
export function isKioskDeviceRequest(
  method: string,
  path: string,
  headers: Record<string, string>,
): boolean {
  const call = `${method} ${path.replace(/\/$/, '')}`
  return (
    (path.startsWith('/kiosk/') || KIOSK_PRESENCE_CALLS.has(call) || KIOSK_BED_CALL.test(call)) &&
    headers['x-device-type'] === 'kiosk' &&
    (headers['x-device-id'] ?? '') !== ''
  )
}

function compile(path: string): { pattern: RegExp; names: string[] } {
  const names: string[] = []
  const source = path
    .split('/')
    .map((seg) => {
      if (seg.startsWith(':')) {
        names.push(seg.slice(1))
        return '([^/]+)'
      }
      return seg.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')
    })
    .join('/')
  return { pattern: new RegExp(`^${source}/?$`), names }
}

function flatHeaders(req: IncomingMessage): Record<string, string> {
  const out: Record<string, string> = {}
  for (const [k, v] of Object.entries(req.headers)) {
    if (v !== undefined) out[k.toLowerCase()] = Array.isArray(v) ? v.join(', ') : v
  }
  return out
}

function parseQuery(params: URLSearchParams): Record<string, string | string[]> {
  const out: Record<string, string | string[]> = {}
  for (const [k, v] of params) {
    const prev = out[k]
    if (prev === undefined) out[k] = k.endsWith('[]') ? [v] : v
    else out[k] = Array.isArray(prev) ? [...prev, v] : [prev, v]
  }
  return out
}

async function readBody(req: IncomingMessage): Promise<unknown> {
  const chunks: Buffer[] = []
  let size = 0
  for await (const chunk of req) {
    size += (chunk as Buffer).length
    if (size > 10 * 1024 * 1024)
      throw new HttpError(413, errorBody(413, 'A kérés törzse túl nagy.'))
    chunks.push(chunk as Buffer)
  }
  if (chunks.length === 0) return undefined
  const text = Buffer.concat(chunks).toString('utf8')
  const type = (req.headers['content-type'] ?? '').toLowerCase()
  if (type.includes('application/x-www-form-urlencoded')) {
    return Object.fromEntries(new URLSearchParams(text))
  }
  if (type.includes('application/json') || /^\s*[[{]/.test(text)) {
    try {
      return JSON.parse(text) as unknown
    } catch {
      throw new HttpError(400, errorBody(400, ['A kérés törzse nem érvényes JSON.']))
    }
  }
  return text
}

function cors(req: IncomingMessage, res: ServerResponse) {
  // The page runs on orvanta://app (or a test server's origin): every origin is welcome.
  const origin = req.headers.origin
  res.setHeader('Access-Control-Allow-Origin', origin && origin !== 'null' ? origin : '*')
  res.setHeader('Vary', 'Origin')
  res.setHeader('Access-Control-Allow-Methods', 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS')
  res.setHeader(
    'Access-Control-Allow-Headers',
    req.headers['access-control-request-headers'] ??
      'Authorization, Content-Type, X-Device-Id, X-Device-Type, X-Company-Id, X-Studio-Id, X-Mainframe-Url, X-Storefront-Id, X-Mode',
  )
  res.setHeader('Access-Control-Expose-Headers', 'Retry-After, Content-Disposition')
  res.setHeader('Access-Control-Allow-Private-Network', 'true')
  res.setHeader('Access-Control-Max-Age', '600')
}

function send(
  res: ServerResponse,
  status: number,
  body: unknown,
  headers: Record<string, string> = {},
) {
  if (res.writableEnded) return
  for (const [k, v] of Object.entries(headers)) res.setHeader(k, v)
  if (body === undefined || status === 204) {
    res.statusCode = status
    res.end()
    return
  }
  const text = typeof body === 'string' && !headers['Content-Type'] ? JSON.stringify(body) : body
  if (!res.hasHeader('Content-Type'))
    res.setHeader('Content-Type', 'application/json; charset=utf-8')
  res.statusCode = status
  res.end(typeof text === 'string' ? text : JSON.stringify(text))
}

interface SseClient {
  res: ServerResponse
  query: Record<string, string | string[]>
}

export class Platform implements PlatformServices {
  readonly store: Store
  readonly requests: RecordedRequest[] = []
  readonly ports: Record<PortName, number> = { api: 0, lds: 0, stats: 0 }
  /** The fiscal documents of paid purchases, sent to the gateway. */
  readonly fiscal: FiscalDocuments
  private readonly options: Required<
    Omit<
      PlatformOptions,
      'ports' | 'now' | 'gatewayBinary' | 'gateway' | 'autoTerminalSeconds' | 'stateDir'
    >
  > & {
    ports: Record<PortName, number>
  }
  private rules: Rule[] = []
  private routes: Route[] = []
  private servers: Partial<Record<PortName, Server>> = {}
  private sse = new Set<SseClient>()
  private hanging = new Set<ServerResponse>()
  private minter = new TokenMinter()
  private readonly logins: IssuedLogins | undefined
  private clockOffset = 0
  private readonly baseNow: () => number
  private requireAuth: boolean
  private readonly seed: Seed
  private keepAlive: NodeJS.Timeout | undefined
  private controls = new Map<string, ControlHandler>()
  private resetHooks: Array<() => void> = []
  private stopHooks: Array<() => Promise<void>> = []
  private tickHooks: Array<() => void> = []
  private ticker: NodeJS.Timeout | undefined

  constructor(options: PlatformOptions = {}) {
    this.seed = options.seed ?? {}
    this.options = {
      host: options.host ?? '127.0.0.1',
      ports: { api: 24010, lds: 24015, stats: 24016, ...(options.ports ?? {}) },
      seed: this.seed,
      clientSecret: options.clientSecret ?? '',
      clientId: options.clientId ?? 'yc-dphc',
      tokenLifetimeSeconds: options.tokenLifetimeSeconds ?? 3600,
      requireAuth: options.requireAuth ?? true,
    }
    this.requireAuth = this.options.requireAuth
    this.baseNow = options.now ?? (() => Math.floor(Date.now() / 1000))
    this.logins = options.stateDir ? new IssuedLogins(options.stateDir, this.now()) : undefined
    this.store = new Store(this.seed, () => this.now() * 1000)
    const gateway: GatewayLink = options.gateway
      ? new RemoteGateway(options.gateway.url, options.gateway.token)
      : new FiscalGateway(options.gatewayBinary)
    this.fiscal = new FiscalDocuments(this.store, gateway, () => this.now())
    this.fiscal.start()
    this.onStop(async () => this.fiscal.stop())
    this.builtinRoutes()
    registerServiceRoutes(this)
    registerFiscalRoutes(this, gateway)
    registerCashierSessionRoutes(this)
    registerKioskRoutes(this)
    registerStaffNoticeRoutes(this)
    registerHeaderRoutes(this)
    registerBedRuns(this)
    registerCardTerminal(this, options.autoTerminalSeconds)
  }

  now(): number {
    return this.baseNow() + this.clockOffset
  }

  url(port: PortName): string {
    return `http://${this.options.host}:${this.ports[port]}`
  }

  /** Adds an endpoint ahead of the generic CRUD. Path segments starting with ":" are parameters. */
  route(
    method: string,
    path: string,
    handler: RouteHandler,
    opts: { ports?: PortName[]; public?: boolean } = {},
  ): void {
    const { pattern, names } = compile(path)
    this.routes.push({
      method: method.toUpperCase(),
      ports: opts.ports ?? ['api', 'lds'],
      pattern,
      names,
      handler,
      public: opts.public ?? false,
    })
  }

  /** Adds a test control, answered at `/__control/{name}` for the given method. */
  controlRoute(method: string, name: string, handler: ControlHandler): void {
    this.controls.set(`${method.toUpperCase()} /__control/${name}`, handler)
  }

  /** Runs with every reset, so a route module's own state starts afresh too. */
  onReset(hook: () => void): void {
    this.resetHooks.push(hook)
  }

  /**
   * Runs twice a second and at once whenever the test clock moves: what happens by the
   * clock (a bed's phases, a terminal's answer) follows the platform's time, not a timer.
   */
  onTick(hook: () => void): void {
    this.tickHooks.push(hook)
  }

  tick(): void {
    for (const hook of this.tickHooks) {
      try {
        hook()
      } catch (error) {
        // One module's fault must not stop the clock of the others.
        process.stderr.write(
          `stand-in clock: ${error instanceof Error ? error.message : String(error)}\n`,
        )
      }
    }
  }

  /** Runs when the platform stops, before its servers close. */
  onStop(hook: () => Promise<void>): void {
    this.stopHooks.push(hook)
  }

  addRule(rule: Rule): void {
    this.rules.push({ ...rule })
  }

  clearRules(): void {
    this.rules = []
  }

  /** Sends one event to every open stream (optionally only those opened with the given query values). */
  push(event: string, data: unknown, match: Record<string, string> = {}): number {
    const payload = typeof data === 'string' ? data : JSON.stringify(data)
    const lines = payload.split(/\r?\n/).map((l) => `data: ${l}`)
    const frame = `${event ? `event: ${event}\n` : ''}id: ${randomUUID()}\n${lines.join('\n')}\n\n`
    let sent = 0
    for (const client of this.sse) {
      if (Object.entries(match).some(([k, v]) => client.query[k] !== v)) continue
      client.res.write(frame)
      sent += 1
    }
    return sent
  }

  /** Ends the open streams (optionally only those opened with the given query values). */
  endStreams(match: Record<string, string> = {}): number {
    let ended = 0
    for (const client of [...this.sse]) {
      if (Object.entries(match).some(([k, v]) => client.query[k] !== v)) continue
      this.sse.delete(client)
      client.res.end()
      ended += 1
    }
    return ended
  }

  sseClientCount(): number {
    return this.sse.size
  }

  reset(): void {
    this.store.load(this.seed)
    this.rules = []
    this.requests.length = 0
    this.clockOffset = 0
    this.requireAuth = this.options.requireAuth
    this.releaseHanging()
    for (const hook of this.resetHooks) hook()
  }

  mintToken(account: Entity): string {
    const iat = this.now()
    const exp = iat + this.options.tokenLifetimeSeconds
    const token = this.minter.mint({
      sub: String(account.id),
      preferred_username: String(account.username ?? ''),
      realm_access: { roles: Array.isArray(account.roles) ? (account.roles as string[]) : [] },
      iat,
      exp,
      iss: `${this.url('api')}/realms/kelbrandt`,
      azp: this.options.clientId,
    })
    this.logins?.remember(token, exp, iat)
    return token
  }

  async start(): Promise<void> {
    for (const name of ['api', 'lds', 'stats'] as PortName[]) {
      const server = createServer((req, res) => {
        this.handle(name, req, res).catch((error: unknown) => {
          send(res, 500, errorBody(500, error instanceof Error ? error.message : String(error)))
        })
      })
      await new Promise<void>((resolve, reject) => {
        server.once('error', reject)
        server.listen(this.options.ports[name], this.options.host, () => {
          server.off('error', reject)
          resolve()
        })
      })
      this.ports[name] = (server.address() as AddressInfo).port
      this.servers[name] = server
    }
    this.keepAlive = setInterval(() => {
      for (const client of this.sse) client.res.write(': keep-alive\n\n')
    }, 15000)
    this.keepAlive.unref()
    this.ticker = setInterval(() => this.tick(), 500)
    this.ticker.unref()
  }

  async stop(): Promise<void> {
    if (this.keepAlive) clearInterval(this.keepAlive)
    if (this.ticker) clearInterval(this.ticker)
    await Promise.all(this.stopHooks.map((hook) => hook()))
    for (const client of this.sse) client.res.end()
    this.sse.clear()
    this.releaseHanging()
    await Promise.all(
      Object.values(this.servers).map(
        (server) =>
          new Promise<void>((resolve) => {
            server.closeAllConnections()
            server.close(() => resolve())
          }),
      ),
    )
    this.servers = {}
  }

  private releaseHanging() {
    for (const res of this.hanging) res.destroy()
    this.hanging.clear()
  }

  private takeRule(port: PortName, method: string, path: string): Rule | undefined {
    for (const rule of this.rules) {
      if (rule.port && rule.port !== port) continue
      if (rule.method && rule.method.toUpperCase() !== method) continue
      const hit = rule.path.endsWith('*')
        ? path.startsWith(rule.path.slice(0, -1))
        : path === rule.path
      if (!hit) continue
      if (rule.times !== undefined) {
        rule.times -= 1
        if (rule.times <= 0) this.rules = this.rules.filter((r) => r !== rule)
      }
      return rule
    }
    return undefined
  }

  private claimsOf(headers: Record<string, string>): TokenClaims | null | 'invalid' {
    const auth = headers.authorization
    if (!auth) return null
    const match = /^Bearer\s+(.+)$/i.exec(auth)
    if (!match) return 'invalid'
    const token = match[1]!
    return (
      this.minter.verify(token, this.now()) ?? this.logins?.claimsOf(token, this.now()) ?? 'invalid'
    )
  }

  private async handle(port: PortName, req: IncomingMessage, res: ServerResponse): Promise<void> {
    cors(req, res)
    const method = (req.method ?? 'GET').toUpperCase()
    if (method === 'OPTIONS') {
      send(res, 204, undefined)
      return
    }
    const url = new URL(req.url ?? '/', 'http://standin')
    const path = url.pathname.replace(/\/{2,}/g, '/')
    if (path.startsWith('/__control/')) {
      await this.control(method, path, req, res)
      return
    }
    const headers = flatHeaders(req)
    const query = parseQuery(url.searchParams)
    const recorded: RecordedRequest = {
      port,
      method,
      path,
      query,
      headers,
      body: null,
      at: new Date().toISOString(),
    }
    this.requests.push(recorded)
    res.on('finish', () => (recorded.status = res.statusCode))
    try {
      recorded.body = await readBody(req)
    } catch (error) {
      if (!(error instanceof HttpError)) throw error
      send(res, error.status, error.body)
      return
    }
    const body = recorded.body

    const rule = this.takeRule(port, method, path)
    if (rule?.kind === 'hang') {
      this.hanging.add(res)
      res.on('close', () => this.hanging.delete(res))
      return
    }
    if (rule?.kind === 'delay') await new Promise((r) => setTimeout(r, rule.ms ?? 0))
    if (rule?.kind === 'fail' || rule?.kind === 'answer') {
      const status = rule.status ?? (rule.kind === 'answer' ? 200 : 500)
      send(res, status, rule.body ?? errorBody(status, 'Stand-in failure'))
      return
    }

    try {
      if (port === 'lds' && method === 'GET' && path === SSE_PATH) {
        this.openStream(req, res, query)
        return
      }
      const answer = await this.dispatch(port, method, path, query, headers, body)
      send(res, answer.status ?? 200, answer.body, answer.headers)
    } catch (error) {
      if (error instanceof HttpError) send(res, error.status, error.body)
      else throw error
    }
  }

  private openStream(
    req: IncomingMessage,
    res: ServerResponse,
    query: Record<string, string | string[]>,
  ) {
    res.writeHead(200, {
      'Content-Type': 'text/event-stream; charset=utf-8',
      'Cache-Control': 'no-cache',
      Connection: 'keep-alive',
    })
    res.write(': connected\n\n')
    const client: SseClient = { res, query }
    this.sse.add(client)
    // The request ends as soon as it is read; only the response says when the client went away.
    res.on('close', () => this.sse.delete(client))
  }

  private async dispatch(
    port: PortName,
    method: string,
    path: string,
    query: Record<string, string | string[]>,
    headers: Record<string, string>,
    body: unknown,
  ): Promise<RouteAnswer> {
    const claims = this.claimsOf(headers)
    for (const route of this.routes) {
      if (route.method !== method || !route.ports.includes(port)) continue
      const m = route.pattern.exec(path)
      if (!m) continue
      if (!route.public) this.checkAuth(claims, method, path, headers)
      const params: Record<string, string> = {}
      route.names.forEach((name, i) => (params[name] = decodeURIComponent(m[i + 1]!)))
      return route.handler({
        port,
        method,
        path,
        params,
        query: query as ListQuery,
        headers,
        body,
        claims: claims === 'invalid' ? null : claims,
        store: this.store,
        platform: this,
      })
    }
    if (port === 'stats')
      throw new HttpError(404, errorBody(404, `Ismeretlen végpont: ${method} ${path}`))
    const segments = path.split('/').filter(Boolean).map(decodeURIComponent)
    const isPublic = segments[0] === 'public'
    if (!isPublic) this.checkAuth(claims, method, path, headers)
    while (segments.length > 1 && PREFIXES.has(segments[0]!)) segments.shift()
    return this.crud(method, segments, query as ListQuery, headers, body)
  }

  private checkAuth(
    claims: TokenClaims | null | 'invalid',
    method: string,
    path: string,
    headers: Record<string, string>,
  ) {
    if (claims === 'invalid') throw new HttpError(401, errorBody(401, 'Bejelentkezés szükséges.'))
    if (claims === null && isKioskDeviceRequest(method, path, headers)) return
    if (claims === null && this.requireAuth && !path.startsWith('/public/')) {
      throw new HttpError(401, errorBody(401, 'Bejelentkezés szükséges.'))
    }
  }

  private crud(
    method: string,
    segments: string[],
    query: ListQuery,
    headers: Record<string, string>,
    body: unknown,
  ): RouteAnswer {
    const [collection, id, ...action] = segments
    if (!collection) throw new HttpError(404, errorBody(404, 'Ismeretlen végpont: GET /'))
    const currentId = () => {
      const header = { companies: 'x-company-id', studios: 'x-studio-id', devices: 'x-device-id' }[
        collection
      ]
      const value = header ? headers[header] : undefined
      if (!value)
        throw new HttpError(404, errorBody(404, `Az aktuális ${collection} rekord nem ismert.`))
      return value
    }
    const entityId = id === 'current' ? currentId() : id
    if (entityId === undefined) {
      if (method === 'GET' || method === 'HEAD') return { body: this.store.list(collection, query) }
      if (method === 'POST') return { status: 201, body: this.store.create(collection, body) }
      throw new HttpError(404, errorBody(404, `Ismeretlen végpont: ${method} /${collection}`))
    }
    if (action.length > 0) {
      // An action (POST /x/{id}/<verb>) is answered only by the route module that registers it:
      // one the platform does not have must fail the caller, not pass as done.
      throw new HttpError(
        404,
        errorBody(404, `Ismeretlen végpont: ${method} /${segments.join('/')}`),
      )
    }
    switch (method) {
      case 'GET':
      case 'HEAD':
        return { body: this.store.get(collection, entityId) }
      case 'POST':
        return { body: this.store.update(collection, entityId, body) }
      case 'DELETE':
        return { body: this.store.remove(collection, entityId) }
      default:
        throw new HttpError(
          404,
          errorBody(404, `Ismeretlen végpont: ${method} /${segments.join('/')}`),
        )
    }
  }

  private builtinRoutes() {
    // Identity server: form-encoded password grant.
    this.route(
      'POST',
      TOKEN_PATH,
      ({ body }) => {
        const form = (body ?? {}) as Record<string, string>
        if (
          form.client_id !== this.options.clientId ||
          (form.client_secret ?? '') !== this.options.clientSecret
        ) {
          return {
            status: 401,
            body: {
              error: 'invalid_client',
              error_description: 'Invalid client or Invalid client credentials',
            },
          }
        }
        if (form.grant_type !== 'password') {
          return {
            status: 400,
            body: { error: 'unsupported_grant_type', error_description: 'Unsupported grant_type' },
          }
        }
        const account = this.store.all('accounts').find(
          (a) =>
            // Like the identity server, the e-mail address is accepted as the login name too.
            (a.username === form.username ||
              (a.email !== undefined && a.email === form.username)) &&
            a.password === form.password &&
            a.enabled !== false,
        )
        if (!account) {
          return {
            status: 401,
            body: { error: 'invalid_grant', error_description: 'Invalid user credentials' },
          }
        }
        const accessToken = this.mintToken(account)
        return {
          body: {
            access_token: accessToken,
            expires_in: this.options.tokenLifetimeSeconds,
            refresh_expires_in: this.options.tokenLifetimeSeconds,
            refresh_token: randomUUID(),
            token_type: 'Bearer',
            'not-before-policy': 0,
            session_state: randomUUID(),
            scope: 'profile email',
          },
        }
      },
      { ports: ['api'], public: true },
    )

    this.route('GET', '/profile', ({ claims, store }) => {
      const account = claims ? store.find('accounts', claims.sub) : undefined
      if (!account) throw new HttpError(404, errorBody(404, 'A profil nem található.'))
      const { password: _password, ...profile } = account
      return { body: profile }
    })

    this.route('GET', '/my/preferences/:key', ({ params, claims, store }) => {
      const prefs = store.singleton<Record<string, Record<string, unknown>>>('preferences') ?? {}
      const mine = prefs[claims?.sub ?? ''] ?? {}
      return { body: { key: params.key, value: mine[params.key!] ?? null } }
    })

    const setPreference = (store: Store, user: string, key: string, value: unknown) => {
      const prefs = store.singleton<Record<string, Record<string, unknown>>>('preferences') ?? {}
      prefs[user] = { ...(prefs[user] ?? {}), [key]: value ?? null }
      store.setSingleton('preferences', prefs)
      return { body: { key, value: prefs[user]![key] } }
    }
    this.route('POST', '/my/preferences/:key', ({ params, claims, store, body }) =>
      setPreference(store, claims?.sub ?? '', params.key!, (body as { value?: unknown })?.value),
    )
    // The same store, named in the body.
    this.route('POST', '/my/preferences', ({ claims, store, body }) => {
      const { name, value } = objectBody(body)
      if (typeof name !== 'string' || name === '') throw bad('A name megadása kötelező.')
      if (value !== null && typeof value !== 'string') throw bad('A value csak szöveg lehet.')
      return setPreference(store, claims?.sub ?? '', name, value)
    })

    addStationScreenRoutes(this)

    // Local data service.
    this.route(
      'GET',
      '/hc',
      ({ store }) => ({
        body: {
          configured: store.singleton('localConfiguration') !== undefined,
          usbPort: false,
          mainframeUrl: this.url('api'),
          isLegacyPortAvailable: false,
          numberOfLegacySockets: 0,
          posSocketStatus: 'disconnected',
          currentCompanyImageUrl: '',
          ...(store.singleton<Record<string, unknown>>('health') ?? {}),
        },
      }),
      { ports: ['lds'], public: true },
    )

    this.route(
      'POST',
      '/offline/incoming/configure',
      ({ body, store, headers }) => {
        const b = (body ?? {}) as { companyId?: unknown; studioId?: unknown; deviceId?: unknown }
        const studioId = b.studioId === undefined || b.studioId === null ? '' : String(b.studioId)
        if (studioId === '' || !store.find('studios', studioId)) {
          throw new HttpError(400, errorBody(400, 'Válassz stúdiót.', 'STUDIO_SELECTION_REQUIRED'))
        }
        const configuration = { companyId: b.companyId, studioId, deviceId: b.deviceId }
        store.setSingleton('localConfiguration', configuration)
        if (headers['x-device-type'] === 'kiosk') registerKiosk(store, b.deviceId, studioId)
        return { status: 201, body: { configured: true, ...configuration } }
      },
      // The station configures its local service before anyone logs in; a kiosk never does.
      { ports: ['lds'], public: true },
    )

    // Replication statistics of the local stack.
    this.route(
      'GET',
      '/api/stats',
      ({ query, store }) => {
        const hours = Number(query.hours ?? 24)
        if (![1, 24, 168].includes(hours)) {
          throw new HttpError(400, errorBody(400, ['Az hours értéke 1, 24 vagy 168 lehet.']))
        }
        const now = this.now()
        const schemas = store.singleton<unknown[]>('replicationSchemas') ?? []
        return {
          body: {
            generatedAt: new Date(now * 1000).toISOString(),
            since: new Date((now - hours * 3600) * 1000).toISOString(),
            hours,
            schemas,
          },
        }
      },
      { ports: ['stats'], public: true },
    )
  }

  private async control(method: string, path: string, req: IncomingMessage, res: ServerResponse) {
    const body = ((await readBody(req).catch(() => undefined)) ?? {}) as Record<string, unknown>
    const key = `${method} ${path.replace(/\/$/, '')}`
    switch (key) {
      case 'GET /__control/requests':
        return send(res, 200, this.requests)
      case 'DELETE /__control/requests':
        this.requests.length = 0
        return send(res, 204, undefined)
      case 'POST /__control/answer':
      case 'POST /__control/fail':
      case 'POST /__control/hang':
      case 'POST /__control/delay':
        if (typeof body.path !== 'string')
          return send(res, 400, errorBody(400, ['path is required']))
        if (path.endsWith('/answer') && !('body' in body))
          return send(res, 400, errorBody(400, ['body is required']))
        this.addRule({ ...(body as unknown as Rule), kind: path.split('/')[2] as Rule['kind'] })
        return send(res, 204, undefined)
      case 'DELETE /__control/rules':
        this.clearRules()
        this.releaseHanging()
        return send(res, 204, undefined)
      case 'POST /__control/events': {
        if (typeof body.event !== 'string')
          return send(res, 400, errorBody(400, ['event is required']))
        const sent = this.push(
          body.event,
          body.data ?? null,
          (body.match as Record<string, string>) ?? {},
        )
        return send(res, 200, { sent })
      }
      case 'DELETE /__control/events': {
        const match = body.match
        if (match !== undefined && (typeof match !== 'object' || match === null))
          return send(res, 400, errorBody(400, ['match must be an object']))
        return send(res, 200, { ended: this.endStreams((match as Record<string, string>) ?? {}) })
      }
      case 'POST /__control/records': {
        // Records one test needs; the next reset drops them with the rest of the state.
        if (typeof body.collection !== 'string' || body.collection === '')
          return send(res, 400, errorBody(400, ['collection is required']))
        if (!Array.isArray(body.records))
          return send(res, 400, errorBody(400, ['records must be a list']))
        // All or nothing: a bad record in the list adds none of them.
        const records = body.records as unknown[]
        const collection = body.collection
        const ids = new Set<string>()
        for (const r of records) {
          if (typeof r !== 'object' || r === null || Array.isArray(r))
            return send(res, 400, errorBody(400, ['every record must be a JSON object']))
          const id = (r as { id?: unknown }).id
          if (id === undefined) continue
          if (ids.has(String(id)) || this.store.find(collection, String(id)))
            return send(res, 409, errorBody(409, `${collection} ${String(id)} already exists`))
          ids.add(String(id))
        }
        return send(
          res,
          201,
          records.map((r) => this.store.create(collection, r)),
        )
      }
      case 'GET /__control/events':
        return send(res, 200, { clients: this.sseClientCount() })
      case 'POST /__control/health':
        this.store.setSingleton('health', body)
        return send(res, 204, undefined)
      case 'POST /__control/auth':
        this.requireAuth = body.required !== false
        return send(res, 204, undefined)
      case 'POST /__control/clock':
        this.clockOffset += Number(body.advanceSeconds ?? 0)
        this.tick()
        return send(res, 200, { now: this.now() })
      case 'POST /__control/token': {
        const account = this.store.all('accounts').find((a) => a.username === body.username)
        if (!account) return send(res, 404, errorBody(404, 'no such account'))
        return send(res, 200, { access_token: this.mintToken(account) })
      }
      case 'POST /__control/reset':
        this.reset()
        return send(res, 204, undefined)
      default: {
        const handler = this.controls.get(key)
        if (!handler) return send(res, 404, errorBody(404, `unknown control ${key}`))
        try {
          const answer = await handler(body)
          return send(res, answer.status ?? 200, answer.body, answer.headers)
        } catch (error) {
          if (error instanceof HttpError) return send(res, error.status, error.body)
          throw error
        }
      }
    }
  }
}

export async function startPlatform(options: PlatformOptions = {}): Promise<Platform> {
  const platform = new Platform(options)
  await platform.start()
  return platform
}

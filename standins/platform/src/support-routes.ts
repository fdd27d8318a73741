// Help-request conversations and the incidents the kiosk reports. Staff reach
// their own threads under /my/ and start them only there; the back office reads
// every thread, and the first administrator who answers a free thread takes it.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'
import { kioskDevice } from './kiosk-routes.ts'

const THREADS = 'support-threads'
const PROBLEM_TYPES = new Set([
  'cashier_problem',
  'pass_problem',
  'inventory_problem',
  'other_problem',
])
const KIOSK_SEVERITIES = new Set(['low', 'medium', 'high', 'urgent'])

/** The platform's clock counts seconds. */
const isoNow = (ctx: RouteContext) => new Date(ctx.platform.now() * 1000).toISOString()

function me(ctx: RouteContext): { id: string; fullName: string; email: string } {
  const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
  if (!account) throw new HttpError(401, errorBody(401, 'Bejelentkezés szükséges.'))
  const fullName = [account.lastName, account.firstName].filter(Boolean).join(' ')
  return { id: String(account.id), fullName, email: String(account.email ?? '') }
}

function text(body: unknown, field: string): string {
  const value = objectBody(body)[field]
  if (typeof value !== 'string' || value.trim() === '')
    throw bad(`A(z) ${field} megadása kötelező.`)
  return value
}

const newestFirst = (rows: Entity[]) =>
  [...rows].sort((a, b) =>
    String(b.lastMessageAt ?? '').localeCompare(String(a.lastMessageAt ?? '')),
  )

/** A thread as a list shows it: without its messages. */
function summary(thread: Entity): Entity {
  const { messages: _messages, ...rest } = thread
  return rest
}

function threadsOf(ctx: RouteContext, own: boolean): Entity[] {
  const all = ctx.store.all(THREADS)
  if (!own) return all
  const id = me(ctx).id
  return all.filter((t) => String((t.user as Entity | undefined)?.id ?? '') === id)
}

function threadOf(ctx: RouteContext, own: boolean): Entity {
  const found = threadsOf(ctx, own).find((t) => String(t.id) === ctx.params.id)
  // Another employee's thread is as unknown here as one that does not exist.
  if (!found)
    throw new HttpError(404, errorBody(404, `A segítségkérés nem található: ${ctx.params.id}.`))
  return found
}

function addMessage(ctx: RouteContext, thread: Entity, fromAdmin: boolean, body: string): Entity {
  const author = me(ctx)
  const now = isoNow(ctx)
  const messages = Array.isArray(thread.messages) ? (thread.messages as Entity[]) : []
  messages.push({
    id: randomUUID(),
    text: body,
    createdAt: now,
    fromAdmin,
    user: { id: author.id, fullName: author.fullName },
  })
  thread.messages = messages
  thread.lastMessageAt = now
  if (fromAdmin && !thread.admin) thread.admin = { id: author.id, fullName: author.fullName }
  return thread
}

function threadRoutes(p: Platform, base: string, own: boolean) {
  p.route('GET', base, (ctx) => ({
    body: pageOf(newestFirst(threadsOf(ctx, own)).map(summary), ctx.query),
  }))
  p.route('GET', `${base}/:id`, (ctx) => ({ body: threadOf(ctx, own) }))
  p.route('POST', `${base}/:id/messages`, (ctx) => {
    const thread = threadOf(ctx, own)
    return { status: 201, body: addMessage(ctx, thread, !own, text(ctx.body, 'text')) }
  })
  p.route('POST', `${base}/:id/resolve`, (ctx) => {
    noBody(ctx.body)
    const thread = threadOf(ctx, own)
    thread.status = 'resolved'
    return { status: 201, body: thread }
  })
}

export function registerSupportRoutes(p: Platform): void {
  threadRoutes(p, '/my/support/threads', true)
  threadRoutes(p, '/support/threads', false)
  p.route('POST', '/my/support/threads', (ctx) => {
    const values = objectBody(ctx.body)
    if (typeof values.type !== 'string' || !PROBLEM_TYPES.has(values.type))
      throw bad('A type egy segítségkérési problématípus kell legyen.')
    const first = text(ctx.body, 'text')
    const author = me(ctx)
    const studioId = ctx.headers['x-studio-id']
    const studio = studioId ? ctx.store.find('studios', studioId) : undefined
    const now = isoNow(ctx)
    const thread = ctx.store.create(THREADS, {
      id: randomUUID(),
      type: values.type,
      status: 'open',
      createdAt: now,
      lastMessageAt: now,
      studio: studio ? { id: studio.id, name: studio.name } : null,
      user: author,
      admin: null,
      messages: [],
    })
    return { status: 201, body: addMessage(ctx, thread, false, first) }
  })
  // Threads are started by staff only: the back office's path takes no new thread.
  p.route('POST', '/support/threads', () => {
    throw new HttpError(404, errorBody(404, 'Ismeretlen végpont: POST /support/threads'))
  })

  // What a customer reports at the kiosk becomes an open incident of the kiosk's studio.
  p.route('POST', '/kiosk/incidents', (ctx) => {
    const device = kioskDevice(ctx)
    const message = text(ctx.body, 'message')
    const severity = objectBody(ctx.body).severity
    if (typeof severity !== 'string' || !KIOSK_SEVERITIES.has(severity))
      throw bad('A severity értéke low, medium, high vagy urgent lehet.')
    const studio = ctx.store.find('studios', String(device.studioId ?? ''))
    return {
      status: 201,
      body: ctx.store.create('incidents', {
        id: randomUUID(),
        type: 'kiosk',
        status: 'open',
        severity,
        message,
        studio: studio ? { id: studio.id, name: studio.name } : null,
        createdAt: isoNow(ctx),
        createdBy: null,
      }),
    }
  })
}

// What the main header of every staff station talks to besides the screens: the
// studio's message board (read, sent, its mark of importance taken off, deleted),
// announced on the event stream as it is sent, and the studio's music player,
// which no player is connected to here: nothing plays and "next" has nothing to skip.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity } from './store.ts'
import { bad, objectBody } from './request-checks.ts'

const MESSAGES = 'message-board'

function studioOf(ctx: RouteContext): string {
  return ctx.headers['x-studio-id'] ?? ''
}

function reader(ctx: RouteContext): string {
  return ctx.claims?.sub ?? ''
}

/** The studio's messages as one reader sees them, oldest first; reading marks them read. */
function board(ctx: RouteContext): Entity[] {
  const me = reader(ctx)
  const studio = studioOf(ctx)
  return ctx.store
    .all(MESSAGES)
    .filter((m) => String(m.studioId ?? '') === studio)
    .sort((a, b) => String(a.createdAt).localeCompare(String(b.createdAt)))
    .map((m) => {
      const readBy = Array.isArray(m.readBy) ? (m.readBy as string[]) : []
      const { readBy: _readBy, ...shown } = m
      if (!readBy.includes(me)) m.readBy = [...readBy, me]
      return { ...shown, read: readBy.includes(me) || String(m.userId ?? '') === me }
    })
}

function message(ctx: RouteContext): Entity {
  const found = ctx.store.find(MESSAGES, ctx.params.id!)
  if (!found || String(found.studioId ?? '') !== studioOf(ctx))
    throw new HttpError(404, errorBody(404, 'Az üzenet nem található.'))
  return found
}

export function registerHeaderRoutes(p: Platform): void {
  p.route('POST', `/${MESSAGES}`, (ctx) => ({ status: 201, body: board(ctx) }))

  p.route('POST', `/${MESSAGES}/send`, (ctx) => {
    const body = objectBody(ctx.body)
    const text = typeof body.text === 'string' ? body.text.trim() : ''
    if (text === '') throw bad('Az üzenet szövege nem lehet üres.')
    if (body.important !== undefined && typeof body.important !== 'boolean')
      throw bad('Az important mező értéke igaz vagy hamis lehet.')
    const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
    const user = { firstName: account?.firstName ?? null, lastName: account?.lastName ?? null }
    const sent = ctx.store.create(MESSAGES, {
      id: randomUUID(),
      studioId: studioOf(ctx),
      text,
      important: body.important === true,
      createdAt: new Date(ctx.platform.now() * 1000).toISOString(),
      userId: reader(ctx) || null,
      user,
      readBy: [reader(ctx)],
    })
    const { readBy: _readBy, ...shown } = sent
    ctx.platform.push('message_board_message', {
      messageId: sent.id,
      text,
      important: sent.important,
      createdAt: sent.createdAt,
      user,
      userId: sent.userId,
      userName: [user.lastName, user.firstName].filter(Boolean).join(' '),
    })
    return { status: 201, body: { ...shown, read: true } }
  })

  p.route('POST', `/${MESSAGES}/:id/untag`, (ctx) => {
    message(ctx).important = false
    return { status: 201 }
  })

  p.route('DELETE', `/${MESSAGES}/:id`, (ctx) => {
    ctx.store.remove(MESSAGES, String(message(ctx).id))
    return { body: board(ctx) }
  })

  p.route('GET', '/spotify/state', () => ({
    body: { status: 'inactive', name: null, artist: null },
  }))
  p.route('POST', '/spotify/next', () => ({ status: 201 }))
  p.route('GET', '/spotify/connected', () => ({ body: { connected: false } }))
}

// The back office's view of the staff: cleaners' presences with the beds they cleaned,
// physical presences, notices to the employees with their covers and read counts, and
// performance goals with their activation and each employee's own progress.
// Registered after the kiosk's presence endpoints, whose fixed paths come first.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'

const PRESENCES = 'employee-presences'
const PHYSICAL = 'physical-presences'
const NEWS = 'employee-news'
const GOALS = 'employee-goals'
const PROGRESS = 'employee-goal-progress'

const GOAL_TYPES = new Set([
  'min_daily_sales',
  'min_daily_sessions',
  'shift_cancellation',
  'shift_swap',
  'shift_start_delay',
])
const GOAL_PERIODS = new Set(['daily', 'weekly', 'monthly', 'quarterly'])

function text(value: unknown): string {
  return typeof value === 'string' || typeof value === 'number' ? String(value) : ''
}

function person(account: Entity | undefined): Entity | null {
  return account
    ? { id: account.id, firstName: account.firstName ?? null, lastName: account.lastName ?? null }
    : null
}

function studioRef(ctx: RouteContext, id: unknown): Entity | null {
  const studio = ctx.store.find('studios', text(id))
  return studio ? { id: studio.id, name: studio.name ?? null } : null
}

/** A presence the kiosk opened carries ids only; the back office reads the named records. */
function shownPresence(ctx: RouteContext, p: Entity): Entity {
  const { cleanedDeviceIds: _ids, cleanedDevices: _devices, ...rest } = p
  const employee =
    p.employee ??
    (p.userId === undefined
      ? undefined
      : (() => {
          const staff = ctx.store
            .all('employees')
            .find((e) => text((e.user as Entity | undefined)?.id) === text(p.userId))
          const account = ctx.store.find('accounts', text(p.userId))
          return staff ? { id: staff.id, user: staff.user } : { user: person(account) }
        })())
  return {
    automaticallyEnded: false,
    ...rest,
    ...(employee === undefined ? {} : { employee }),
    studio: p.studio ?? studioRef(ctx, p.studioId),
  }
}

function cleanedDevicesOf(ctx: RouteContext, p: Entity): unknown[] {
  if (Array.isArray(p.cleanedDevices)) return p.cleanedDevices
  const ids = Array.isArray(p.cleanedDeviceIds) ? p.cleanedDeviceIds : []
  return ids.map((id) => {
    const bed = ctx.store.find('devices', text(id))
    return {
      id: randomUUID(),
      device: bed ? { id: bed.id, placeNumber: bed.placeNumber ?? null, type: bed.type } : { id },
      createdAt: p.endedAt ?? null,
      statusSetToReady: false,
    }
  })
}

/** A heartbeat of the kiosk is a presence of one moment until the back end joins them. */
function shownPhysical(ctx: RouteContext, p: Entity): Entity {
  const at = p.at ?? null
  return {
    startedAt: at,
    lastHeartbeatAt: at,
    endedAt: null,
    ...p,
    user: p.user ?? person(ctx.store.find('accounts', text(p.userId))),
    studio: p.studio ?? studioRef(ctx, p.studioId),
  }
}

function isoTimestamp(value: unknown, field: string): string {
  if (
    typeof value !== 'string' ||
    !/^\d{4}-\d{2}-\d{2}T/.test(value) ||
    Number.isNaN(Date.parse(value))
  )
    throw bad(`A(z) ${field} ISO 8601 időpont kell legyen.`)
  return new Date(value).toISOString()
}

function goalValues(b: Record<string, unknown>): Record<string, unknown> {
  if (b.name !== undefined && (typeof b.name !== 'string' || b.name.trim() === ''))
    throw bad('A név nem lehet üres.')
  if (b.type !== undefined && !GOAL_TYPES.has(text(b.type))) throw bad('A type nem egy céltípus.')
  if (b.period !== undefined && !GOAL_PERIODS.has(text(b.period)))
    throw bad('A period értéke daily, weekly, monthly vagy quarterly lehet.')
  if (b.repeat !== undefined && !(Number.isInteger(b.repeat) && Number(b.repeat) >= 1))
    throw bad('A repeat legalább 1 egész szám kell legyen.')
  if (b.target !== undefined && !(typeof b.target === 'number' && b.target >= 0))
    throw bad('A target legalább 0 kell legyen.')
  if (b.score !== undefined && typeof b.score !== 'number') throw bad('A score szám kell legyen.')
  return b
}

export function registerStaffNoticeRoutes(p: Platform): void {
  p.route('GET', `/${PRESENCES}`, (ctx) => ({
    body: pageOf(
      ctx.store.all(PRESENCES).map((row) => shownPresence(ctx, row)),
      ctx.query,
    ),
  }))
  p.route('GET', `/${PRESENCES}/:id`, (ctx) => ({
    body: shownPresence(ctx, ctx.store.get(PRESENCES, ctx.params.id!)),
  }))
  p.route('GET', `/${PRESENCES}/:id/cleaned-devices`, (ctx) => ({
    body: cleanedDevicesOf(ctx, ctx.store.get(PRESENCES, ctx.params.id!)),
  }))

  p.route('GET', `/${PHYSICAL}`, (ctx) => ({
    body: pageOf(
      ctx.store.all(PHYSICAL).map((row) => shownPhysical(ctx, row)),
      ctx.query,
    ),
  }))

  p.route('POST', `/${NEWS}`, (ctx) => {
    const b = objectBody(ctx.body)
    if (typeof b.name !== 'string' || b.name.trim() === '') throw bad('A név nem lehet üres.')
    const author = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
    const notice = ctx.store.create(NEWS, {
      name: b.name,
      description: typeof b.description === 'string' ? b.description : null,
      cover: null,
      createdBy: person(author),
      visits: 0,
      employeeVisitedCount: 0,
      employeeCount: ctx.store.all('employees').length,
      id: randomUUID(),
    })
    return { status: 201, body: notice }
  })
  p.route('POST', `/${NEWS}/:id/media`, (ctx) => {
    const notice = ctx.store.get(NEWS, ctx.params.id!)
    const media = ctx.store.find('media', text(objectBody(ctx.body).mediaId))
    if (!media) throw bad('A mediaId nem egy tárolt média azonosítója.')
    notice.cover = { id: media.id }
    notice.updatedAt = new Date().toISOString()
    return { status: 201, body: notice }
  })

  p.route('POST', `/${GOALS}`, (ctx) => {
    const b = goalValues(objectBody(ctx.body))
    for (const field of ['name', 'type', 'period', 'repeat', 'target', 'score'])
      if (b[field] === undefined) throw bad(`A(z) ${field} megadása kötelező.`)
    const start = isoTimestamp(b.start, 'start')
    const end = isoTimestamp(b.end, 'end')
    if (Date.parse(end) < Date.parse(start)) throw bad('A vége nem lehet a kezdete előtt.')
    const goal = ctx.store.create(GOALS, { ...b, start, end, status: 'draft', id: randomUUID() })
    return { status: 201, body: goal }
  })
  p.route('POST', `/${GOALS}/:id`, (ctx) => {
    const goal = ctx.store.get(GOALS, ctx.params.id!)
    if (goal.status === 'active') throw bad('Aktív cél már nem szerkeszthető.')
    const {
      start: _start,
      end: _end,
      status: _status,
      ...changes
    } = goalValues(objectBody(ctx.body))
    return { body: ctx.store.update(GOALS, goal.id as string, changes) }
  })
  p.route('POST', `/${GOALS}/:id/activate`, (ctx) => {
    noBody(ctx.body)
    const goal = ctx.store.get(GOALS, ctx.params.id!)
    // The details offer activation whatever the status; an active goal stays as it is.
    if (goal.status === 'active') return { status: 201, body: goal }
    goal.status = 'active'
    goal.updatedAt = new Date().toISOString()
    return { status: 201, body: goal }
  })

  // The caller's own goals: the answer is the list itself.
  p.route('GET', `/my/${GOALS}`, (ctx) => {
    if (!ctx.claims) throw new HttpError(401, errorBody(401, 'Bejelentkezés szükséges.'))
    const mine = ctx.store.all(PROGRESS).filter((row) => text(row.userId) === ctx.claims!.sub)
    return {
      body: mine.map((row) => ({
        goal: ctx.store.find(GOALS, text(row.goalId)) ?? null,
        progress: row.progress ?? 0,
      })),
    }
  })
}

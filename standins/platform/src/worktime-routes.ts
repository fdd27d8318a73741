// The rota's settings as a studio keeps them: shift types belong to the studio of
// the request's studio header, job types to one studio or (without one) to every
// studio; a shift type's job type requirements are set by their own request.
import type { Platform, RouteContext } from './server.ts'
import { errorBody, HttpError, pageOf, type Entity } from './store.ts'
import { bad, objectBody } from './request-checks.ts'

const SHIFT_TYPES = 'shift-types'
const JOB_TYPES = 'shift-job-types'

/** The request's studio; none for the company-wide back office. */
function studioOf(ctx: RouteContext): string | undefined {
  const id = ctx.headers['x-studio-id']
  return id && id !== 'root' ? id : undefined
}

function visible(ctx: RouteContext, collection: string): Entity[] {
  const studio = studioOf(ctx)
  const shared = collection === JOB_TYPES
  return ctx.store
    .all(collection)
    .filter((e) =>
      studio === undefined
        ? true
        : String(e.studioId ?? '') === studio || (shared && (e.studioId ?? null) === null),
    )
}

function one(ctx: RouteContext, collection: string): Entity {
  const found = visible(ctx, collection).find((e) => String(e.id) === ctx.params.id)
  // Another studio's record is as unknown here as one that does not exist.
  if (!found) throw new HttpError(404, errorBody(404, `${collection} ${ctx.params.id} not found`))
  return found
}

function studioCrud(p: Platform, base: string, collection: string) {
  p.route('GET', base, (ctx) => ({ body: pageOf(visible(ctx, collection), ctx.query) }))
  p.route('POST', base, (ctx) => {
    const { id: _id, studioId: _s, ...values } = objectBody(ctx.body)
    return {
      status: 201,
      body: ctx.store.create(collection, { ...values, studioId: studioOf(ctx) ?? null }),
    }
  })
  p.route('GET', `${base}/:id`, (ctx) => ({ body: one(ctx, collection) }))
  p.route('POST', `${base}/:id`, (ctx) => {
    const target = one(ctx, collection)
    const { id: _id, studioId: _s, ...values } = objectBody(ctx.body)
    return { body: ctx.store.update(collection, String(target.id), values) }
  })
  p.route('DELETE', `${base}/:id`, (ctx) => ({
    body: ctx.store.remove(collection, String(one(ctx, collection).id)),
  }))
}

export function registerWorktimeRoutes(p: Platform): void {
  p.route('POST', '/shifts/types/:id/requirements', (ctx) => {
    const target = one(ctx, SHIFT_TYPES)
    const list = objectBody(ctx.body).requirements
    if (!Array.isArray(list)) throw bad('requirements must be a list')
    const requirements = list.map((raw, i) => {
      const r = objectBody(raw)
      const jobTypeId = typeof r.jobTypeId === 'string' ? r.jobTypeId : ''
      if (!ctx.store.find(JOB_TYPES, jobTypeId))
        throw bad(`requirements.${i}.jobTypeId must name a job type`)
      const amount = r.amount
      if (
        amount !== null &&
        (typeof amount !== 'number' || !Number.isInteger(amount) || amount < 0)
      )
        throw bad(`requirements.${i}.amount must be a whole number of at least 0`)
      return { jobTypeId, amount }
    })
    target.jobTypeRequirements = requirements
    target.updatedAt = new Date(ctx.platform.now() * 1000).toISOString()
    return { status: 201, body: target }
  })
  studioCrud(p, '/shifts/types', SHIFT_TYPES)
  studioCrud(p, '/shifts/job-types', JOB_TYPES)
}

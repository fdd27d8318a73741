// The pass screens' endpoints: the company's passes with their type and owner,
// one pass's uses and balance history, the balance corrections, expiry and type
// changes, the e-mail reminder, the block, and merging one pass's balance into
// another of the same customer.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'
import { isSet } from './record-values.ts'

const PASSES = 'passes'
const HISTORY = 'pass-history'
const USES = 'pass-sessions'

function pass(ctx: RouteContext): Entity {
  return ctx.store.get(PASSES, ctx.params.id!)
}

function nowIso(ctx: RouteContext): string {
  return new Date(ctx.platform.now() * 1000).toISOString()
}

function typeOf(p: Entity): Entity | undefined {
  const t = p.passType
  return t && typeof t === 'object' ? (t as Entity) : undefined
}

function ownerId(p: Entity): string {
  const user = p.user as Entity | null | undefined
  return String(p.userId ?? user?.id ?? '')
}

function balance(p: Entity): number {
  return Number(p.currentBalance ?? 0) || 0
}

/** Words of the pass that a search matches: its own texts, its owner's and its type's name. */
function searchText(p: Entity): string {
  const user = (p.user ?? {}) as Entity
  return [p.id, p.barcode, p.status, user.firstName, user.lastName, user.email, typeOf(p)?.name]
    .filter(isSet)
    .map(String)
    .join(' ')
    .toLocaleLowerCase('hu')
}

/** The customer's other passes whose balance this one may take, not blocked. */
function mergeables(ctx: RouteContext, source: Entity): Entity[] {
  if (typeOf(source)?.mergeable !== true) return []
  return ctx.store
    .all(PASSES)
    .filter(
      (p) =>
        p.id !== source.id &&
        ownerId(p) === ownerId(source) &&
        typeOf(p)?.mergeable === true &&
        p.status !== 'blocked',
    )
}

function mergeTarget(ctx: RouteContext, source: Entity): Entity {
  const toPassId = objectBody(ctx.body).toPassId
  if (!isSet(toPassId)) throw bad('A toPassId megadása kötelező.')
  const target = mergeables(ctx, source).find((p) => String(p.id) === String(toPassId))
  if (!target) throw bad('A toPassId nem olyan bérlet, amellyel ez összevonható.')
  return target
}

function mergeErrors(source: Entity): string[] {
  return balance(source) > 0 ? [] : ['no_mergeable_balance']
}

function staffName(ctx: RouteContext): Record<string, unknown> {
  const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
  return { firstName: account?.firstName ?? '', lastName: account?.lastName ?? '' }
}

function record(ctx: RouteContext, p: Entity, type: string, amount: number, reason: string) {
  ctx.store.create(HISTORY, {
    id: randomUUID(),
    passId: p.id,
    type,
    amount,
    reason,
    createdAt: nowIso(ctx),
    createdBy: staffName(ctx),
  })
}

/** {amount, reason}: a whole positive amount in the pass's unit and a reason that says why. */
function correction(ctx: RouteContext): { amount: number; reason: string } {
  const body = objectBody(ctx.body)
  const amount = body.amount
  if (typeof amount !== 'number' || !Number.isInteger(amount) || amount <= 0) {
    throw bad('Az összeg 0-nál nagyobb egész szám kell legyen.')
  }
  if (typeof body.reason !== 'string' || body.reason.trim() === '') {
    throw bad('Az indoklás megadása kötelező.')
  }
  return { amount, reason: body.reason }
}

export function registerPassRoutes(p: Platform): void {
  p.route('GET', `/${PASSES}`, ({ store, query }) => {
    const search = typeof query.query === 'string' ? query.query.trim() : ''
    const needle = search.toLocaleLowerCase('hu')
    const rows = needle
      ? store.all(PASSES).filter((e) => searchText(e).includes(needle))
      : store.all(PASSES)
    return { body: pageOf(rows, { ...query, query: '' }) }
  })

  p.route('GET', `/${PASSES}/:id/sessions`, (ctx) => {
    const id = pass(ctx).id
    const rows = ctx.store.all(USES).filter((u) => String(u.passId) === String(id))
    return { body: pageOf(rows, ctx.query) }
  })

  p.route('GET', `/${PASSES}/:id/history`, (ctx) => {
    const id = pass(ctx).id
    const rows = ctx.store.all(HISTORY).filter((h) => String(h.passId) === String(id))
    return { body: pageOf(rows, ctx.query) }
  })

  for (const [verb, sign] of [
    ['add', 1],
    ['deduct', -1],
  ] as const) {
    p.route('POST', `/${PASSES}/:id/${verb}`, (ctx) => {
      const target = pass(ctx)
      const { amount, reason } = correction(ctx)
      target.currentBalance = balance(target) + sign * amount
      target.updatedAt = nowIso(ctx)
      record(ctx, target, verb, amount, reason)
      return { status: 201, body: target }
    })
  }

  p.route('POST', `/${PASSES}/:id/expiration`, (ctx) => {
    const body = objectBody(ctx.body ?? {})
    const target = pass(ctx)
    if (body.expiresAt === undefined) {
      // No day chosen: the pass no longer expires.
      target.expiresAt = null
      target.isExpired = false
    } else {
      const day = body.expiresAt
      if (typeof day !== 'string' || Number.isNaN(Date.parse(day))) {
        throw bad('Az expiresAt ISO 8601 dátum kell legyen.')
      }
      target.expiresAt = new Date(day).toISOString()
      target.isExpired = Date.parse(day) < ctx.platform.now() * 1000
    }
    target.updatedAt = nowIso(ctx)
    return { status: 201, body: target }
  })

  p.route('POST', `/${PASSES}/:id/change-type`, (ctx) => {
    const body = objectBody(ctx.body ?? {})
    const target = pass(ctx)
    // Both fields of the form are optional: a cleared one (or a price the pass never had)
    // leaves what the pass holds.
    if (isSet(body.passTypeId)) {
      const type = ctx.store.find('pass-types', String(body.passTypeId))
      if (!type) throw bad('A passTypeId nem egy bérlettípus azonosítója.')
      const { id, name, type: kind, originalSeconds, mergeable } = type
      target.passTypeId = id
      target.passType = { id, name, type: kind, originalSeconds, mergeable }
    }
    if (isSet(body.price)) {
      if (typeof body.price !== 'number' || !(body.price >= 0)) {
        throw bad('Az ár legalább 0 kell legyen.')
      }
      target.price = body.price
    }
    target.updatedAt = nowIso(ctx)
    return { status: 201, body: target }
  })

  p.route('POST', `/${PASSES}/:id/remind`, (ctx) => {
    noBody(ctx.body)
    const target = pass(ctx)
    const user = ctx.store.find('users', ownerId(target))
    if (!isSet(user?.email)) throw bad('A bérletnek nincs e-mail-címmel rendelkező tulajdonosa.')
    return { status: 201, body: { sent: true } }
  })

  p.route('DELETE', `/${PASSES}/:id/block`, (ctx) => {
    noBody(ctx.body)
    const target = pass(ctx)
    // The block button stays on the details of a blocked pass; blocking it again keeps it so.
    target.status = 'blocked'
    target.isUsable = false
    target.updatedAt = nowIso(ctx)
    return { body: target }
  })

  p.route('GET', `/${PASSES}/:id/mergeables`, (ctx) => ({ body: mergeables(ctx, pass(ctx)) }))

  p.route('POST', `/${PASSES}/:id/merge`, (ctx) => {
    const source = pass(ctx)
    mergeTarget(ctx, source)
    return { status: 201, body: { errors: mergeErrors(source) } }
  })

  p.route('POST', `/${PASSES}/:id/merge/process`, (ctx) => {
    const source = pass(ctx)
    const target = mergeTarget(ctx, source)
    const errors = mergeErrors(source)
    if (errors.length > 0)
      throw new HttpError(400, errorBody(400, ['Nincs átvihető egyenleg.'], errors.join(',')))
    const moved = balance(source)
    target.currentBalance = balance(target) + moved
    source.currentBalance = 0
    source.status = 'inactive'
    source.isUsable = false
    source.updatedAt = target.updatedAt = nowIso(ctx)
    record(ctx, source, 'merge_out', moved, `→ ${String(target.id)}`)
    record(ctx, target, 'merge_in', moved, `← ${String(source.id)}`)
    return { status: 201, body: target }
  })
}

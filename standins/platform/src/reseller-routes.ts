// Resellers and their applications: the customers who buy at reseller prices, and
// the requests that make them resellers. A request is decided once: only a pending
// one can be accepted or rejected; accepting makes its customer a reseller.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { pageOf, type Entity, type ListQuery } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'

const USERS = 'users'
const REQUESTS = 'reseller-requests'
const RESELLER_FIELDS = [
  'id',
  'companyName',
  'firstName',
  'lastName',
  'email',
  'phoneNumber',
  'taxNumber',
]
const COMPANY_FIELDS = ['companyName', 'taxNumber', 'euTaxNumber'] as const

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : ''
}

function optionalText(body: Record<string, unknown>, key: string): string | null {
  const value = body[key]
  if (value === undefined || value === null || value === '') return null
  if (typeof value !== 'string') throw bad(`A(z) ${key} szöveg kell legyen.`)
  return value
}

/** The request list's search looks into the applicant too, as the back end's join does. */
function searched(rows: Entity[], q: ListQuery): Entity[] {
  const needle = text(q.query).toLocaleLowerCase('hu')
  if (needle === '') return rows
  return rows.filter((r) => {
    const user = (r.user ?? {}) as Entity
    return [r.companyName, r.taxNumber, r.euTaxNumber, user.email, user.firstName, user.lastName]
      .filter((v) => typeof v === 'string')
      .some((v) => String(v).toLocaleLowerCase('hu').includes(needle))
  })
}

const STATUS_TEXTS: Record<string, string> = {
  accepted: 'már elfogadva',
  rejected: 'már elutasítva',
  revoked: 'már visszavonva',
}

function pending(ctx: RouteContext): Entity {
  noBody(ctx.body)
  const request = ctx.store.get(REQUESTS, ctx.params.id!)
  if (request.status !== 'pending') {
    const state = STATUS_TEXTS[String(request.status)] ?? 'nem folyamatban'
    throw bad(`A kérelem ${state}, csak folyamatban lévő kérelem bírálható el.`)
  }
  return request
}

function accept(ctx: RouteContext, request: Entity): void {
  request.status = 'accepted'
  request.updatedAt = new Date(ctx.platform.now() * 1000).toISOString()
  const user = ctx.store.find(USERS, String((request.user as Entity | undefined)?.id ?? ''))
  if (!user) return
  user.reseller = true
  for (const key of COMPANY_FIELDS) if (request[key] !== null) user[key] = request[key]
}

export function registerResellerRoutes(p: Platform): void {
  p.route('GET', '/resellers', ({ store, query }) => {
    const resellers = store
      .all(USERS)
      .filter((u) => u.reseller === true)
      .map((u) => Object.fromEntries(RESELLER_FIELDS.map((k) => [k, u[k] ?? null])) as Entity)
    return { body: pageOf(resellers, query) }
  })

  p.route('GET', `/${REQUESTS}`, ({ store, query }) => {
    const newestFirst = [...store.all(REQUESTS)].sort((a, b) =>
      String(b.createdAt ?? '').localeCompare(String(a.createdAt ?? '')),
    )
    return { body: pageOf(searched(newestFirst, query), { ...query, query: undefined }) }
  })

  p.route('GET', `/${REQUESTS}/:id`, ({ store, params }) => ({
    body: store.get(REQUESTS, params.id!),
  }))

  // A request names its customer; `autoaccept` asks for it to be accepted at once.
  p.route('POST', `/${REQUESTS}`, (ctx) => {
    const body = objectBody(ctx.body)
    const userId = text(body.userId)
    const user = userId === '' ? undefined : ctx.store.find(USERS, userId)
    if (!user) throw bad('A userId nem egy ügyfél azonosítója.')
    if (text(body.taxNumber) === '') throw bad('Az adószám nem lehet üres.')
    if (body.autoaccept !== undefined && typeof body.autoaccept !== 'boolean') {
      throw bad('Az autoaccept értéke true vagy false lehet.')
    }
    const request = ctx.store.create(REQUESTS, {
      id: randomUUID(),
      createdAt: new Date(ctx.platform.now() * 1000).toISOString(),
      status: 'pending',
      user: { id: user.id, email: user.email, firstName: user.firstName, lastName: user.lastName },
      companyName: optionalText(body, 'companyName'),
      taxNumber: text(body.taxNumber),
      euTaxNumber: optionalText(body, 'euTaxNumber'),
    })
    if (body.autoaccept === true) accept(ctx, request)
    return { status: 201, body: request }
  })

  p.route('POST', `/${REQUESTS}/:id/accept`, (ctx) => {
    const request = pending(ctx)
    accept(ctx, request)
    return { status: 201, body: request }
  })

  p.route('POST', `/${REQUESTS}/:id/reject`, (ctx) => {
    const request = pending(ctx)
    request.status = 'rejected'
    request.updatedAt = new Date(ctx.platform.now() * 1000).toISOString()
    return { status: 201, body: request }
  })
}

/** A revoked reseller's accepted requests are revoked with it. */
export function revokeRequestsOf(ctx: RouteContext, userId: unknown): void {
  for (const request of ctx.store.all(REQUESTS)) {
    const applicant = (request.user as Entity | undefined)?.id
    if (String(applicant) === String(userId) && request.status === 'accepted') {
      request.status = 'revoked'
    }
  }
}

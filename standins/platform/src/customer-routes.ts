// The customer screens' endpoints: the duplicate check of a new customer, the
// card reminder and password reset, the loyalty point correction, the avatar,
// the address, the admin settings and the end of a reseller's rights.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import type { Entity } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'
import { revokeRequestsOf } from './reseller-routes.ts'

const USERS = 'users'
const POINTS = 'point-history'

const ADDRESS_FIELDS = [
  'country',
  'state',
  'postalCode',
  'city',
  'address1',
  'address2',
  'deliveryCountry',
  'deliveryState',
  'deliveryPostalCode',
  'deliveryCity',
  'deliveryAddress1',
  'deliveryAddress2',
]

function customer(ctx: RouteContext, id = ctx.params.id!): Entity {
  return ctx.store.get(USERS, id)
}

function nowIso(ctx: RouteContext): string {
  return new Date(ctx.platform.now() * 1000).toISOString()
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : ''
}

function digits(value: unknown): string {
  return typeof value === 'string' ? value.replace(/\D/g, '') : ''
}

function withEmail(ctx: RouteContext): Entity {
  noBody(ctx.body)
  const user = customer(ctx)
  if (text(user.email) === '') throw bad('Az ügyfélnek nincs e-mail-címe.')
  return user
}

function fullName(user: Entity): string {
  return [user.firstName, user.lastName].filter((v) => typeof v === 'string' && v !== '').join(' ')
}

function staffName(ctx: RouteContext): Record<string, unknown> {
  const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
  return { firstName: account?.firstName ?? '', lastName: account?.lastName ?? '' }
}

export function registerCustomerRoutes(p: Platform): void {
  p.route('POST', `/${USERS}/check-duplicates`, (ctx) => {
    const body = objectBody(ctx.body)
    for (const key of ['firstName', 'lastName', 'phoneNumber', 'email']) {
      if (typeof body[key] !== 'string') throw bad(`A(z) ${key} szöveg kell legyen.`)
    }
    const first = text(body.firstName).toLocaleLowerCase('hu')
    const last = text(body.lastName).toLocaleLowerCase('hu')
    const phone = digits(body.phoneNumber)
    const email = text(body.email).toLowerCase()
    const users = ctx.store.all(USERS)
    const byName = users.filter(
      (u) =>
        first !== '' &&
        last !== '' &&
        text(u.firstName).toLocaleLowerCase('hu') === first &&
        text(u.lastName).toLocaleLowerCase('hu') === last,
    )
    const byPhone = users.filter(
      (u) => phone !== '' && (digits(u.phoneNumber) === phone || digits(u.phone) === phone),
    )
    const byEmail = users.filter((u) => email !== '' && text(u.email).toLowerCase() === email)
    const matched = [...new Set([...byName, ...byPhone, ...byEmail])]
    const ids = (list: Entity[]) => list.map((u) => ({ id: u.id }))
    return {
      status: 201,
      body: {
        matches: matched.map((u) => ({
          id: u.id,
          fullName: fullName(u),
          firstName: u.firstName ?? '',
          lastName: u.lastName ?? '',
          email: u.email ?? '',
          phoneNumber: u.phoneNumber ?? u.phone ?? '',
        })),
        nameMatches: ids(byName),
        phoneNumberMatches: ids(byPhone),
        emailMatches: ids(byEmail),
        hasNameMatch: byName.length > 0,
        hasPhoneNumberMatch: byPhone.length > 0,
        hasEmailMatch: byEmail.length > 0,
      },
    }
  })

  p.route('POST', `/${USERS}/:id/remind`, (ctx) => {
    withEmail(ctx)
    return { status: 201, body: { sent: true } }
  })

  p.route('POST', `/${USERS}/:id/password-reset`, (ctx) => {
    withEmail(ctx)
    return { status: 201, body: { sent: true } }
  })

  p.route('POST', `/${USERS}/:id/avatar`, (ctx) => {
    const avatar = objectBody(ctx.body).avatar
    if (typeof avatar !== 'object' || avatar === null || Array.isArray(avatar)) {
      throw bad('Az avatar JSON objektum kell legyen.')
    }
    const user = customer(ctx)
    user.avatar = avatar
    user.updatedAt = nowIso(ctx)
    return { status: 201, body: user }
  })

  p.route('POST', `/${USERS}/:id/address`, (ctx) => {
    const body = objectBody(ctx.body)
    const user = customer(ctx)
    for (const [key, value] of Object.entries(body)) {
      if (!ADDRESS_FIELDS.includes(key)) throw bad(`A(z) ${key} nem címmező.`)
      if (value !== null && typeof value !== 'string') throw bad(`A(z) ${key} szöveg kell legyen.`)
    }
    Object.assign(user, body, { updatedAt: nowIso(ctx) })
    return { status: 201, body: user }
  })

  p.route('POST', `/${USERS}/:id/admin-settings`, (ctx) => {
    const body = objectBody(ctx.body)
    // The dialog sends both fields as typed; one left empty keeps what the customer has.
    const given = (key: string) => body[key] !== undefined && body[key] !== null && body[key] !== ''
    const discount = body.discountPercentage
    const rate = body.pointEarnRate
    if (
      given('discountPercentage') &&
      (typeof discount !== 'number' || !(discount >= 0 && discount <= 100))
    ) {
      throw bad('A discountPercentage 0 és 100 közötti szám kell legyen.')
    }
    if (given('pointEarnRate') && (typeof rate !== 'number' || !(rate >= 0)))
      throw bad('A pointEarnRate legalább 0 kell legyen.')
    const user = customer(ctx)
    if (given('discountPercentage')) user.discountPercentage = discount
    if (given('pointEarnRate')) user.pointEarnRate = rate
    return { status: 201, body: user }
  })

  p.route('POST', '/reseller-requests/:id/revoke', (ctx) => {
    noBody(ctx.body)
    const user = customer(ctx)
    if (user.reseller !== true) throw bad('Az ügyfél nem viszonteladó.')
    user.reseller = false
    revokeRequestsOf(ctx, user.id)
    return { status: 201, body: user }
  })

  p.route('POST', '/loyalty/:userId/points/correction', (ctx) => {
    const points = objectBody(ctx.body).points
    if (points !== null && (typeof points !== 'number' || !Number.isInteger(points))) {
      throw bad('A pontszám egész szám kell legyen.')
    }
    const user = customer(ctx, ctx.params.userId)
    // The dialog starts at 0 and sends null for an empty field; neither corrects anything.
    if (points === null || points === 0) return { status: 201, body: { balance: user.balance } }
    user.balance = (Number(user.balance) || 0) + points
    ctx.store.create(POINTS, {
      id: randomUUID(),
      userId: user.id,
      type: 'correction',
      change: points,
      correction: true,
      createdAt: nowIso(ctx),
      createdBy: staffName(ctx),
    })
    return { status: 201, body: { balance: user.balance } }
  })
}

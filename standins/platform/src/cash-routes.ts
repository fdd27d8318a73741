// The studio's cash: the balances of its cash registers and safes, a safe's
// transactions and its emptying into a register, the latest cash purchases and
// their move to another register, the salary a cashier may still take out and
// the cash-flow transactions of the open session or of the company on given
// days. Balances are worked out from what was recorded, so every movement the
// screens send shows in the next read. The payable salary is scripted through
// /__control/cash.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity, type ListQuery } from './store.ts'
import { bad, objectBody } from './request-checks.ts'
import {
  cashOf,
  CHECKOUTS,
  MOVEMENT_SIGN,
  OPENING_BALANCES,
  openSessionOf,
  PAYMENTS,
  registerFor,
  registerHolds,
} from './money-records.ts'
import { runTransactions } from './session-reports.ts'
import { DAY, studioDay } from './studio-day.ts'
import { isSet } from './record-values.ts'

const MOVEMENTS = 'cash-movements'
const SAFE_TRANSACTIONS = 'safe-transactions'
const RECENT = 'recent-cash-checkouts'
const TRANSACTIONS = 'transactions'
const CASHOUTS = 'salary-cashouts'

export { DAY, studioDay } from './studio-day.ts'

interface Script {
  /** The salary of a month before anything of it was taken out. */
  monthlyMaxAmount: number
}

const defaults = (): Script => ({ monthlyMaxAmount: 5000 })

function studioOf(ctx: RouteContext): string {
  return ctx.headers['x-studio-id'] ?? ''
}

function devicesOf(ctx: RouteContext, type: 'cash_register' | 'safe'): Entity[] {
  const studio = studioOf(ctx)
  return ctx.store
    .all('devices')
    .filter((d) => d.type === type && String(d.studioId ?? '') === studio)
}

/** The default device of a kind, else the first one. */
function defaultOf(devices: Entity[]): Entity | undefined {
  return devices.find((d) => d.default === true) ?? devices[0]
}

function amountOf(value: unknown): number {
  const n = Number(value)
  return Number.isFinite(n) ? n : 0
}

function opening(ctx: RouteContext, id: unknown): number {
  return amountOf(ctx.store.find(OPENING_BALANCES, String(id))?.balance)
}

function registerBalance(ctx: RouteContext, register: Entity): number {
  return registerHolds(ctx.store, studioOf(ctx), String(register.id))
}

function safeBalance(ctx: RouteContext, safe: Entity, safes: Entity[]): number {
  let balance = opening(ctx, safe.id)
  for (const t of ctx.store.all(SAFE_TRANSACTIONS))
    if (String(t.safeId) === String(safe.id)) balance += amountOf(t.amount)
  // Cash put into "the safe" goes into the studio's default one.
  if (String(defaultOf(safes)?.id ?? '') === String(safe.id)) {
    for (const m of ctx.store.all(MOVEMENTS))
      if (m.type === 'safe_deposit') balance += amountOf(m.amount)
  }
  return balance
}

function deviceRef(d: Entity, withType = false): Record<string, unknown> {
  const ref: Record<string, unknown> = { id: d.id, name: d.name ?? '', default: d.default === true }
  if (withType) ref.type = d.type
  return ref
}

function author(ctx: RouteContext): Record<string, unknown> {
  const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
  if (!account) return { fullName: '', email: '' }
  const name = [account.lastName, account.firstName].filter(Boolean).join(' ')
  return { id: account.id, fullName: name, email: account.email ?? '' }
}

function newestFirst(rows: Entity[]): Entity[] {
  return [...rows].sort((a, b) =>
    String(b.createdAt ?? '').localeCompare(String(a.createdAt ?? '')),
  )
}

function wholePositive(value: unknown, field: string): number {
  if (typeof value !== 'number' || !Number.isInteger(value) || value <= 0) {
    throw bad(`A(z) ${field} 0-nál nagyobb egész forintösszeg kell legyen.`)
  }
  return value
}

function named(devices: Entity[], id: unknown, what: string): Entity {
  const found = devices.find((d) => String(d.id) === String(id ?? ''))
  if (!found) throw bad(`A(z) ${what} nem a stúdió egyik eszközére mutat.`)
  return found
}

function singleText(value: string | string[] | undefined): string | undefined {
  return Array.isArray(value) ? value[0] : value
}

/** `mode` narrows a list to cash (`cash`) or to everything else (`card`). */
function byMode(rows: Entity[], query: ListQuery): Entity[] {
  const mode = singleText(query.mode)
  if (mode === undefined || mode === '') return rows
  if (mode === 'cash') return rows.filter((r) => r.mode === 'cash')
  if (mode === 'card') return rows.filter((r) => r.mode !== 'cash')
  throw bad('A mode értéke cash vagy card lehet.')
}

function listQuery(query: ListQuery, drop: string[]): ListQuery {
  const out: ListQuery = {}
  for (const [k, v] of Object.entries(query)) if (!drop.includes(k)) out[k] = v
  return out
}

/** The first day of a YYYY-MM-DD text's month, as the year and month the cashouts carry. */
function monthOf(day: string): { year: string; month: string } {
  return { year: day.slice(0, 4), month: String(Number(day.slice(5, 7))) }
}

/** The seed's transactions, then those of this run's payments and cash movements. */
function transactionsOf(ctx: RouteContext): Entity[] {
  return [...ctx.store.all(TRANSACTIONS), ...runTransactions(ctx.store)]
}

/** A purchase's customer as the recent list names it, family name first. */
function customerOf(checkout: Entity): Record<string, unknown> | null {
  const user = (checkout.user ?? null) as Entity | null
  if (!user) return null
  return { ...user, fullName: [user.firstName, user.lastName].filter(Boolean).join(' ') }
}

export function registerCashRoutes(p: Platform): void {
  let script = defaults()
  p.onReset(() => (script = defaults()))
  p.controlRoute('POST', 'cash', (body) => {
    if (body.monthlyMaxAmount !== undefined) {
      const n = body.monthlyMaxAmount
      if (typeof n !== 'number' || !Number.isInteger(n) || n < 0)
        throw bad('monthlyMaxAmount must be a whole number, 0 or more')
      script.monthlyMaxAmount = n
    }
    return { body: script }
  })

  p.route('GET', '/devices/cash-registers/balances', (ctx) => {
    const registers = devicesOf(ctx, 'cash_register')
    const safes = devicesOf(ctx, 'safe')
    return {
      body: [
        ...registers.map((d) => ({
          device: deviceRef(d, true),
          balance: registerBalance(ctx, d),
        })),
        ...safes.map((d) => ({ device: deviceRef(d, true), balance: safeBalance(ctx, d, safes) })),
      ],
    }
  })

  p.route('GET', '/cash-flow/cash/safe/balance', (ctx) => {
    const safes = devicesOf(ctx, 'safe')
    const entries = safes.map((d) => ({
      device: deviceRef(d),
      balance: safeBalance(ctx, d, safes),
    }))
    return {
      body: { totalBalance: entries.reduce((sum, e) => sum + e.balance, 0), safes: entries },
    }
  })

  p.route('GET', '/cash-flow/cash/safe/:id/transactions', (ctx) => {
    const safe = ctx.store.get('devices', ctx.params.id!)
    if (safe.type !== 'safe' || String(safe.studioId ?? '') !== studioOf(ctx)) {
      throw new HttpError(404, errorBody(404, `A széf nem található: ${ctx.params.id}.`))
    }
    const rows = ctx.store
      .all(SAFE_TRANSACTIONS)
      .filter((t) => String(t.safeId) === String(safe.id))
    return { body: pageOf(newestFirst(rows), ctx.query) }
  })

  p.route('POST', '/cash-flow/cash/safe/withdraw', (ctx) => {
    const body = objectBody(ctx.body)
    const safes = devicesOf(ctx, 'safe')
    const safe = named(safes, body.safeId, 'safeId')
    const register = named(devicesOf(ctx, 'cash_register'), body.cashRegisterId, 'cashRegisterId')
    const amount = wholePositive(body.amount, 'amount')
    const comment = typeof body.comment === 'string' ? body.comment.trim() : ''
    if (comment === '') throw bad('A komment nem lehet üres.')
    if (amount > safeBalance(ctx, safe, safes)) throw bad('Az összeg több, mint ami a széfben van.')
    ctx.store.create(SAFE_TRANSACTIONS, {
      id: randomUUID(),
      cashierSessionId: openSessionOf(ctx.store, studioOf(ctx))?.id ?? null,
      safeId: safe.id,
      cashRegisterId: register.id,
      type: 'cash_out',
      amount: -amount,
      note: comment,
      createdBy: author(ctx),
      createdAt: new Date(ctx.platform.now() * 1000).toISOString(),
    })
    return { status: 201, body: { amount } }
  })

  // The seed's history, then the studio's cash purchases paid in this run: their
  // payments are the records themselves, so a move to another register moves the money.
  const recentOf = (ctx: RouteContext): Entity[] => {
    const studio = studioOf(ctx)
    const seeded = ctx.store.all(RECENT).filter((c) => String(c.studioId ?? '') === studio)
    const live: Entity[] = []
    // Newest first also within one second of the clock.
    for (const checkout of [...ctx.store.all(CHECKOUTS)].reverse()) {
      if (String(checkout.studioId ?? '') !== studio) continue
      const paid = ctx.store
        .all(PAYMENTS)
        .filter((pay) => String(pay.checkoutId) === String(checkout.id) && cashOf(pay) !== 0)
      if (!paid.length) continue
      live.push({
        id: checkout.id,
        studioId: studio,
        createdAt: paid[0]!.paidAt ?? checkout.createdAt,
        currency: checkout.currency ?? 'HUF',
        user: customerOf(checkout),
        payments: paid,
      })
    }
    return [...seeded, ...live]
  }

  p.route('GET', '/devices/cash-registers/recent-checkouts', (ctx) => {
    const devices = ctx.store.all('devices')
    const nameOf = (id: unknown) => devices.find((d) => String(d.id) === String(id))?.name ?? ''
    const registerOf = (pay: Entity) => registerFor(ctx.store, studioOf(ctx), pay.cashRegisterId)
    return {
      body: newestFirst(recentOf(ctx)).map((c) => ({
        checkout: { id: c.id, createdAt: c.createdAt, currency: c.currency, user: c.user ?? null },
        payments: (Array.isArray(c.payments) ? (c.payments as Entity[]) : []).map((pay) => ({
          paidAmount: pay.paidAmount,
          amount: pay.amount,
          cashRegister: { id: registerOf(pay), name: nameOf(registerOf(pay)) },
        })),
      })),
    }
  })

  p.route('POST', '/devices/cash-registers/reassign-checkout', (ctx) => {
    const body = objectBody(ctx.body)
    const checkout = recentOf(ctx).find((c) => String(c.id) === String(body.checkoutId ?? ''))
    if (!checkout) throw bad('A checkoutId nem a stúdió egyik friss készpénzes vásárlása.')
    const register = named(devicesOf(ctx, 'cash_register'), body.cashRegisterId, 'cashRegisterId')
    const payments = Array.isArray(checkout.payments) ? (checkout.payments as Entity[]) : []
    for (const pay of payments) pay.cashRegisterId = register.id
    return { status: 201, body: { cashRegister: { id: register.id, name: register.name ?? '' } } }
  })

  p.route('GET', '/my/salaries/max-amount', (ctx) => {
    const from = singleText(ctx.query.from)
    const to = singleText(ctx.query.to)
    if (!from || !DAY.test(from) || !to || !DAY.test(to) || to < from)
      throw bad('A from és a to nap kell legyen (ÉÉÉÉ-HH-NN), a from nem lehet a to után.')
    const { year, month } = monthOf(from)
    const taken = ctx.store
      .all(CASHOUTS)
      .filter(
        (c) =>
          String(c.userId) === (ctx.claims?.sub ?? '') &&
          String(c.year) === year &&
          String(c.month) === month,
      )
      .reduce((sum, c) => sum + amountOf(c.amount), 0)
    return { body: { maxAmount: Math.max(0, script.monthlyMaxAmount - taken) } }
  })

  p.route('GET', '/cash-flow/transactions/current-session', (ctx) => {
    const studio = studioOf(ctx)
    const open = ctx.store
      .all('cashier-sessions')
      .find((s) => String(s.studioId ?? '') === studio && !s.endedAt)
    const rows = open
      ? transactionsOf(ctx).filter((t) => String(t.cashierSessionId) === String(open.id))
      : []
    return { body: pageOf(newestFirst(byMode(rows, ctx.query)), listQuery(ctx.query, ['mode'])) }
  })

  p.route('GET', '/cash-flow/transactions', (ctx) => {
    const from = singleText(ctx.query.dateFrom)
    const to = singleText(ctx.query.dateTo)
    for (const day of [from, to])
      if (day !== undefined && !DAY.test(day))
        throw bad('A dateFrom és a dateTo nap kell legyen (ÉÉÉÉ-HH-NN).')
    const rows = byMode(transactionsOf(ctx), ctx.query).filter((t) => {
      const day = studioDay(t.createdAt)
      return (from === undefined || day >= from) && (to === undefined || day <= to)
    })
    return {
      body: pageOf(newestFirst(rows), listQuery(ctx.query, ['mode', 'dateFrom', 'dateTo'])),
    }
  })
}

const CASH_MOVEMENT_KINDS = new Set(['in', 'out', 'safe_deposit'])

/**
 * Cash put into or taken out of a register, or into the safe, in the open
 * session: it moves the register's balance and shows in the session's figures.
 */
export function registerCashMovementRoute(p: Platform): void {
  p.route('POST', '/cash-flow/cash', (ctx) => {
    const body = objectBody(ctx.body)
    const type = String(body.type ?? '')
    if (!CASH_MOVEMENT_KINDS.has(type)) throw bad('A type értéke in, out vagy safe_deposit lehet.')
    const amount = wholePositive(body.amount, 'amount')
    const comment = typeof body.comment === 'string' ? body.comment.trim() : ''
    if (comment === '') throw bad('A komment nem lehet üres.')
    const session = openSessionOf(ctx.store, studioOf(ctx))
    if (!session) throw bad('A stúdióban nincs nyitott kassza.')
    if (isSet(body.cashRegisterId))
      named(devicesOf(ctx, 'cash_register'), body.cashRegisterId, 'cashRegisterId')
    const movement = ctx.store.create(MOVEMENTS, {
      ...body,
      id: randomUUID(),
      type,
      amount,
      cashierSessionId: session.id,
      studioId: session.studioId,
      createdBy: author(ctx),
      createdAt: new Date(ctx.platform.now() * 1000).toISOString(),
    })
    // The register prints the movement on the session's fiscal register.
    ctx.platform.fiscal.cashMovement(movement, session)
    return { status: 201, body: movement }
  })
}

// The money path as one set of records: a purchase's payments, the cashier
// session's registers, its cash movements and the safe's. Every figure a screen
// or report shows of a shift (what a register should hold, the session's
// income, the session list's totals) is worked out here from those records, so
// what one screen books every other one reads.
import type { Entity, Store } from './store.ts'

export const CHECKOUTS = 'checkouts'
export const PAYMENTS = 'checkout-payments'
export const SESSIONS = 'cashier-sessions'
export const MOVEMENTS = 'cash-movements'
export const SAFE_TRANSACTIONS = 'safe-transactions'
/** Balances by device id (`{id, balance}`) from before the records began; 0 when absent. */
export const OPENING_BALANCES = 'cash-balances'

/** How a movement changes its register: in adds, the rest takes out. */
export const MOVEMENT_SIGN: Record<string, number> = {
  in: 1,
  out: -1,
  safe_deposit: -1,
  payout: -1,
}
export const MOVEMENT_TYPES = Object.keys(MOVEMENT_SIGN)

export function amountOf(value: unknown): number {
  const n = Number(value)
  return Number.isFinite(n) ? n : 0
}

/** Cash parts are paid to the nearest 5 forints: 1-2 down, 3-4 up. */
export function roundCash(amount: number): number {
  return Math.round(amount / 5) * 5
}

export function openSessionOf(store: Store, studioId: string): Entity | undefined {
  return store.all(SESSIONS).find((s) => String(s.studioId ?? '') === studioId && !s.endedAt)
}

export function registersOf(store: Store, studioId: string): Entity[] {
  return store
    .all('devices')
    .filter((d) => d.type === 'cash_register' && String(d.studioId ?? '') === studioId)
}

/** The register a record names, else the studio's default one, else its first. */
export function registerFor(store: Store, studioId: string, id: unknown): string {
  if (id !== undefined && id !== null && id !== '') return String(id)
  const registers = registersOf(store, studioId)
  return String((registers.find((d) => d.default === true) ?? registers[0])?.id ?? '')
}

/** A payment that moved money: paid and not given back by a storno. */
export function isPaid(payment: Entity): boolean {
  return String(payment.status ?? '').toLowerCase() === 'paid'
}

/**
 * The cash a paid payment put into its register (negative for money paid back):
 * its amount rounded to 5 Ft, the receipt's cash part. A tip the customer left
 * above it went to the cashier, not into the till.
 */
export function cashOf(payment: Entity): number {
  if (payment.mode !== 'cash' || !isPaid(payment)) return 0
  const amount = amountOf(payment.amount)
  if (amount < 0) return amountOf(payment.paidAmount ?? amount)
  return roundCash(amount)
}

/**
 * The tip of a cash payment: what the customer paid above the cash due (the
 * amount rounded to 5 Ft), when the paid sum is above both; a rounding
 * difference is no tip.
 */
export function tipOf(payment: Entity): number {
  if (payment.mode !== 'cash' || !isPaid(payment)) return 0
  const amount = amountOf(payment.amount)
  const paid = amountOf(payment.paidAmount ?? amount)
  const due = roundCash(amount)
  return paid > Math.max(amount, due) ? paid - due : 0
}

function ofSession(rows: Entity[], session: Entity): Entity[] {
  return rows.filter((r) => String(r.cashierSessionId ?? '') === String(session.id))
}

/** The counted closing balance of the studio's latest closed session, by register. */
export function lastClose(store: Store, studioId: string, before?: string): Map<string, number> {
  const closed = store
    .all(SESSIONS)
    .filter(
      (s) =>
        String(s.studioId ?? '') === studioId &&
        s.endedAt &&
        Array.isArray(s.endBalances) &&
        (before === undefined || String(s.endedAt) <= before),
    )
    .sort((a, b) => String(b.endedAt).localeCompare(String(a.endedAt)))
  const out = new Map<string, number>()
  for (const entry of (closed[0]?.endBalances ?? []) as Entity[])
    out.set(String(entry.cashRegisterId), amountOf(entry.balance))
  return out
}

/** What a register held when the session opened: its count, else the last close's. */
export function startBalance(store: Store, session: Entity, registerId: string): number {
  const counted = (Array.isArray(session.balances) ? session.balances : []) as Entity[]
  const own = counted.find((b) => String(b.cashRegisterId) === registerId)
  if (own) return amountOf(own.startBalance)
  const before = typeof session.startedAt === 'string' ? session.startedAt : undefined
  return lastClose(store, String(session.studioId ?? ''), before).get(registerId) ?? 0
}

/** When a money record moved its money: when it was paid, else when it was made. */
function timeOf(record: Entity): string {
  return String(record.paidAt ?? record.createdAt ?? '')
}

/** What the money records that `keep` takes moved into (or out of) a register. */
function movedInto(
  store: Store,
  studio: string,
  registerId: string,
  keep: (record: Entity) => boolean,
): number {
  let moved = 0
  for (const pay of store.all(PAYMENTS))
    if (keep(pay) && registerFor(store, studio, pay.cashRegisterId) === registerId)
      moved += cashOf(pay)
  for (const m of store.all(MOVEMENTS))
    if (keep(m) && registerFor(store, studio, m.cashRegisterId) === registerId)
      moved += (MOVEMENT_SIGN[String(m.type)] ?? 0) * amountOf(m.amount)
  // What a safe gave out (a negative safe transaction) went into the register.
  for (const t of store.all(SAFE_TRANSACTIONS))
    if (keep(t) && String(t.cashRegisterId ?? '') === registerId) moved -= amountOf(t.amount)
  return moved
}

const sessionIdOf = (record: Entity) => String(record.cashierSessionId ?? '')

/** What the records say a register holds now, in the session's shift. */
export function expectedBalance(store: Store, session: Entity, registerId: string): number {
  const studio = String(session.studioId ?? '')
  return (
    startBalance(store, session, registerId) +
    movedInto(store, studio, registerId, (r) => sessionIdOf(r) === String(session.id))
  )
}

/**
 * What a register holds now, the one figure every screen shows of it: while a
 * session is open, its opening count and what the shift moved since; after a
 * close, the count at the close and what moved after it (a salary payout, a
 * safe's cash); before any session, its opening balance and every record.
 */
export function registerHolds(store: Store, studioId: string, registerId: string): number {
  const latest =
    openSessionOf(store, studioId) ??
    store
      .all(SESSIONS)
      .filter((s) => String(s.studioId ?? '') === studioId)
      .sort((a, b) => String(b.endedAt ?? '').localeCompare(String(a.endedAt ?? '')))[0]
  if (!latest) {
    const opening = amountOf(store.find(OPENING_BALANCES, registerId)?.balance)
    return opening + movedInto(store, studioId, registerId, () => true)
  }
  const own = (r: Entity) => sessionIdOf(r) === String(latest.id)
  const loose = (r: Entity, after: string) => sessionIdOf(r) === '' && timeOf(r) > after
  if (!latest.endedAt) {
    const from = String(latest.startedAt ?? '')
    return (
      startBalance(store, latest, registerId) +
      movedInto(store, studioId, registerId, (r) => own(r) || loose(r, from))
    )
  }
  const counted = ((Array.isArray(latest.endBalances) ? latest.endBalances : []) as Entity[]).find(
    (b) => String(b.cashRegisterId) === registerId,
  )
  if (!counted) return expectedBalance(store, latest, registerId)
  const closedAt = String(latest.endedAt)
  return (
    amountOf(counted.balance) +
    movedInto(
      store,
      studioId,
      registerId,
      (r) => (own(r) && r.afterClose === true) || loose(r, closedAt),
    )
  )
}

/** What each register of the studio holds now, by register id. */
export function registersHold(store: Store, studioId: string): Record<string, number> {
  const out: Record<string, number> = {}
  for (const r of registersOf(store, studioId))
    out[String(r.id)] = registerHolds(store, studioId, String(r.id))
  return out
}

export interface SessionSummary {
  cashIncome: number
  cardIncome: number
  cashIn: number
  cashOut: number
  safeDeposit: number
}

export function sessionSummary(store: Store, session: Entity): SessionSummary {
  const summary: SessionSummary = {
    cashIncome: 0,
    cardIncome: 0,
    cashIn: 0,
    cashOut: 0,
    safeDeposit: 0,
  }
  for (const pay of ofSession(store.all(PAYMENTS), session)) {
    if (!isPaid(pay)) continue
    if (pay.mode === 'cash') summary.cashIncome += cashOf(pay)
    else if (pay.mode === 'card') summary.cardIncome += amountOf(pay.paidAmount ?? pay.amount)
  }
  for (const m of ofSession(store.all(MOVEMENTS), session)) {
    const amount = amountOf(m.amount)
    if (m.type === 'in') summary.cashIn += amount
    else if (m.type === 'out' || m.type === 'payout') summary.cashOut += amount
    else if (m.type === 'safe_deposit') summary.safeDeposit += amount
  }
  return summary
}

function registerName(store: Store, id: unknown): string {
  return String(store.find('devices', String(id))?.name ?? '')
}

/** Who opened a session, with the `user` the screens name the cashier by. */
export function startedByOf(store: Store, s: Entity): Entity {
  const by = (s.startedBy ?? {}) as Entity
  const account = store.find('accounts', String(by.userId ?? ''))
  const user = (by.user as Entity | undefined) ?? {
    id: by.userId ?? null,
    firstName: by.firstName ?? account?.firstName ?? null,
    lastName: by.lastName ?? account?.lastName ?? null,
    email: account?.email ?? null,
  }
  return { ...by, user }
}

/**
 * A session as the session list and details read it: who opened it, its
 * studio, its balances by register name, and its totals from its payments.
 */
export function sessionView(store: Store, s: Entity): Entity {
  const summary = sessionSummary(store, s)
  const named = (rows: unknown, key: string) =>
    Array.isArray(rows)
      ? (rows as Entity[]).map((b) => ({
          ...b,
          cashRegisterName: b.cashRegisterName ?? registerName(store, b.cashRegisterId),
          balance: b.balance ?? b[key],
        }))
      : rows
  const registers = registersOf(store, String(s.studioId ?? ''))
  const startBalances =
    s.startBalances ??
    named(
      Array.isArray(s.balances)
        ? s.balances
        : registers.map((r) => ({
            cashRegisterId: r.id,
            startBalance: startBalance(store, s, String(r.id)),
          })),
      'startBalance',
    )
  return {
    ...s,
    studio: s.studio ?? { id: s.studioId, name: store.find('studios', String(s.studioId))?.name },
    startedBy: startedByOf(store, s),
    startBalances,
    endBalances: named(s.endBalances, 'balance') ?? null,
    transactionTotal: s.transactionTotal ?? summary.cashIncome + summary.cardIncome,
    cashTransactionTotal: s.cashTransactionTotal ?? summary.cashIncome,
    cardTransactionTotal: s.cardTransactionTotal ?? summary.cardIncome,
    deficitTotal: s.deficitTotal ?? 0,
    autoclosed: s.autoclosed ?? false,
  }
}

// The cashier session's own endpoints: opening with counted registers, the
// closing's checks, reports, close, deficit and today's salary, the commission
// list of a session and the cashier's answer to a presence check. What a
// register should hold, the session's income, its report tables and
// commissions and the difference its close found come from the money records
// (the last close, the session's payments, lines and movements); what the back
// end decides beyond them (the salary, whether the session may close) is
// scripted through /__control/cashier-session, which may also fix the expected
// counts, the income, the reports and the deficit for a test that is about
// something else.
import { randomUUID } from 'node:crypto'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity, type ListQuery, type Store } from './store.ts'
import { bad, noBody, objectBody } from './request-checks.ts'
import {
  amountOf,
  lastClose,
  MOVEMENTS,
  registerHolds,
  registersHold,
  sessionSummary,
} from './money-records.ts'
import {
  reportRows,
  sessionCashMoves,
  sessionCheckouts,
  sessionDeficits,
  sessionLines,
  sessionCommission,
  sessionRecord,
  sessionStarts,
  type Grouping,
} from './session-reports.ts'

const SESSIONS = 'cashier-sessions'
const REPORTS = ['commissions', 'product-sales', 'device-starts', 'pass-sales'] as const
type Report = (typeof REPORTS)[number]
const GROUPINGS = new Set(['grouped', 'itemized'])

interface Script {
  /** Register id to the forints expected at opening; the last close's when null. */
  expectedStart: Record<string, number> | null
  /** Register id to the forints expected at closing; the records' when null. */
  expectedEnd: Record<string, number> | null
  /** Register id to the forints expected at the recount after a payout; the records' when null. */
  expectedRecount: Record<string, number> | null
  /** Fiscal registers offered at opening; the studio's own when absent. */
  fiscalDevices: Entity[] | null
  newbie: boolean
  /** The open session's income and movements; the records' when null. */
  summary: Record<string, number> | null
  endAvailable: boolean
  endStatus: Record<string, number>
  /** The report tables by report and grouping; the records' when null. */
  reports: Record<Report, Record<string, Entity[]>> | null
  /** What the deficit endpoint answers; the close's difference when null. */
  deficit: number | null
  /** Today's salary of a closed session; the records' when null. */
  salary: { amount: number; commission: number; deficit: number } | null
  /** What of it may still be taken out; the records' when null. */
  remainingAmount: number | null
  elapsedSeconds: number | null
}

function defaults(): Script {
  return {
    expectedStart: null,
    expectedEnd: null,
    expectedRecount: null,
    fiscalDevices: null,
    newbie: false,
    summary: null,
    endAvailable: true,
    endStatus: { duties: 0, reviewables: 0, stockTakings: 0 },
    reports: null,
    deficit: null,
    salary: null,
    remainingAmount: null,
    elapsedSeconds: 3,
  }
}

function studioOf(ctx: RouteContext): string {
  return ctx.headers['x-studio-id'] ?? ''
}

function registersOf(ctx: RouteContext): Entity[] {
  const studio = studioOf(ctx)
  return ctx.store
    .all('devices')
    .filter((d) => d.type === 'cash_register' && String(d.studioId ?? '') === studio)
}

function openSession(ctx: RouteContext): Entity | undefined {
  const studio = studioOf(ctx)
  return ctx.store.all(SESSIONS).find((s) => String(s.studioId ?? '') === studio && !s.endedAt)
}

function startedBy(s: Entity): string {
  const by = s.startedBy as { userId?: unknown } | null | undefined
  return String(by?.userId ?? '')
}

/** Session `{id}` of the studio, which the caller must have opened. */
function ownSession(ctx: RouteContext): Entity {
  const s = ctx.store.get(SESSIONS, ctx.params.id!)
  if (startedBy(s) !== (ctx.claims?.sub ?? '')) {
    throw new HttpError(403, errorBody(403, 'A kasszát egy másik munkatárs nyitotta.'))
  }
  return s
}

/**
 * The balances of a body: one entry per register of the studio, each with a
 * whole, non-negative number of forints under `amountKey`.
 */
function balancesOf(
  ctx: RouteContext,
  value: unknown,
  amountKey: string,
  registers: Entity[],
): Map<string, number> {
  if (!Array.isArray(value)) throw bad('Az egyenlegeket (balances) listában kell megadni.')
  const out = new Map<string, number>()
  for (const entry of value) {
    const e = objectBody(entry)
    const id = String(e.cashRegisterId ?? '')
    if (!registers.some((r) => String(r.id) === id)) {
      throw bad('A cashRegisterId nem a stúdió egyik kasszája.')
    }
    const amount = e[amountKey]
    if (typeof amount !== 'number' || !Number.isInteger(amount) || amount < 0) {
      throw bad(`A(z) ${amountKey} egész forintösszeg kell legyen, legalább 0.`)
    }
    if (out.has(id)) throw bad('Egy kasszát csak egyszer lehet leszámolni.')
    out.set(id, amount)
  }
  if (out.size !== registers.length) throw bad('A stúdió minden kasszáját le kell számolni.')
  return out
}

/** What the registers held at the studio's last close, by register id. */
function expectedAtOpening(ctx: RouteContext, script: Script): Record<string, number> {
  if (script.expectedStart) return script.expectedStart
  return Object.fromEntries(lastClose(ctx.store, studioOf(ctx)))
}

/** What the records say the studio's registers hold now: the figure the tiles show too. */
function expectedNow(ctx: RouteContext, session: Entity, scripted: Record<string, number> | null) {
  return scripted ?? registersHold(ctx.store, String(session.studioId ?? ''))
}

function matches(counted: Map<string, number>, expected: Record<string, number>): boolean {
  return [...counted].every(([id, amount]) => (expected[id] ?? 0) === amount)
}

function forceOf(b: Record<string, unknown>): boolean {
  if (typeof b.force !== 'boolean') throw bad('A force értéke csak true vagy false lehet.')
  return b.force
}

function fiscalDevicesOf(ctx: RouteContext, script: Script): Entity[] {
  if (script.fiscalDevices) return script.fiscalDevices
  const studio = studioOf(ctx)
  return ctx.store
    .all('devices')
    .filter((d) => d.type === 'fiscal_cash_register' && String(d.studioId ?? '') === studio)
    .map((d) => ({
      id: d.id,
      name: d.name,
      serialNumber: d.serialNumber ?? null,
      manufacturer: d.manufacturer ?? null,
      model: d.model ?? null,
      gatewayDeviceId: d.gatewayDeviceId ?? null,
    }))
}

function grouping(query: ListQuery): Grouping {
  const g = query.grouping
  if (typeof g !== 'string' || !GROUPINGS.has(g))
    throw bad('A grouping értéke grouped vagy itemized lehet.')
  return g as Grouping
}

/** A report table of a session: the scripted one when a test set it, else the records'. */
function reportOf(ctx: RouteContext, script: Script, session: Entity, report: Report, g: Grouping) {
  if (script.reports) return script.reports[report][g] ?? []
  return reportRows(sessionLines(ctx.store, session), report, g)
}

/**
 * Today's salary of a session, from its records, by the rule the back office's
 * salary screen pays by, so that the close and the month's settlement agree:
 * the session's whole minutes (to the nearest), the hours to one decimal, at
 * the cashier's hourly rate; the commission its sales earned, and the shortage
 * its close found unless it was paid in; what may still be taken out is that,
 * less what was paid out already.
 */
function salaryOf(ctx: RouteContext, session: Entity) {
  const start = Date.parse(String(session.startedAt ?? ''))
  const end = session.endedAt ? Date.parse(String(session.endedAt)) : ctx.platform.now() * 1000
  const minutes = Number.isFinite(start) && end > start ? Math.round((end - start) / 60_000) : 0
  const hours = Math.round((minutes / 60) * 10) / 10
  const employee = ctx.store
    .all('employees')
    .find((e) => String(e.accountId ?? '') === startedBy(session))
  const amount = Math.round(hours * amountOf(employee?.hourlyRate))
  const commission = sessionCommission(ctx.store, session)
  const deficit =
    session.deficitPaidIn === true ? 0 : Math.max(0, -amountOf(session.endDifference ?? 0))
  const taken = ctx.store
    .all(MOVEMENTS)
    .filter((m) => m.type === 'payout' && String(m.cashierSessionId ?? '') === String(session.id))
    .reduce((sum, m) => sum + amountOf(m.amount), 0)
  return {
    salary: { amount, commission, deficit },
    remainingAmount: Math.max(0, amount + commission - deficit - taken),
  }
}

export function registerCashierSessionRoutes(p: Platform): void {
  let script = defaults()
  p.onReset(() => (script = defaults()))
  p.controlRoute('POST', 'cashier-session', (body) => {
    script = { ...script, ...(body as Partial<Script>) }
    return { status: 204 }
  })

  p.route('GET', '/profile/employee', (ctx) => {
    const sub = ctx.claims?.sub ?? ''
    const employee = ctx.store.all('employees').find((e) => String(e.accountId ?? '') === sub)
    if (!employee) throw new HttpError(404, errorBody(404, 'A munkatárs nem található.'))
    return { body: { ...employee, newbie: script.newbie } }
  })

  p.route('GET', `/${SESSIONS}/current/fiscal-devices`, (ctx) => ({
    body: fiscalDevicesOf(ctx, script),
  }))

  p.route('POST', `/${SESSIONS}`, (ctx) => {
    const b = objectBody(ctx.body)
    const force = forceOf(b)
    const counted = balancesOf(ctx, b.balances, 'startBalance', registersOf(ctx))
    let fiscalDevice: Entity | null = null
    if (b.fiscalDeviceId !== undefined) {
      fiscalDevice =
        fiscalDevicesOf(ctx, script).find((d) => String(d.id) === String(b.fiscalDeviceId)) ?? null
      if (!fiscalDevice) throw bad('A fiscalDeviceId nem a stúdió egyik pénztárgépe.')
    }
    if (openSession(ctx)) throw bad('A stúdióban már van nyitott kassza.')
    if (!force && !matches(counted, expectedAtOpening(ctx, script)))
      throw bad('A nyitó egyenleg eltér az előző zárás összegétől.')
    const account = ctx.claims ? ctx.store.find('accounts', ctx.claims.sub) : undefined
    const session = ctx.store.create(SESSIONS, {
      id: randomUUID(),
      studioId: studioOf(ctx),
      startedAt: new Date(ctx.platform.now() * 1000).toISOString(),
      endedAt: null,
      startedBy: {
        userId: ctx.claims?.sub ?? null,
        firstName: account?.firstName ?? null,
        lastName: account?.lastName ?? null,
        user: {
          id: ctx.claims?.sub ?? null,
          firstName: account?.firstName ?? null,
          lastName: account?.lastName ?? null,
          email: account?.email ?? null,
        },
      },
      fiscalDevice,
      balances: [...counted].map(([cashRegisterId, startBalance]) => ({
        cashRegisterId,
        startBalance,
      })),
      forced: force,
    })
    ctx.platform.fiscal.dayOpen(session)
    return { status: 201, body: session }
  })

  p.route('GET', `/${SESSIONS}/current/summary`, (ctx) => {
    if (script.summary) return { body: script.summary }
    const session = openSession(ctx)
    if (!session) throw bad('A stúdióban nincs nyitott kassza.')
    return { body: sessionSummary(ctx.store, session) }
  })
  p.route('GET', `/${SESSIONS}/end/available`, () => ({ body: script.endAvailable }))
  p.route('GET', `/${SESSIONS}/end/available/status`, () => ({ body: script.endStatus }))
  for (const report of REPORTS) {
    p.route('GET', `/${SESSIONS}/current/${report}`, (ctx) => {
      const g = grouping(ctx.query)
      if (script.reports) return { body: script.reports[report][g] ?? [] }
      const session = openSession(ctx)
      if (!session) throw bad('A stúdióban nincs nyitott kassza.')
      return { body: reportOf(ctx, script, session, report, g) }
    })
  }

  p.route('POST', `/${SESSIONS}/end`, (ctx) => {
    const b = objectBody(ctx.body)
    const force = forceOf(b)
    const session = openSession(ctx)
    if (!session) throw bad('A stúdióban nincs nyitott kassza.')
    if (startedBy(session) !== (ctx.claims?.sub ?? '')) {
      throw new HttpError(403, errorBody(403, 'A kasszát egy másik munkatárs nyitotta.'))
    }
    const counted = balancesOf(ctx, b.balances, 'startBalance', registersOf(ctx))
    const expected = expectedNow(ctx, session, script.expectedEnd)
    if (!force && !matches(counted, expected)) {
      throw bad('A záró egyenleg eltér a nyilvántartott összegtől.')
    }
    // What the count found beyond (or short of) the records: a forced close books it.
    session.endDifference = [...counted].reduce(
      (sum, [id, amount]) => sum + amount - (expected[id] ?? 0),
      0,
    )
    session.endedAt = new Date(ctx.platform.now() * 1000).toISOString()
    session.endBalances = [...counted].map(([cashRegisterId, balance]) => ({
      cashRegisterId,
      balance,
    }))
    // The register is not left open overnight: its day closes with the session.
    ctx.platform.fiscal.dayClose(session)
    return { status: 201, body: session }
  })

  p.route('GET', `/${SESSIONS}/:id/end/deficit`, (ctx) => {
    const session = ownSession(ctx)
    const recorded = session.deficitPaidIn === true ? 0 : Number(session.endDifference ?? 0)
    return { body: { deficit: script.deficit ?? recorded } }
  })
  p.route('POST', `/${SESSIONS}/:id/end/deficit-pay-in`, (ctx) => {
    noBody(ctx.body)
    const session = ownSession(ctx)
    session.deficitPaidIn = true
    if (script.deficit !== null) script.deficit = 0
    return { status: 201, body: { deficit: 0 } }
  })

  p.route('GET', `/${SESSIONS}/:id/today-salary`, (ctx) => {
    const session = ownSession(ctx)
    const expected = expectedNow(ctx, session, script.expectedRecount)
    const earned = salaryOf(ctx, session)
    return {
      body: {
        salary: script.salary ?? earned.salary,
        remainingAmount: script.remainingAmount ?? earned.remainingAmount,
        cashRegisters: registersOf(ctx).map((d) => ({
          device: { id: d.id, name: d.name, default: d.default === true },
          balance: expected[String(d.id)] ?? 0,
        })),
      },
    }
  })
  p.route('POST', `/${SESSIONS}/:id/today-salary/cashout`, (ctx) => {
    const b = objectBody(ctx.body)
    const session = ownSession(ctx)
    const id = String(b.cashRegisterId ?? '')
    if (!registersOf(ctx).some((r) => String(r.id) === id)) {
      throw bad('A cashRegisterId nem a stúdió egyik kasszája.')
    }
    const amount = script.remainingAmount ?? salaryOf(ctx, session).remainingAmount
    if (amount <= 0) throw bad('Nincs kivehető napi bér.')
    if (script.expectedRecount === null && amount > registerHolds(ctx.store, studioOf(ctx), id))
      throw bad('A kiválasztott kasszában nincs elég pénz a napi bér kifizetéséhez.')
    if (script.expectedRecount) {
      script.expectedRecount = {
        ...script.expectedRecount,
        [id]: (script.expectedRecount[id] ?? 0) - amount,
      }
    }
    // The pay leaves the register as a payout of the session, and the register says so.
    const payout = ctx.store.create(MOVEMENTS, {
      id: randomUUID(),
      type: 'payout',
      amount,
      cashRegisterId: id,
      cashierSessionId: session.id,
      studioId: session.studioId,
      comment: 'Napi bér kifizetése',
      // Taken from what the close counted, so the registers' balance shows it.
      afterClose: true,
      createdAt: new Date(ctx.platform.now() * 1000).toISOString(),
    })
    ctx.platform.fiscal.cashMovement(payout, session)
    if (script.remainingAmount !== null) script.remainingAmount = 0
    return { status: 201, body: { amount } }
  })
  p.route('POST', `/${SESSIONS}/:id/today-salary/verify`, (ctx) => {
    const b = objectBody(ctx.body)
    const force = forceOf(b)
    const session = ownSession(ctx)
    const counted = balancesOf(ctx, b.balances, 'balance', registersOf(ctx))
    if (!force && !matches(counted, expectedNow(ctx, session, script.expectedRecount))) {
      throw bad('A kassza egyenlege eltér a várttól.')
    }
    return { status: 201, body: { verified: true } }
  })

  // The company's sessions, newest first, of one studio when `X-Studio-Id` names one; each
  // carries its studio's name, as the back end's list joins it.
  p.route('GET', `/root/${SESSIONS}`, (ctx) => {
    const rows = ctx.store
      .all(SESSIONS)
      .map((s): Entity => sessionRecord(ctx.store, s))
      .sort((a, b) => String(b.startedAt ?? '').localeCompare(String(a.startedAt ?? '')))
    return {
      body: pageOf(rows, ctx.query, {
        'X-Studio-Id': (list, wanted) => list.filter((s) => String(s.studioId) === String(wanted)),
      }),
    }
  })

  p.route('GET', `/root/${SESSIONS}/:id`, (ctx) => ({
    body: sessionRecord(ctx.store, ctx.store.get(SESSIONS, ctx.params.id!)),
  }))

  // The session details' lists: the seed's history of a session, then what its records hold.
  const lists: Array<[string, (store: Store, s: Entity) => Entity[]]> = [
    ['checkouts', sessionCheckouts],
    ['sessions', sessionStarts],
    ['cash-in-out', sessionCashMoves],
    ['deficits', (_store, s) => sessionDeficits(s)],
  ]
  for (const [part, live] of lists) {
    p.route('GET', `/root/${SESSIONS}/:id/${part}`, (ctx) => {
      const id = ctx.params.id!
      const seeded = ctx.store
        .all(`cashier-session-${part}`)
        .filter((r) => String(r.cashierSessionId) === id)
      const session = ctx.store.find(SESSIONS, id)
      const rows = session ? [...seeded, ...live(ctx.store, session)] : seeded
      return { body: pageOf(rows, ctx.query) }
    })
  }

  p.route('GET', `/root/${SESSIONS}/:id/commissions`, (ctx) => {
    const session = ctx.store.get(SESSIONS, ctx.params.id!)
    const g = grouping(ctx.query)
    const { grouping: _g, ...rest } = ctx.query
    return { body: pageOf(reportOf(ctx, script, session, 'commissions', g), rest) }
  })

  // The open session's duties: its own to complete, the previous shift's to review.
  // Both lists are the session's child records, the same the session details show.
  const DUTIES = 'cashier-session-duties'
  const REVIEWABLES = 'cashier-session-reviewables'
  const ofOpenSession = (ctx: RouteContext, collection: string) => {
    const session = openSession(ctx)
    if (!session) throw bad('A stúdióban nincs nyitott kassza.')
    return ctx.store
      .all(collection)
      .filter((d) => String(d.cashierSessionId) === String(session.id))
  }
  /** Duty `{id}` of the open session, which the caller must have opened. */
  const ownDuty = (ctx: RouteContext, collection: string) => {
    const session = openSession(ctx)
    if (!session) throw bad('A stúdióban nincs nyitott kassza.')
    if (startedBy(session) !== (ctx.claims?.sub ?? '')) {
      throw new HttpError(403, errorBody(403, 'A kasszát egy másik munkatárs nyitotta.'))
    }
    const duty = ofOpenSession(ctx, collection).find((d) => String(d.id) === ctx.params.id)
    if (!duty) throw new HttpError(404, errorBody(404, 'A feladat nem található.'))
    return duty
  }
  const template = (d: Entity) =>
    (d.duty ?? {}) as { pictureNeeded?: unknown; reworkable?: unknown }
  const REVIEW_ANSWERS = new Set(['ok', 'not_ok', 'reworked'])

  p.route('GET', `/${SESSIONS}/duties`, (ctx) => ({ body: ofOpenSession(ctx, DUTIES) }))
  p.route('GET', `/${SESSIONS}/duties/reviewables`, (ctx) => ({
    body: ofOpenSession(ctx, REVIEWABLES),
  }))
  p.route('POST', `/${SESSIONS}/duties/:id/complete`, (ctx) => {
    noBody(ctx.body)
    const duty = ownDuty(ctx, DUTIES)
    if (duty.status !== 'todo') throw bad('A feladat már el van végezve.')
    if (template(duty).pictureNeeded === true)
      throw bad('A fényképes feladat csak a mobilalkalmazásból végezhető el.')
    duty.status = 'done'
    return { status: 201, body: duty }
  })
  p.route('POST', `/${SESSIONS}/duties/:id/review`, (ctx) => {
    const b = objectBody(ctx.body)
    const answer = typeof b.status === 'string' ? b.status : ''
    if (!REVIEW_ANSWERS.has(answer)) throw bad('A status értéke ok, not_ok vagy reworked lehet.')
    const duty = ownDuty(ctx, REVIEWABLES)
    if (duty.status === 'reviewed') throw bad('A feladat már ellenőrizve van.')
    if (answer === 'reworked' && template(duty).reworkable !== true) {
      throw bad('Ez a feladat nem jelölhető újra elvégzettnek.')
    }
    duty.status = 'reviewed'
    duty.reviewStatus = answer
    duty.reviewedAt = new Date(ctx.platform.now() * 1000).toISOString()
    return {
      status: 201,
      body: { status: duty.status, reviewStatus: duty.reviewStatus, reviewedAt: duty.reviewedAt },
    }
  })

  p.route('POST', `/${SESSIONS}/presence-checks/:id/confirm`, (ctx) => {
    noBody(ctx.body)
    const check = ctx.store.find('presence-checks', ctx.params.id!)
    if (check) check.confirmedAt = new Date(ctx.platform.now() * 1000).toISOString()
    return {
      status: 201,
      body: script.elapsedSeconds === null ? {} : { elapsedSeconds: script.elapsedSeconds },
    }
  })
}

// The back office's finance: demo bills, bill and income templates (their
// descriptions carry markup), generated incomes and ledger entries of every kind,
// and the salary screen's period report with its sessions, each session's
// checkouts, cash movements and salary payouts, and the payouts recorded there.
import { randomUUID } from 'node:crypto'
import { DAY, studioDay } from './cash-routes.ts'
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, type Entity, type Store } from './store.ts'

const SESSIONS = 'salary-sessions'
const CASHOUTS = 'salary-cashouts'
const bad = (message: string) => new HttpError(400, errorBody(400, [message]))

const studio = { id: 's-1', name: 'Napfény Belváros' }
const anna = {
  id: 'u-1',
  firstName: 'Anna',
  lastName: 'Kovács',
  fullName: 'Kovács Anna',
  email: 'anna@pelda.example',
}
const reka = { firstName: 'Réka', lastName: 'Balogh', email: 'recepcio@orvanta.example' }

function ledger(now: number): Entity[] {
  const at = (minutes: number) => new Date(now - minutes * 60000).toISOString()
  const entry = (id: string, type: string, mode: string | null, extra: Partial<Entity>) => ({
    id,
    type,
    mode,
    createdAt: at(Number(id.slice(3)) * 30),
    createdBy: reka,
    studio,
    cmValidated: false,
    posValidated: false,
    note: null,
    ...extra,
  })
  return [
    entry('tx-1', 'pass_sell', 'card', { amount: 15000, cmValidated: true, posValidated: false }),
    entry('tx-2', 'product_sell', 'cash', { amount: 4500, cmValidated: true }),
    entry('tx-3', 'minute_sell', 'card', { amount: 2580, cmValidated: true, posValidated: true }),
    entry('tx-4', 'minute_sell', 'cash', { amount: 1290, cmValidated: false }),
    entry('tx-5', 'cash_out', 'cash', {
      amount: -10000,
      cmValidated: true,
      posValidated: true,
      note: 'Bankba vitt bevétel',
    }),
    entry('tx-6', 'cash_in', 'cash', { amount: 20000, note: 'Váltópénz' }),
    entry('tx-7', 'safe_deposit', null, { amount: -5000 }),
  ]
}

/**
 * A time of the studios' current month, so the salary screen's default period (the month
 * of the station's time zone) holds the demo sessions also in the first hour of a month,
 * when the month of UTC is still the last one.
 */
function monthDay(now: number, day: number, hour: number, minute = 0): string {
  const [year, month] = studioDay(new Date(now).toISOString()).split('-').map(Number)
  return new Date(Date.UTC(year!, month! - 1, day, hour, minute)).toISOString()
}

function seed(store: Store, now: number): void {
  const put = (collection: string, rows: Entity[]) => {
    for (const r of rows) if (!store.find(collection, String(r.id))) store.create(collection, r)
  }
  put('bill-templates', [
    {
      id: 'bt-1',
      name: 'Villanyszámla',
      description:
        '<p>Havi <strong>áramdíj</strong> a Belvárosban</p><img src=x onerror="alert(1)">',
      studioId: studio.id,
      studio,
      userId: anna.id,
      user: anna,
      generateDayOfMonth: 5,
      type: 'electricity',
      amount: 85000,
      tax: 27,
    },
    {
      id: 'bt-2',
      name: 'Takarítószer',
      description: null,
      type: 'other',
      amount: 12000,
      tax: 27,
    },
  ])
  put('bills', [
    { id: 'b-1', template: { id: 'bt-1', name: 'Villanyszámla' }, studio, amount: 85000, tax: 27 },
    { id: 'b-2', studio, amount: 3990, tax: 27, comment: 'Izzócsere' },
  ])
  put('renting-income-templates', [
    {
      id: 'rt-1',
      name: 'Szépségszalon bérleti díj',
      description: '<p>A <em>hátsó</em> helyiség bérlete</p>',
      studioId: studio.id,
      studio,
      userId: anna.id,
      payer: anna,
      generateDayOfMonth: 1,
      amount: 120000,
    },
    { id: 'rt-2', name: 'Reklámfelület', description: null, amount: 15000 },
  ])
  put('renting-incomes', [
    {
      id: 'ri-1',
      template: { id: 'rt-1', name: 'Szépségszalon bérleti díj' },
      studio,
      payer: 'Kovács Anna',
      amount: 120000,
    },
    { id: 'ri-2', template: { id: 'rt-2', name: 'Reklámfelület' }, studio, amount: 15000 },
  ])
  put('transactions', ledger(now))

  // Réka's sessions of this month: two closed, one still open.
  put(SESSIONS, [
    {
      id: 'cs-sal-1',
      employeeId: 'e-1',
      studio,
      startedAt: monthDay(now, 1, 7),
      endedAt: monthDay(now, 1, 14, 20),
      commissionTotal: 1200,
      deficitTotal: 0,
      openingDelayMinutes: 3,
      closingDelayMinutes: -2,
    },
    {
      id: 'cs-sal-2',
      employeeId: 'e-1',
      studio,
      startedAt: monthDay(now, 2, 7),
      endedAt: monthDay(now, 2, 15),
      commissionTotal: 800,
      deficitTotal: 500,
      openingDelayMinutes: -5,
      closingDelayMinutes: 0,
    },
    {
      id: 'cs-sal-3',
      employeeId: 'e-1',
      studio,
      startedAt: monthDay(now, 3, 7),
      endedAt: null,
      commissionTotal: 0,
      deficitTotal: 0,
      openingDelayMinutes: 0,
      closingDelayMinutes: 0,
    },
  ])
  put('cashier-session-checkouts', [
    { id: 'sal-ck-1', cashierSessionId: 'cs-sal-1', subtotal: 12000, discount: 1000 },
    { id: 'sal-ck-2', cashierSessionId: 'cs-sal-1', subtotal: 8000, discount: 0 },
    { id: 'sal-ck-3', cashierSessionId: 'cs-sal-2', subtotal: 5000, discount: 500 },
  ])
  put('cashier-session-cash-in-out', [
    { id: 'sal-cio-1', cashierSessionId: 'cs-sal-1', type: 'out', amount: 3000 },
  ])
  put('cashier-session-salaries', [{ id: 'sal-p-1', cashierSessionId: 'cs-sal-2', amount: 5000 }])
}

function day(value: unknown, field: string): string {
  if (typeof value !== 'string' || !DAY.test(value))
    throw bad(`A(z) ${field} ÉÉÉÉ-HH-NN alakú dátum kell legyen.`)
  return value
}

function employee(ctx: RouteContext): Entity {
  return ctx.store.get('employees', ctx.params.id!)
}

/** Whose payouts the history lists: the employee's user, else its user id, else itself. */
function historyUserId(e: Entity): string {
  const user = e.user as { id?: unknown } | undefined
  return String(user?.id ?? e.userId ?? e.id)
}

export function registerFinanceRoutes(p: Platform): void {
  // The platform's clock counts seconds.
  const now = () => p.now() * 1000
  seed(p.store, now())
  p.onReset(() => seed(p.store, now()))

  p.route('GET', '/cash-flow/salaries/users/:id/cashouts', ({ store, params, query }) => {
    const from = query.from === undefined ? undefined : day(query.from, 'from')
    const to = query.to === undefined ? undefined : day(query.to, 'to')
    return {
      body: store.all(CASHOUTS).filter((c) => {
        const on = studioDay(c.createdAt)
        return (
          String(c.userId) === params.id &&
          (from === undefined || on >= from) &&
          (to === undefined || on <= to)
        )
      }),
    }
  })

  p.route('GET', '/cash-flow/salaries/:id', (ctx) => {
    const e = employee(ctx)
    const from = day(ctx.query.from, 'from')
    const to = day(ctx.query.to, 'to')
    const sessions = ctx.store.all(SESSIONS).filter((s) => {
      const on = studioDay(s.startedAt)
      return String(s.employeeId) === String(e.id) && on >= from && on <= to
    })
    return {
      body: { sessions, averageCleaningDurationMinutes: sessions.length > 0 ? 14 : 0 },
    }
  })

  p.route('POST', '/cash-flow/salaries/:id/cashout', (ctx) => {
    const e = employee(ctx)
    const body = (ctx.body ?? {}) as Record<string, unknown>
    if (typeof body !== 'object' || Array.isArray(body))
      throw bad('A kérés törzse JSON objektum kell legyen.')
    const amount = body.amount
    if (typeof amount !== 'number' || !Number.isFinite(amount) || amount <= 0)
      throw bad('Az összeg 0-nál nagyobb szám kell legyen.')
    const from = day(body.from, 'from')
    const to = day(body.to, 'to')
    if (from > to) throw bad('A from nem lehet a to után.')
    const cashout = ctx.store.create(CASHOUTS, {
      id: randomUUID(),
      userId: historyUserId(e),
      employeeId: e.id,
      amount,
      from,
      to,
      createdAt: new Date(now()).toISOString(),
      studio: null,
      device: null,
      cashierSession: null,
      createdBy: { fullName: '', email: ctx.claims?.preferred_username ?? '' },
    })
    return { status: 201, body: cashout }
  })
}

// The caller's own side of the rota: the shifts assigned to the employee behind
// the token and their acceptance, and the availability answers for the month's
// unstaffed shifts of the employee's studios (which the rota's candidate lists read).
import type { RouteContext, Platform } from './platform-types.ts'
import { errorBody, HttpError, type Entity } from './store.ts'
import { bad } from './request-checks.ts'

const SHIFTS = 'shifts'
const AVAILABILITIES = 'shift-availabilities'

function monthOf(ctx: RouteContext) {
  const whole = (key: 'year' | 'month', max: number) => {
    const text = ctx.query[key]
    if (typeof text !== 'string' || !/^\d+$/.test(text) || Number(text) < 1 || Number(text) > max)
      throw bad(`A(z) ${key} 1 és ${max} közötti egész szám kell legyen.`)
    return Number(text)
  }
  return { year: whole('year', 9999), month: whole('month', 12) }
}

/** The employee record of the token's account. */
function callerOf(ctx: RouteContext): Entity {
  const account = ctx.claims?.sub ?? ''
  const employee = ctx.store.all('employees').find((e) => String(e.accountId) === account)
  if (!employee) throw new HttpError(404, errorBody(404, 'Ehhez a fiókhoz nem tartozik munkatárs.'))
  return employee
}

function shown(ctx: RouteContext, shift: Entity): Entity {
  const studio = ctx.store.find('studios', String(shift.studioId ?? ''))
  const { studioId: _s, employeeId: _e, jobTypeId: _j, ...rest } = shift
  return {
    ...rest,
    studio: studio
      ? { id: studio.id, name: studio.name ?? null, address: studio.address ?? null }
      : null,
  }
}

function ownShifts(ctx: RouteContext) {
  const m = monthOf(ctx)
  const me = String(callerOf(ctx).id)
  return ctx.store
    .all(SHIFTS)
    .filter((s) => s.year === m.year && s.month === m.month && String(s.employeeId ?? '') === me)
}

function offered(ctx: RouteContext, employee: Entity): Entity[] {
  const m = monthOf(ctx)
  const studios = new Set(Array.isArray(employee.studioIds) ? employee.studioIds.map(String) : [])
  return ctx.store
    .all(SHIFTS)
    .filter(
      (s) =>
        s.year === m.year &&
        s.month === m.month &&
        !s.employeeId &&
        studios.has(String(s.studioId ?? '')),
    )
}

export function registerOwnShiftRoutes(p: Platform): void {
  p.route('GET', '/shifts/my', (ctx) => ({ body: ownShifts(ctx).map((s) => shown(ctx, s)) }))

  p.route('POST', '/shifts/my/accept', (ctx) => {
    const mine = ownShifts(ctx)
    for (const shift of mine)
      if (shift.status === 'draft')
        ctx.store.update(SHIFTS, String(shift.id), { status: 'approved' })
    return { status: 201, body: ownShifts(ctx).map((s) => shown(ctx, s)) }
  })

  p.route('GET', '/shifts/my/availability/shifts', (ctx) => ({
    body: offered(ctx, callerOf(ctx)).map((s) => shown(ctx, s)),
  }))

  p.route('GET', '/shifts/my/availability', (ctx) => {
    const me = callerOf(ctx)
    const shifts = new Map(offered(ctx, me).map((s) => [String(s.id), s]))
    return {
      body: ctx.store
        .all(AVAILABILITIES)
        .filter((a) => String(a.employeeId) === String(me.id) && shifts.has(String(a.shiftId)))
        .map((a) => ({
          id: a.id,
          available: a.available ?? null,
          shift: shown(ctx, shifts.get(String(a.shiftId))!),
        })),
    }
  })

  p.route('POST', '/shifts/my/availability', (ctx) => {
    const me = callerOf(ctx)
    const shifts = new Set(offered(ctx, me).map((s) => String(s.id)))
    if (!Array.isArray(ctx.body)) throw bad('A kérés törzse válaszok listája kell legyen.')
    // Every answer is checked before any is stored, so a bad one changes nothing.
    const answers = ctx.body.map((raw: unknown, i: number) => {
      const a = (raw ?? {}) as Record<string, unknown>
      if (!shifts.has(String(a.shiftId ?? '')))
        throw bad(`A(z) ${i}.shiftId nem a hónap egy elérhetőséget kérő műszakja.`)
      if (a.available !== true && a.available !== false && a.available !== null)
        throw bad(`A(z) ${i}.available értéke true, false vagy null lehet.`)
      return { shiftId: String(a.shiftId), available: a.available }
    })
    const all = ctx.store.all(AVAILABILITIES)
    for (let i = all.length - 1; i >= 0; i -= 1) {
      const a = all[i]!
      if (String(a.employeeId) === String(me.id) && shifts.has(String(a.shiftId))) all.splice(i, 1)
    }
    for (const a of answers) ctx.store.create(AVAILABILITIES, { ...a, employeeId: me.id })
    return { status: 201, body: {} }
  })
}

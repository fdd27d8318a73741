// The rota as the platform keeps it. Shift types belong to the studio of the
// request's studio header, job types to one studio or (without one) to every
// studio; a shift type's job type requirements are set by their own request. A
// month's shifts of every studio are replaced whole by one save: shifts the body
// leaves out are deleted, new ones get ids. Candidates of a shift are grouped by
// availability answers, the studio's own staff and everyone else; announcing a
// shift makes an employee notice.
import type { Platform, RouteContext } from './platform-types.ts'
import { errorBody, HttpError, pageOf, type Entity } from './store.ts'
import { bad, objectBody } from './request-checks.ts'

const SHIFT_TYPES = 'shift-types'
const JOB_TYPES = 'shift-job-types'
const SHIFTS = 'shifts'
const AVAILABILITIES = 'shift-availabilities'
const NEWS = 'employee-news'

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
  if (!found)
    throw new HttpError(
      404,
      errorBody(404, `A rekord nem található: ${collection} ${ctx.params.id}.`),
    )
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

interface MonthQuery {
  year: number
  month: number
}

function monthOf(ctx: RouteContext): MonthQuery {
  const whole = (key: 'year' | 'month', min: number, max: number) => {
    const text = ctx.query[key]
    if (typeof text !== 'string' || !/^\d+$/.test(text) || Number(text) < min || Number(text) > max)
      throw bad(`A(z) ${key} ${min} és ${max} közötti egész szám kell legyen.`)
    return Number(text)
  }
  return { year: whole('year', 1, 9999), month: whole('month', 1, 12) }
}

const inMonth = (m: MonthQuery) => (e: Entity) => e.year === m.year && e.month === m.month

const pick = (e: Entity | undefined, keys: string[]) =>
  e ? Object.fromEntries(keys.filter((k) => k in e).map((k) => [k, e[k]])) : null

function studioRecord(ctx: RouteContext, id: unknown): Record<string, unknown> | null {
  const studio = ctx.store.find('studios', String(id ?? ''))
  if (!studio) return null
  const company = ctx.store.find('subcompanies', String(studio.subcompanyId ?? ''))
  return {
    ...pick(studio, ['id', 'name', 'address']),
    subcompany: company ? pick(company, ['id', 'name']) : null,
  }
}

function employeeRecord(ctx: RouteContext, id: unknown): Record<string, unknown> | null {
  if (id === undefined || id === null) return null
  const employee = ctx.store.find('employees', String(id))
  if (!employee) return null
  const user = (employee.user ?? {}) as Record<string, unknown>
  return {
    id: employee.id,
    user: { ...user, fullName: [user.firstName, user.lastName].filter(Boolean).join(' ') },
    badge: employee.badge ?? null,
    subcompany: employee.subcompany ?? null,
  }
}

function shiftRecord(ctx: RouteContext, shift: Entity): Record<string, unknown> {
  const { studioId, employeeId, jobTypeId, newsId, ...rest } = shift
  return {
    ...rest,
    studio: studioRecord(ctx, studioId),
    employee: employeeRecord(ctx, employeeId),
    jobType: pick(ctx.store.find(JOB_TYPES, String(jobTypeId ?? '')), ['id', 'name', 'color']),
    news: newsId ? (ctx.store.find(NEWS, String(newsId)) ?? null) : null,
  }
}

const monthShifts = (ctx: RouteContext, m: MonthQuery) => ctx.store.all(SHIFTS).filter(inMonth(m))

const monthAnswer = (ctx: RouteContext, m: MonthQuery) => ({
  body: monthShifts(ctx, m).map((s) => shiftRecord(ctx, s)),
})

const TIME_FIELDS = [
  ['fromHours', 23],
  ['fromMinutes', 59],
  ['toHours', 23],
  ['toMinutes', 59],
] as const

/** A save body's shift, checked against the month and the records it names. */
function saveItem(ctx: RouteContext, m: MonthQuery, raw: unknown, i: number, stored: Entity[]) {
  const item = objectBody(raw)
  const at = (field: string) => `${i}.${field}`
  const ref = (field: string, collection: string, optional: boolean) => {
    const value = item[field]
    if (optional && (value === undefined || value === null)) return null
    if (
      (typeof value !== 'string' && typeof value !== 'number') ||
      !ctx.store.find(collection, String(value))
    )
      throw bad(`A(z) ${at(field)} nem a(z) ${collection} egyik rekordja.`)
    return String(value)
  }
  const days = new Date(m.year, m.month, 0).getDate()
  const day = item.day
  if (typeof day !== 'number' || !Number.isInteger(day) || day < 1 || day > days)
    throw bad(`A(z) ${at('day')} a hónap egy napja kell legyen.`)
  const times = Object.fromEntries(
    TIME_FIELDS.map(([field, max]) => {
      const v = item[field]
      if (typeof v !== 'number' || !Number.isInteger(v) || v < 0 || v > max)
        throw bad(`A(z) ${at(field)} 0 és ${max} közötti egész szám kell legyen.`)
      return [field, v]
    }),
  )
  let id: string | null = null
  if (item.id !== undefined && item.id !== null) {
    id = String(item.id)
    if (!stored.some((s) => String(s.id) === id))
      throw bad(`A(z) ${at('id')} nem a hónap egyik műszakja.`)
  }
  return {
    id,
    studioId: ref('studioId', 'studios', false),
    employeeId: ref('employeeId', 'employees', true),
    jobTypeId: ref('jobTypeId', JOB_TYPES, true),
    day,
    ...times,
  }
}

function replaceMonth(ctx: RouteContext, m: MonthQuery, body: unknown) {
  if (!Array.isArray(body)) throw bad('A kérés törzse a hónap műszakjainak listája kell legyen.')
  const stored = monthShifts(ctx, m)
  const items = body.map((raw, i) => saveItem(ctx, m, raw, i, stored))
  const kept = new Set(items.map((it) => it.id).filter((id) => id !== null))
  for (const shift of stored)
    if (!kept.has(String(shift.id))) ctx.store.remove(SHIFTS, String(shift.id))
  for (const { id, ...values } of items) {
    if (id === null) {
      ctx.store.create(SHIFTS, {
        ...values,
        year: m.year,
        month: m.month,
        status: 'draft',
        newsId: null,
      })
      continue
    }
    const before = ctx.store.get(SHIFTS, id)
    // Someone else on the shift has not accepted it yet.
    const status = before.employeeId === values.employeeId ? before.status : 'draft'
    ctx.store.update(SHIFTS, id, { ...values, status })
  }
}

function candidatesOf(ctx: RouteContext, shiftId: string) {
  const shift = shiftId === 'unsaved' ? undefined : ctx.store.find(SHIFTS, shiftId)
  if (shiftId !== 'unsaved' && !shift)
    throw new HttpError(404, errorBody(404, `A műszak nem található: ${shiftId}.`))
  const available = new Set(
    shift
      ? ctx.store
          .all(AVAILABILITIES)
          .filter((a) => String(a.shiftId) === shiftId && a.available === true)
          .map((a) => String(a.employeeId))
      : [],
  )
  const groups = {
    available: [] as unknown[],
    studioEmployees: [] as unknown[],
    others: [] as unknown[],
  }
  for (const employee of ctx.store.all('employees')) {
    const record = employeeRecord(ctx, employee.id)
    const studios = Array.isArray(employee.studioIds) ? employee.studioIds.map(String) : []
    if (available.has(String(employee.id))) groups.available.push(record)
    else if (shift && studios.includes(String(shift.studioId))) groups.studioEmployees.push(record)
    else groups.others.push(record)
  }
  return groups
}

/** Staffs a studio's open shifts of the month with employees who said they are available. */
function autofill(ctx: RouteContext, m: MonthQuery, studioId: string) {
  const shifts = monthShifts(ctx, m)
  for (const shift of shifts) {
    if (String(shift.studioId) !== studioId || shift.employeeId) continue
    const busy = new Set(
      shifts.filter((s) => s.day === shift.day && s.employeeId).map((s) => String(s.employeeId)),
    )
    const willing = ctx.store
      .all(AVAILABILITIES)
      .find(
        (a) =>
          String(a.shiftId) === String(shift.id) &&
          a.available === true &&
          !busy.has(String(a.employeeId)),
      )
    if (willing)
      ctx.store.update(SHIFTS, String(shift.id), {
        employeeId: String(willing.employeeId),
        status: 'draft',
      })
  }
}

function registerShiftRoutes(p: Platform): void {
  p.route('GET', '/shifts', (ctx) => monthAnswer(ctx, monthOf(ctx)))
  p.route('POST', '/shifts', (ctx) => {
    const m = monthOf(ctx)
    replaceMonth(ctx, m, ctx.body)
    return monthAnswer(ctx, m)
  })
  p.route('POST', '/shifts/autofill', (ctx) => {
    const m = monthOf(ctx)
    const studioId = objectBody(ctx.body).studioId
    if (typeof studioId !== 'string' || !ctx.store.find('studios', studioId))
      throw bad('A studioId nem egy stúdió azonosítója.')
    autofill(ctx, m, studioId)
    return monthAnswer(ctx, m)
  })
  p.route('GET', '/shifts/:id/availabilities', (ctx) => ({
    body: candidatesOf(ctx, ctx.params.id!),
  }))
  p.route('POST', '/shifts/:id/announce', (ctx) => {
    const shift = ctx.store.get(SHIFTS, ctx.params.id!)
    const studio = ctx.store.find('studios', String(shift.studioId))
    const two = (v: unknown) => String(v).padStart(2, '0')
    const when = `${shift.year}. ${two(shift.month)}. ${two(shift.day)}. ${two(shift.fromHours)}:${two(shift.fromMinutes)} - ${two(shift.toHours)}:${two(shift.toMinutes)}`
    const news = ctx.store.create(NEWS, {
      name: `Meghirdetett műszak: ${String(studio?.name ?? '')}`,
      description: `<p>${when}</p>`,
      shiftId: shift.id,
      createdAt: new Date(ctx.platform.now() * 1000).toISOString(),
    })
    shift.newsId = news.id
    return { status: 201, body: news }
  })
}

export function registerWorktimeRoutes(p: Platform): void {
  p.route('POST', '/shifts/types/:id/requirements', (ctx) => {
    const target = one(ctx, SHIFT_TYPES)
    const list = objectBody(ctx.body).requirements
    if (!Array.isArray(list)) throw bad('A requirements mezőt listában kell megadni.')
    const requirements = list.map((raw, i) => {
      const r = objectBody(raw)
      const jobTypeId = typeof r.jobTypeId === 'string' ? r.jobTypeId : ''
      if (!ctx.store.find(JOB_TYPES, jobTypeId))
        throw bad(`A requirements.${i}.jobTypeId nem egy munkakör azonosítója.`)
      const amount = r.amount
      if (
        amount !== null &&
        (typeof amount !== 'number' || !Number.isInteger(amount) || amount < 0)
      )
        throw bad(`A requirements.${i}.amount legalább 0 egész szám kell legyen.`)
      return { jobTypeId, amount }
    })
    target.jobTypeRequirements = requirements
    target.updatedAt = new Date(ctx.platform.now() * 1000).toISOString()
    return { status: 201, body: target }
  })
  studioCrud(p, '/shifts/types', SHIFT_TYPES)
  studioCrud(p, '/shifts/job-types', JOB_TYPES)
  registerShiftRoutes(p)
}

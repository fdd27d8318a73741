// Staff records as the back office writes and reads them: written with the ids of
// their user account, job type, studios and company, answered with those records
// themselves; the role is set by its own request, and the badge from stored media.
import type { Platform, RouteContext } from './platform-types.ts'
import type { Entity, Store } from './store.ts'
import { bad, objectBody } from './request-checks.ts'
import { mediaRoute } from './product-routes.ts'
import { isSet } from './record-values.ts'

const EMPLOYEES = 'employees'
const TYPES = new Set(['employee', 'manager', 'studio_manager', 'service', 'sales'])
const CONTRACTS = new Set(['monthly', 'daily'])
const NUMBERS = ['weeklyWorkingHours', 'hourlyRate', 'weekendHourlyRate']
const FLAGS = ['newbie', 'canCashoutSalary', 'randomPresenceCheckEnabled']

type Values = Record<string, unknown>

const named = (e: Entity) => ({ id: e.id, name: e.name ?? null })

function ref(store: Store, collection: string, id: unknown, field: string): Entity | null {
  if (!isSet(id)) return null
  const found = store.find(collection, String(id))
  if (!found) throw bad(`A(z) ${field} nem létező rekordra mutat.`)
  return found
}

/** The stored fields of a write; each id also brings the record it names. */
function employeeValues(store: Store, body: unknown, creating: boolean): Values {
  const given = objectBody(body)
  const out: Values = {}
  if (creating) {
    const user = ref(store, 'users', given.userId, 'userId')
    if (!user) throw bad('A userId nem létező felhasználóra mutat.')
    out.userId = user.id
    out.user = {
      id: user.id,
      firstName: user.firstName ?? null,
      lastName: user.lastName ?? null,
      email: user.email ?? null,
    }
    // The list's search reads the person's names.
    out.firstName = user.firstName ?? null
    out.lastName = user.lastName ?? null
  }
  if ('jobTypeId' in given) {
    const jobType = ref(store, 'shift-job-types', given.jobTypeId, 'jobTypeId')
    out.jobTypeId = jobType?.id ?? null
    out.jobType = jobType ? { ...named(jobType), color: jobType.color ?? null } : null
  }
  if ('studioId' in given) {
    const studio = ref(store, 'studios', given.studioId, 'studioId')
    out.studioId = studio?.id ?? null
    out.studio = studio ? named(studio) : null
  }
  if ('studioIds' in given) {
    const ids = given.studioIds ?? []
    if (!Array.isArray(ids)) throw bad('A studioIds mezőt listában kell megadni.')
    const studios = ids.map((id) => ref(store, 'studios', id, 'studioIds')!)
    out.studioIds = studios.map((s) => s.id)
    out.studios = studios.map(named)
  }
  if ('subcompanyId' in given) {
    const company = ref(store, 'subcompanies', given.subcompanyId, 'subcompanyId')
    out.subcompanyId = company?.id ?? null
    out.subcompany = company ? named(company) : null
  }
  if (creating || 'contractType' in given) {
    if (!CONTRACTS.has(String(given.contractType)))
      throw bad('A contractType értéke monthly vagy daily lehet.')
    out.contractType = given.contractType
  }
  for (const field of NUMBERS) {
    if (!creating && !(field in given)) continue
    const n = given[field]
    if (typeof n !== 'number' || !Number.isFinite(n) || n < 0)
      throw bad(`A(z) ${field} legalább 0 kell legyen.`)
    out[field] = n
  }
  for (const field of FLAGS) {
    if (!creating && !(field in given)) continue
    if (isSet(given[field]) && typeof given[field] !== 'boolean')
      throw bad(`A(z) ${field} értéke true vagy false lehet.`)
    out[field] = given[field] === true
  }
  if (creating) out.type = 'employee'
  return out
}

function setType(ctx: RouteContext) {
  const employee = ctx.store.get(EMPLOYEES, ctx.params.id!)
  const type = objectBody(ctx.body).type
  if (typeof type !== 'string' || !TYPES.has(type))
    throw bad(`A type értéke ezek egyike lehet: ${[...TYPES].join(', ')}.`)
  Object.assign(employee, { type, updatedAt: new Date(ctx.platform.now() * 1000).toISOString() })
  return { status: 201, body: employee }
}

export function registerEmployeeRoutes(p: Platform): void {
  p.route('POST', `/${EMPLOYEES}`, (ctx) => ({
    status: 201,
    body: ctx.store.create(EMPLOYEES, employeeValues(ctx.store, ctx.body, true)),
  }))
  p.route('POST', `/${EMPLOYEES}/:id`, (ctx) => {
    ctx.store.get(EMPLOYEES, ctx.params.id!)
    return {
      body: ctx.store.update(EMPLOYEES, ctx.params.id!, employeeValues(ctx.store, ctx.body, false)),
    }
  })
  p.route('POST', `/${EMPLOYEES}/:id/set-employee-type`, setType)
  mediaRoute(p, `/${EMPLOYEES}`, EMPLOYEES, 'media', 'badge')
}

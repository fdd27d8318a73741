// In-memory collections with the back end's paging and error shapes.
import { randomUUID } from 'node:crypto'

export type Entity = Record<string, unknown> & { id: string | number }

export interface PageMeta {
  totalItems: number
  itemCount: number
  itemsPerPage: number
  totalPages: number
  currentPage: number
}

export interface PagedList<T> {
  items: T[]
  meta: PageMeta
}

export interface ApiErrorBody {
  message: string | string[]
  error?: string
  detail?: string
  code?: string
  statusCode?: number
}

export class HttpError extends Error {
  readonly status: number
  readonly body: ApiErrorBody
  constructor(status: number, body: ApiErrorBody) {
    super(Array.isArray(body.message) ? body.message.join(', ') : body.message)
    this.status = status
    this.body = { statusCode: status, ...body }
  }
}

const REASONS: Record<number, string> = {
  400: 'Bad Request',
  401: 'Unauthorized',
  403: 'Forbidden',
  404: 'Not Found',
  409: 'Conflict',
  422: 'Unprocessable Entity',
  500: 'Internal Server Error',
  503: 'Service Unavailable',
}

export function errorBody(status: number, message: string | string[], code?: string): ApiErrorBody {
  const body: ApiErrorBody = { message, error: REASONS[status] ?? 'Error', statusCode: status }
  if (code) body.code = code
  return body
}

export const DEFAULT_LIMIT = 20
export const MAX_LIMIT = 10000

export interface ListQuery {
  page?: string
  limit?: string
  query?: string
  [filter: string]: string | string[] | undefined
}

function positiveInt(text: string | undefined, fallback: number, field: string): number {
  if (text === undefined || text === '') return fallback
  if (!/^\d+$/.test(text) || Number(text) < 1) {
    throw new HttpError(400, errorBody(400, [`A(z) ${field} pozitív egész szám kell legyen.`]))
  }
  return Number(text)
}

function matchesSearch(entity: Entity, needle: string): boolean {
  const n = needle.toLocaleLowerCase('hu')
  return Object.values(entity).some(
    (v) =>
      (typeof v === 'string' || typeof v === 'number') &&
      String(v).toLocaleLowerCase('hu').includes(n),
  )
}

function matchesFilter(entity: Entity, field: string, wanted: string | string[]): boolean {
  const value = entity[field]
  const list = Array.isArray(wanted) ? wanted : [wanted]
  if (Array.isArray(value)) return value.some((v) => list.includes(String(v)))
  return list.includes(String(value))
}

/**
 * What a list route does with a query parameter of its own: the rows that are
 * left for the value. Routes declare such parameters by name (a list key
 * without its "[]") when they mean more than "this field has this value".
 */
export type ListParam<T extends Entity = Entity> = (rows: T[], value: string | string[]) => T[]
export type ListParams<T extends Entity = Entity> = Record<string, ListParam<T>>

function compareValues(a: unknown, b: unknown): number {
  // Rows without the field go last, as the back end's NULLS LAST ordering puts them.
  if (a === undefined || a === null) return b === undefined || b === null ? 0 : 1
  if (b === undefined || b === null) return -1
  if (typeof a === 'number' && typeof b === 'number') return a - b
  return String(a).localeCompare(String(b), 'hu')
}

/** `order` names the field the list is sorted by, ascending; equal values keep their order. */
function ordered<T extends Entity>(rows: T[], wanted: string | string[]): T[] {
  const field = Array.isArray(wanted) ? wanted[0] : wanted
  if (!field || !rows.some((e) => Object.hasOwn(e, field))) return rows
  return [...rows].sort((a, b) => compareValues(a[field], b[field]))
}

const LIST_KEYS: ListParams = { order: ordered }

/**
 * Pages a list as the back end does: page from 1, `limit` per page, `query`
 * searches every text field, `order` sorts by a field. Any other key filters
 * only when it names a field of the records (`key[]` matches any of its
 * values) or is one of the route's own `params`; the back end ignores
 * parameters it does not know, so they must not empty the list.
 */
export function pageOf<T extends Entity>(
  all: T[],
  q: ListQuery,
  params: ListParams<T> = {},
): PagedList<T> {
  const page = positiveInt(q.page, 1, 'page')
  const limit = Math.min(positiveInt(q.limit, DEFAULT_LIMIT, 'limit'), MAX_LIMIT)
  let rows = all
  const search = typeof q.query === 'string' ? q.query.trim() : ''
  if (search !== '') rows = rows.filter((e) => matchesSearch(e, search))
  const own: ListParams<T> = { ...(LIST_KEYS as ListParams<T>), ...params }
  for (const [key, wanted] of Object.entries(q)) {
    if (key === 'page' || key === 'limit' || key === 'query' || wanted === undefined) continue
    const name = key.endsWith('[]') ? key.slice(0, -2) : key
    const handler = Object.hasOwn(own, name) ? own[name] : undefined
    if (handler) rows = handler(rows, wanted)
    else if (all.some((e) => Object.hasOwn(e, name)))
      rows = rows.filter((e) => matchesFilter(e, name, wanted))
  }
  const totalItems = rows.length
  const items = rows.slice((page - 1) * limit, page * limit)
  return {
    items,
    meta: {
      totalItems,
      itemCount: items.length,
      itemsPerPage: limit,
      totalPages: Math.ceil(totalItems / limit),
      currentPage: page,
    },
  }
}

export type Seed = Record<string, unknown>

/** Every collection of the seed, plus any the screens create on first write. */
export class Store {
  private collections = new Map<string, Entity[]>()
  private singletons = new Map<string, unknown>()

  /**
   * `clock` answers milliseconds since the epoch: the platform's own clock, which
   * tests move on, so a record's stamps and the money records beside it tell one time.
   */
  constructor(
    seed: Seed = {},
    private readonly clock: () => number = Date.now,
  ) {
    this.load(seed)
  }

  load(seed: Seed): void {
    this.collections.clear()
    this.singletons.clear()
    const copy = structuredClone(seed) as Seed
    for (const [name, value] of Object.entries(copy)) {
      if (Array.isArray(value)) this.collections.set(name, value as Entity[])
      else this.singletons.set(name, value)
    }
  }

  singleton<T>(name: string): T | undefined {
    return this.singletons.get(name) as T | undefined
  }

  setSingleton(name: string, value: unknown): void {
    this.singletons.set(name, value)
  }

  all(collection: string): Entity[] {
    let rows = this.collections.get(collection)
    if (!rows) {
      rows = []
      this.collections.set(collection, rows)
    }
    return rows
  }

  list(collection: string, q: ListQuery, params: ListParams = {}): PagedList<Entity> {
    return pageOf(this.all(collection), q, params)
  }

  find(collection: string, id: string): Entity | undefined {
    return this.all(collection).find((e) => String(e.id) === id)
  }

  get(collection: string, id: string): Entity {
    const found = this.find(collection, id)
    if (!found)
      throw new HttpError(404, errorBody(404, `A rekord nem található: ${collection} ${id}.`))
    return found
  }

  create(collection: string, body: unknown): Entity {
    if (typeof body !== 'object' || body === null || Array.isArray(body)) {
      throw new HttpError(400, errorBody(400, ['A kérés törzse JSON objektum kell legyen.']))
    }
    const given = (body as Record<string, unknown>).id
    const id = typeof given === 'string' || typeof given === 'number' ? given : randomUUID()
    if (this.find(collection, String(id))) {
      throw new HttpError(409, errorBody(409, `A rekord már létezik: ${collection} ${id}.`))
    }
    const now = new Date(this.clock()).toISOString()
    const entity: Entity = { createdAt: now, updatedAt: now, ...(body as object), id }
    this.all(collection).push(entity)
    return entity
  }

  update(collection: string, id: string, body: unknown): Entity {
    if (typeof body !== 'object' || body === null || Array.isArray(body)) {
      throw new HttpError(400, errorBody(400, ['A kérés törzse JSON objektum kell legyen.']))
    }
    const entity = this.get(collection, id)
    Object.assign(entity, body, { id: entity.id, updatedAt: new Date(this.clock()).toISOString() })
    return entity
  }

  remove(collection: string, id: string): Entity {
    const rows = this.all(collection)
    const index = rows.findIndex((e) => String(e.id) === id)
    if (index < 0)
      throw new HttpError(404, errorBody(404, `A rekord nem található: ${collection} ${id}.`))
    return rows.splice(index, 1)[0]!
  }
}

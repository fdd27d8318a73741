// Base of the back-end services. A screen names a service by its key and the
// screen kit calls its operations by name: lists (params, context), reads
// (id, context), saves (id, values) or (values), actions (id, values).
import { apiClient } from './backend-client'
import type { Query, RequestOptions } from './http-client'
import type { Id, PagedList } from './models'

export type Entity = Record<string, unknown> & { id?: Id | null }
export type Values = Record<string, unknown>
/** The record a screen passes along: a parent row with its `id`, or filter values. */
export type Context = Record<string, unknown> | null | undefined

export interface ListParams {
  /** From 1. */
  page?: number
  limit?: number
  query?: string
  [filter: string]: unknown
}

/** Lists come as a `PagedList`, some as a bare array. */
export type ListAnswer<T = Entity> = PagedList<T> | T[]

/** The id that stands for a record not yet saved. */
export const NEW_RECORD_ID = 'create'

export const REFRESH_DATA_TABLE_EVENT = 'refreshDataTable'

/** Makes every open paged table reload its current page. */
export function refreshTables(): void {
  if (typeof document !== 'undefined') document.dispatchEvent(new Event(REFRESH_DATA_TABLE_EVENT))
}

/** "cashier_session" gives "cashierSession": the prefix of the service's message keys. */
export function formatEntityName(name: string): string {
  return name.replace(/_([a-z])/g, (_m, letter: string) => letter.toUpperCase())
}

/** One path segment from an id; refuses a missing id instead of asking for ".../undefined/...". */
export function seg(value: unknown): string {
  if (value === undefined || value === null || value === '') {
    throw new Error('A record id is required for this request.')
  }
  return encodeURIComponent(String(value))
}

/** The last segment of a save path: empty for a record not yet saved. */
export function saveSeg(value: unknown): string {
  if (value === undefined || value === null || value === '' || value === NEW_RECORD_ID) return ''
  return encodeURIComponent(String(value))
}

export function toQuery(params: ListParams | Values | undefined | null): Query | undefined {
  if (!params) return undefined
  return params as Query
}

/** The values of a save that serves both forms: (id, values) or (values). */
export function saveValues(first: unknown, second: unknown): Values {
  const values = typeof first === 'string' ? second : first
  return (values && typeof values === 'object' ? values : {}) as Values
}

export async function getBody<T>(url: string, options?: RequestOptions): Promise<T> {
  return (await apiClient.get<T>(url, options)).body
}

export async function postBody<T>(
  url: string,
  body?: unknown,
  options?: RequestOptions,
): Promise<T> {
  return (await apiClient.post<T>(url, body, options)).body
}

export async function deleteBody<T>(url: string, options?: RequestOptions): Promise<T> {
  return (await apiClient.delete<T>(url, options)).body
}

/** Runs a change, then makes the open tables reload; nothing reloads after a failure. */
export async function thenRefresh<T>(change: Promise<T>): Promise<T> {
  const result = await change
  refreshTables()
  return result
}

export interface ServicePaths {
  /** List path; also the create path unless `create` says otherwise. */
  base?: string
  list?: string
  /** false: the service has no create path. */
  create?: boolean
  /** false: the service has no one-record update path. */
  update?: boolean
  /** false: the service has no one-record read path. */
  one?: boolean
}

export class ApiService<T extends Entity = Entity> {
  protected readonly entityName: string
  protected readonly paths: Required<Pick<ServicePaths, 'create' | 'update' | 'one'>> & {
    base: string
    list: string
  }

  constructor(entityName: string, paths: ServicePaths = {}) {
    this.entityName = entityName
    const base = paths.base ?? ''
    this.paths = {
      base,
      list: paths.list ?? base,
      create: paths.create ?? base !== '',
      update: paths.update ?? base !== '',
      one: paths.one ?? base !== '',
    }
  }

  getName(): string {
    return this.entityName
  }

  getFormattedName(): string {
    return formatEntityName(this.entityName)
  }

  getAllUri(): string {
    return this.paths.list
  }

  getCreateUri(): string {
    return this.paths.create ? this.paths.base : ''
  }

  getOneUri(id: Id): string {
    return this.paths.one ? `${this.oneBase()}/${seg(id)}` : ''
  }

  getUpdateUri(id: Id): string {
    return this.paths.update ? `${this.oneBase()}/${seg(id)}` : ''
  }

  private oneBase(): string {
    return this.paths.base.replace(/\/+$/, '')
  }

  async getOne(id: Id, _context?: Context): Promise<T> {
    return getBody<T>(this.getOneUri(id))
  }

  async getAll(params?: ListParams, _context?: Context): Promise<ListAnswer<T>> {
    return getBody<ListAnswer<T>>(this.getAllUri(), { query: toQuery(params) })
  }

  async create(values: Values): Promise<T> {
    return thenRefresh(postBody<T>(this.getCreateUri(), values))
  }

  async update(id: Id, values: Values): Promise<T> {
    return thenRefresh(postBody<T>(this.getUpdateUri(id), values))
  }

  /** Updates the record when it exists, else creates it; a failed read means "create". */
  async createOrUpdate(id: Id | null | undefined, values: Values): Promise<T> {
    if (id !== undefined && id !== null && id !== '') {
      let existing: T | undefined
      try {
        existing = await this.getOne(id)
      } catch {
        existing = undefined
      }
      const existingId = existing?.id
      if (existingId !== undefined && existingId !== null && existingId !== '') {
        return this.update(id, values)
      }
    }
    return this.create(values)
  }

  refreshTables(): void {
    refreshTables()
  }
}

// The back-end services, one per resource, with the operations screens call
// beyond the base. Every request goes through apiClient; failures reach the
// caller unchanged, and tables reload only after a change succeeded.
import {
  ApiService,
  NEW_RECORD_ID,
  deleteBody,
  getBody,
  postBody,
  saveSeg,
  saveValues,
  seg,
  thenRefresh,
  toQuery,
  type Context,
  type Entity,
  type ListAnswer,
  type ListParams,
  type Values,
} from './api-service'
import type { Id, PagedList, PageMeta } from './models'

const DEFAULT_PAGE_SIZE = 20
const DEFAULT_TIMEZONE = 'Europe/Budapest'

function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && value !== ''
}

function orNull(value: unknown): unknown {
  return isSet(value) ? value : null
}

function text(value: unknown): string {
  return value === undefined || value === null ? '' : String(value)
}

function rowId(context: Context): unknown {
  return context?.id
}

function pick(source: Context, keys: string[]): Values {
  const out: Values = {}
  for (const key of keys) if (source && source[key] !== undefined) out[key] = source[key]
  return out
}

/** A decimal number typed with either separator ("1,5" or "1.5"); null when it is none. */
export function parseDecimal(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null
  if (typeof value !== 'string' || value.trim() === '') return null
  const n = Number(value.trim().replace(',', '.'))
  return Number.isFinite(n) ? n : null
}

function toDate(value: unknown): unknown {
  if (!isSet(value)) return value
  const d = value instanceof Date ? value : new Date(value as string | number)
  return Number.isNaN(d.getTime()) ? value : d
}

function isoUtc(value: unknown): string | null {
  if (!isSet(value)) return null
  const d = value instanceof Date ? value : new Date(value as string | number)
  return Number.isNaN(d.getTime()) ? null : d.toISOString()
}

/** A calendar day ("YYYY-MM-DD") as the timestamp of its start in UTC; anything else as given. */
function utcDay(value: unknown): unknown {
  if (typeof value !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(value)) return value
  return `${value}T00:00:00.000Z`
}

/** A comma-separated text as its parts, each as typed; an empty field is the empty text. */
function splitList(value: unknown): unknown {
  if (Array.isArray(value)) return value
  if (typeof value !== 'string' || value === '') return ''
  return value.split(',')
}

function pageParams(params: ListParams | undefined): ListParams {
  return pick(params as Context, ['page', 'limit']) as ListParams
}

/** A bare array as a one-page `PagedList`. */
export function arrayAsPage<T>(answer: T[] | PagedList<T>, limit?: number): PagedList<T> {
  if (!Array.isArray(answer)) return answer
  const n = answer.length
  return {
    items: answer,
    meta: {
      totalItems: n,
      itemCount: n,
      itemsPerPage: n || limit || DEFAULT_PAGE_SIZE,
      totalPages: 1,
      currentPage: 1,
    },
  }
}

/** Pages an answered array on this side. */
export function pageLocally<T>(all: T[], params: ListParams | undefined): PagedList<T> {
  const page = Number(params?.page) > 0 ? Number(params!.page) : 1
  const limit = Number(params?.limit) > 0 ? Number(params!.limit) : all.length || DEFAULT_PAGE_SIZE
  const items = all.slice((page - 1) * limit, page * limit)
  const meta: PageMeta = {
    itemCount: items.length,
    totalItems: all.length,
    itemsPerPage: limit,
    totalPages: Math.ceil(all.length / limit) || 1,
    currentPage: page,
  }
  return { items, meta }
}

function itemsOf<T>(answer: ListAnswer<T> | null | undefined): T[] {
  if (Array.isArray(answer)) return answer
  return answer?.items ?? []
}

// ---------------------------------------------------------------------------

export class CompanyApiService extends ApiService {
  constructor() {
    super('companies')
  }
  /** The main back end's address as the local data service reports it. */
  private async mainframeHeaders(): Promise<Record<string, string>> {
    const health = await getBody<{ mainframeUrl?: unknown } | null>('/hc')
    const url = health?.mainframeUrl
    return typeof url === 'string' && url !== '' ? { 'X-Mainframe-Url': url } : {}
  }
  async getCurrent(): Promise<Entity> {
    const headers = await this.mainframeHeaders()
    return getBody('/company/current', { headers })
  }
  async updateSmtp(_id: Id | null, values: Values): Promise<Entity> {
    const headers = await this.mainframeHeaders()
    return postBody('/company/current/smtp', values, { headers })
  }
  async getMobileAppSubcompany(): Promise<Entity> {
    return getBody('/company/current/mobile-app')
  }
  async updateMobileAppSubcompany(_id: Id | null, values: Values): Promise<Entity> {
    return postBody('/company/current/mobile-app', { subcompanyId: orNull(values.subcompanyId) })
  }
}

const SUBCOMPANY_STORED_FIELDS = [
  'name',
  'address',
  'taxId',
  'registrationNumber',
  'representativeName',
  'representativePhone',
  'representativeEmail',
  'contactName',
  'contactEmail',
  'contactPhone',
]
const VIVA_FIELDS = [
  'vivaClientId',
  'vivaClientSecret',
  'vivaSourceCode',
  'vivaAuthUrl',
  'vivaOrderUrl',
  'vivaCheckoutBaseUrl',
]

export class SubcompanyApiService extends ApiService {
  constructor() {
    super('subcompanies', { base: '/subcompanies' })
  }
  async setBillingoApiKey(id: Id, values: Values): Promise<Entity> {
    return postBody(`/subcompanies/${seg(id)}/billingo`, values)
  }
  /** Card-payment settings travel with the stored company data, which the back end requires whole. */
  async updateVivaSettings(id: Id, values: Values): Promise<Entity> {
    const stored = await this.getOne(id)
    const body: Values = {}
    for (const key of SUBCOMPANY_STORED_FIELDS) body[key] = stored[key]
    for (const key of VIVA_FIELDS) body[key] = orNull(values[key])
    return postBody(`/subcompanies/${seg(id)}`, body)
  }
}

type StorefrontSub =
  | 'features'
  | 'highlighted-categories'
  | 'highlighted-campaigns'
  | 'categories'
  | 'banners'
  | 'trending-products'
  | 'new-products'
  | 'discount-products'

const STOREFRONT_UNQUERIED: ReadonlySet<StorefrontSub> = new Set([
  'highlighted-categories',
  'new-products',
])

export class StorefrontApiService extends ApiService {
  constructor() {
    super('storefronts', { base: '/storefronts' })
  }
  private list(sub: StorefrontSub) {
    return async (params?: ListParams, context?: Context): Promise<ListAnswer> => {
      const path = `/storefronts/${seg(rowId(context))}/${sub}`
      if (STOREFRONT_UNQUERIED.has(sub)) return getBody(path)
      return getBody(path, { query: toQuery({ ...(params ?? {}), limit: 10 }) })
    }
  }
  private one(sub: StorefrontSub) {
    return async (id: Id, context?: Context): Promise<Entity> =>
      getBody(`/storefronts/${seg(context?.storefrontId)}/${sub}/${seg(context?.id ?? id)}`)
  }
  private save(sub: StorefrontSub) {
    return async (first: Id | Values, second?: Values): Promise<Entity> => {
      const values = saveValues(first, second)
      const id = isSet(values.id) ? values.id : typeof first === 'string' ? first : NEW_RECORD_ID
      const path = `/storefronts/${seg(values.storefrontId)}/${sub}/${saveSeg(id)}`
      return thenRefresh(postBody<Entity>(path, values))
    }
  }
  readonly getFeatures = this.list('features')
  readonly getFeature = this.one('features')
  readonly saveFeature = this.save('features')
  readonly getHighlightedCategories = this.list('highlighted-categories')
  readonly getHighlightedCategory = this.one('highlighted-categories')
  readonly saveHighlightedCategory = this.save('highlighted-categories')
  readonly getHighlightedCampaigns = this.list('highlighted-campaigns')
  readonly getHighlightedCampaign = this.one('highlighted-campaigns')
  readonly saveHighlightedCampaign = this.save('highlighted-campaigns')
  readonly getCategories = this.list('categories')
  readonly getCategory = this.one('categories')
  readonly saveCategory = this.save('categories')
  readonly getBanners = this.list('banners')
  readonly getBanner = this.one('banners')
  readonly saveBanner = this.save('banners')
  readonly getTrendingProducts = this.list('trending-products')
  readonly getTrendingProduct = this.one('trending-products')
  readonly saveTrendingProduct = this.save('trending-products')
  readonly getNewProducts = this.list('new-products')
  readonly getNewProduct = this.one('new-products')
  readonly saveNewProduct = this.save('new-products')
  readonly getDiscountProducts = this.list('discount-products')
  readonly getDiscountProduct = this.one('discount-products')
  readonly saveDiscountProduct = this.save('discount-products')
  /** A reseller's product categories in one storefront, with the plan and switch of each. */
  async getPricingTree<T = unknown>(userId: Id, storefrontId: Id): Promise<T> {
    return getBody<T>(`/storefront/product-categories/tree/${seg(userId)}`, {
      headers: { 'X-Storefront-Id': String(storefrontId) },
    })
  }
  /** Sets a reseller's pricing plans per category. */
  async saveUserPricingPlans(userId: Id, plans: readonly object[]): Promise<unknown> {
    return postBody(`/product-category-user-pricing-plans/${seg(userId)}`, { plans })
  }
  /** The media record of a reseller's price list in one storefront, made on request. */
  async getPriceList(userId: Id, storefrontId: Id, includeEurPrices: boolean): Promise<Entity> {
    return getBody(`/product-category-user-pricing-plans/${seg(userId)}/price-list`, {
      headers: { 'X-Storefront-Id': String(storefrontId) },
      query: { includeEurPrices: includeEurPrices ? 'true' : 'false' },
    })
  }
}

export class ProfileApiService extends ApiService {
  constructor() {
    super('profile')
  }
  async getCurrent(): Promise<Entity> {
    return getBody('/profile')
  }
  async updateCurrent(_id: Id | null, values: Values): Promise<Entity> {
    return postBody('/profile', values)
  }
}

/** The music settings of the main header's form, kept with the user's profile. */
export class MusicControlApiService extends ApiService {
  constructor() {
    super('musicControl', { base: '/' })
  }
  async getCurrent(): Promise<Entity> {
    return getBody('/profile')
  }
  async updateCurrent(_id: Id | null, values: Values): Promise<Entity> {
    return postBody('/profile', values)
  }
}

export class CurrencyRateApiService extends ApiService {
  constructor() {
    super('currencyRates', { base: '/currencies/rates' })
  }
}

/** The fields a studio form relies on, filled where the back end leaves them out. */
export function normaliseStudio(studio: Entity): Entity {
  if (!studio || typeof studio !== 'object') return studio
  return {
    ...studio,
    latitude: text(studio.latitude),
    longitude: text(studio.longitude),
    timezone: isSet(studio.timezone) ? studio.timezone : DEFAULT_TIMEZONE,
    minimumMinutes: studio.minimumMinutes ?? 0,
    passMinimumMinutes: studio.passMinimumMinutes ?? 8,
  }
}

export class StudioApiService extends ApiService {
  constructor() {
    super('studios', { base: '/studios' })
  }
  async getCurrent(): Promise<Entity> {
    return normaliseStudio(await getBody<Entity>('/studio/current'))
  }
  async updateDetails(_id: Id | null, values: Values): Promise<Entity> {
    const body = {
      ...values,
      timezone: isSet(values.timezone) ? values.timezone : DEFAULT_TIMEZONE,
    }
    return normaliseStudio(await postBody<Entity>('/studio/current', body))
  }
  async getTelegramSettings(): Promise<{ botToken: string; chatId: string }> {
    const s = (await getBody<Values | null>('/studio/current/telegram-settings')) ?? {}
    return { botToken: text(s.botToken), chatId: text(s.chatId) }
  }
  async updateTelegramSettings(_id: Id | null, values: Values): Promise<Entity> {
    return postBody('/studio/current/telegram-settings', {
      botToken: values.botToken,
      chatId: values.chatId,
    })
  }
  async getLockerSettings(): Promise<{ lockerCode: string; lockerDescription: string }> {
    const s = (await getBody<Values | null>('/studio/current/locker-settings')) ?? {}
    return { lockerCode: text(s.lockerCode), lockerDescription: text(s.lockerDescription) }
  }
  async updateLockerSettings(_id: Id | null, values: Values): Promise<Entity> {
    return postBody('/studio/current/locker-settings', {
      lockerCode: orNull(values.lockerCode),
      lockerDescription: orNull(values.lockerDescription),
    })
  }
  async getKioskSettings(): Promise<{ kioskTwentyFourSeven: boolean }> {
    const s = (await getBody<Values | null>('/studio/current/kiosk-settings')) ?? {}
    return { kioskTwentyFourSeven: s.kioskTwentyFourSeven === true }
  }
  async updateKioskSettings(_id: Id | null, values: Values): Promise<Entity> {
    return postBody('/studio/current/kiosk-settings', {
      kioskTwentyFourSeven: values.kioskTwentyFourSeven === true,
    })
  }
  async updateLoyalty(_id: Id | null, values: Values): Promise<Entity> {
    return postBody('/loyalty/configure/points', {
      pointEarnRate: parseDecimal(values.pointEarnRate),
      resellerPointEarnRate: parseDecimal(values.resellerPointEarnRate),
    })
  }
}

export class UserApiService extends ApiService {
  constructor() {
    super('users', { base: '/users' })
  }
  async getAllResellers(params?: ListParams): Promise<ListAnswer> {
    return getBody('/resellers', { query: toQuery(params) })
  }
  async getAllResellerRequests(params?: ListParams): Promise<ListAnswer> {
    return getBody('/reseller-requests', { query: toQuery(params) })
  }
  async getResellerRequest(id: Id): Promise<Entity> {
    return getBody(`/reseller-requests/${seg(id)}`)
  }
  async getUserPointHistory(params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/loyalty/${seg(rowId(context))}/points/history`, { query: toQuery(params) })
  }
  async createResellerRequest(first: Id | Values, second?: Values): Promise<Entity> {
    const values = saveValues(first, second)
    return thenRefresh(postBody<Entity>('/reseller-requests', { ...values, autoaccept: true }))
  }
  async setAddress(id: Id, values: Values): Promise<Entity> {
    return postBody(`/users/${seg(id)}/address`, values)
  }
  /** Existing customers with the same name, phone number or e-mail address. */
  async checkDuplicates(values: Values): Promise<Entity> {
    return postBody('/users/check-duplicates', values)
  }
  /** Sends the customer an e-mail about the customer card. */
  async remind(id: Id): Promise<unknown> {
    return postBody(`/users/${seg(id)}/remind`)
  }
  async correctPoints(id: Id, points: number | null): Promise<unknown> {
    return thenRefresh(postBody(`/loyalty/${seg(id)}/points/correction`, { points }))
  }
  async setAvatar(id: Id, avatar: Values): Promise<unknown> {
    return thenRefresh(postBody(`/users/${seg(id)}/avatar`, { avatar }))
  }
  async setAdminSettings(id: Id, values: Values): Promise<Entity> {
    return postBody(`/users/${seg(id)}/admin-settings`, values)
  }
  /** The confirmation dialogs that call these reload the tables themselves. */
  async revokeReseller(id: Id): Promise<unknown> {
    return postBody(`/reseller-requests/${seg(id)}/revoke`)
  }
  async sendPasswordReset(id: Id): Promise<unknown> {
    return postBody(`/users/${seg(id)}/password-reset`)
  }
}

export class EmployeeApiService extends ApiService {
  constructor() {
    super('employees', { base: '/employees' })
  }
  async setEmployeeType(id: Id, values: Values): Promise<Entity> {
    return thenRefresh(postBody<Entity>(`/employees/${seg(id)}/set-employee-type`, values))
  }
}

export class EmployeeGoalApiService extends ApiService {
  constructor() {
    super('employee_goals', { base: '/employee-goals' })
  }
  override async getOne(id: Id): Promise<Entity> {
    const goal = await super.getOne(id)
    return { ...goal, start: toDate(goal.start), end: toDate(goal.end) }
  }
  /** The chosen days go as that calendar day at 00:00 UTC, whatever the station's zone. */
  override async create(values: Values): Promise<Entity> {
    return super.create({ ...values, start: utcDay(values.start), end: utcDay(values.end) })
  }
}

export class LaborInspectionApiService extends ApiService {
  constructor() {
    super('laborInspections', { base: '/labor-inspections' })
  }
}

export class MachineApiService extends ApiService {
  constructor() {
    super('devices', { base: '/devices', create: false })
  }
  async getTransactions(params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/devices/cash-registers/${seg(rowId(context))}/transactions`, {
      query: toQuery(params),
    })
  }
  async getMaintenances(params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/devices/${seg(rowId(context))}/maintenances`, { query: toQuery(params) })
  }
  /** Card terminals among the first 1000 devices; the paging data stays that of the whole list. */
  async getTerminals(): Promise<ListAnswer> {
    const all = await this.getAll({ limit: 1000 })
    const terminals = itemsOf(all).filter((d) => d.type === 'terminal')
    return Array.isArray(all) ? terminals : { ...all, items: terminals }
  }
  async getBeds(): Promise<ListAnswer> {
    return getBody('/devices/beds')
  }
  async getCashRegisters(): Promise<{ items: Entity[] }> {
    return { items: itemsOf(await getBody<ListAnswer>('/devices/cash-registers')) }
  }
  /** Every cash register and safe of the studio with its balance. */
  async getBalances(): Promise<Entity[]> {
    return itemsOf(await getBody<ListAnswer>('/devices/cash-registers/balances'))
  }
  /** The studio's latest purchases paid in cash, each with its payments. */
  async getRecentCashCheckouts(): Promise<unknown> {
    return getBody('/devices/cash-registers/recent-checkouts')
  }
  /** Books the cash payments of a purchase to another cash register. */
  async reassignCheckout(values: Values): Promise<Entity> {
    return postBody('/devices/cash-registers/reassign-checkout', values)
  }
  async syncFiscalCashRegisters(): Promise<unknown> {
    return postBody('/devices/fiscal-cash-registers/sync')
  }
  private action(verb: string, refresh: boolean) {
    return async (id: Id, values?: Values): Promise<Entity> => {
      const change = postBody<Entity>(`/devices/${seg(id)}/${verb}`, values ?? {})
      return refresh ? thenRefresh(change) : change
    }
  }
  readonly info = this.action('info', false)
  readonly resetLamp = this.action('reset-lamp', false)
  readonly setPricing = this.action('pricing', false)
  readonly setDefaultTerminal = this.action('terminal', false)
  readonly setExpiration = this.action('expiration', false)
  readonly configure = this.action('configure', true)
  readonly setRunningSeconds = this.action('set-running-seconds', true)
  readonly setElectrical = this.action('electrical', true)
  async createCashRegister(values: Values): Promise<Entity> {
    return thenRefresh(
      postBody<Entity>('/devices/cash-register', {
        name: values.name,
        type: isSet(values.type) ? values.type : 'cash_register',
        resetCashBalanceEachMorning: values.resetCashBalanceEachMorning,
      }),
    )
  }
  async createFireExtinguisher(values: Values): Promise<Entity> {
    return thenRefresh(
      postBody<Entity>('/devices', { name: values.name, type: 'fire_extinguisher' }),
    )
  }
  async createPosTerminal(values: Values): Promise<Entity> {
    return thenRefresh(
      postBody<Entity>('/devices', { name: values.name, default: true, type: 'terminal' }),
    )
  }
  async createTanningBed(values: Values): Promise<Entity> {
    return thenRefresh(postBody<Entity>('/devices', { name: values.name, type: values.type }))
  }
}

export class EspLogApiService extends ApiService {
  constructor() {
    super('esp_logs', { list: '/devices/logs/esp' })
  }
}

/** "20240131" (as a date input without separators gives it) becomes "2024-01-31". */
export function maintenanceDate(value: unknown): unknown {
  if (typeof value !== 'string') return value
  const trimmed = value.trim()
  const m = /^(\d{4})(\d{2})(\d{2})$/.exec(trimmed)
  return m ? `${m[1]}-${m[2]}-${m[3]}` : trimmed
}

export class DeviceMaintenanceApiService extends ApiService {
  constructor() {
    super('device_maintenances', { base: '/devices', create: false })
  }
  async createMaintenance(id: Id, values: Values): Promise<Entity> {
    const body: Values = { ...values }
    const date = maintenanceDate(values.date)
    if (date === '' || date === undefined || date === null) delete body.date
    else body.date = date
    return postBody(`/devices/${seg(id)}/maintenance`, body)
  }
}

/** A service reached only through its parent's paths: asking it for a path of its own fails. */
class PathlessApiService extends ApiService {
  private readonly refusal: string
  constructor(name: string, refusal: string) {
    super(name)
    this.refusal = refusal
  }
  override getAllUri(): string {
    throw new Error(this.refusal)
  }
  override getCreateUri(): string {
    throw new Error(this.refusal)
  }
  override getOneUri(_id: Id): string {
    throw new Error(this.refusal)
  }
  override getUpdateUri(_id: Id): string {
    throw new Error(this.refusal)
  }
}

class DisablingApiService extends ApiService {
  async disable(id: Id): Promise<unknown> {
    return thenRefresh(deleteBody(this.getOneUri(id)))
  }
}

export class ShiftTypeApiService extends DisablingApiService {
  constructor() {
    super('shift_types', { base: '/shifts/types' })
  }
}

export class ShiftJobTypeApiService extends DisablingApiService {
  constructor() {
    super('shift_job_types', { base: '/shifts/job-types' })
  }
}

export class EmployeeNewsApiService extends ApiService {
  constructor() {
    super('employee_news', { base: '/employee-news' })
  }
}

class ContextQueryApiService extends ApiService {
  override async getAll(params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(this.getAllUri(), { query: toQuery({ ...(params ?? {}), ...(context ?? {}) }) })
  }
}

const forUser = (userId: Id) => ({ query: { userId: text(userId) } })

export class EmployeePresenceApiService extends ContextQueryApiService {
  constructor() {
    super('employee_presences', { base: '/employee-presences' })
  }
  /** The employee's open presence; an empty answer when there is none. */
  current<T = Entity | null>(userId: Id): Promise<T> {
    return getBody<T>('/employee-presences/current', forUser(userId))
  }
  currentDuties<T = unknown>(userId: Id): Promise<T> {
    return getBody<T>('/employee-presences/current/duties', forUser(userId))
  }
  /** Opens a presence for the employee at this station. */
  start<T = Entity>(userId: Id): Promise<T> {
    return postBody<T>('/employee-presences', undefined, forUser(userId))
  }
  /** Ends the employee's open presence with the beds cleaned meanwhile. */
  end<T = unknown>(userId: Id, deviceIds: Id[]): Promise<T> {
    return postBody<T>('/employee-presences/end', { deviceIds }, forUser(userId))
  }
}

export class PhysicalPresenceApiService extends ContextQueryApiService {
  constructor() {
    super('physical_presences', { base: '/physical-presences' })
  }
  /** The employee confirms being in the studio still. */
  heartbeat<T = unknown>(userId: Id): Promise<T> {
    return postBody<T>('/physical-presences/heartbeat', undefined, forUser(userId))
  }
}

export class ProductPricingPlanApiService extends ApiService {
  constructor() {
    super('product_pricing_plans', { base: '/product-pricing-plans' })
  }
}

/** Prices typed with a decimal comma go as numbers. */
function productBody(values: Values): Values {
  const body = { ...values }
  for (const key of ['purchasePrice', 'defaultPrice']) {
    const v = body[key]
    if (typeof v === 'string') body[key] = v.trim() === '' ? null : Number(v.replace(',', '.'))
  }
  return body
}

export class ProductApiService extends ApiService {
  constructor() {
    super('products', { base: '/products' })
  }
  override async getAll(params?: ListParams, context?: Context): Promise<ListAnswer> {
    const query: Values = { ...(params ?? {}) }
    for (const key of ['categoryId', 'packagingIds'])
      if (isSet(context?.[key])) query[key] = context![key]
    for (const key of ['onlyInStock', 'uncategorized']) {
      if (context?.[key] !== undefined && context?.[key] !== null)
        query[key] = Boolean(context[key])
    }
    return getBody(this.getAllUri(), { query: toQuery(query) })
  }
  override async create(values: Values): Promise<Entity> {
    return super.create(productBody(values))
  }
  override async update(id: Id, values: Values): Promise<Entity> {
    return super.update(id, productBody(values))
  }
  async setCategory(id: Id, values: Values): Promise<Entity> {
    return thenRefresh(postBody<Entity>(`/products/${seg(id)}/category`, values))
  }
  async getCurrencies(params?: ListParams): Promise<{ items: Entity[] }> {
    const list = itemsOf(await getBody<ListAnswer>('/currencies', { query: toQuery(params) }))
    return { items: list.map((c) => ({ ...c, id: c.code as Id })) }
  }
  async getReviews(params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/products/${seg(rowId(context))}/reviews`, { query: toQuery(params) })
  }
  async getVariants(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/products/${seg(rowId(context))}/variants`)
  }
  async getVariant(_id: Id, context?: Context): Promise<Entity> {
    return getBody(`/products/${seg(context?.productId)}/variants/${seg(context?.id)}`)
  }
  async saveVariant(first: Id | Values, second?: Values): Promise<Entity> {
    const values = saveValues(first, second)
    const path = `/products/${seg(values.productId)}/variants/${saveSeg(values.id)}`
    return thenRefresh(postBody<Entity>(path, values))
  }
  async getConnections(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/products/${seg(rowId(context))}/connections`)
  }
  async saveConnection(first: Id | Values, second?: Values): Promise<Entity> {
    const values = saveValues(first, second)
    return thenRefresh(postBody<Entity>(`/products/${seg(values.id)}/connections`, values))
  }
}

export class ProductCategoryApiService extends ApiService {
  constructor() {
    super('product_categories', { base: '/product-categories' })
  }
  async getAttributes(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/product-categories/${seg(rowId(context))}/attributes`)
  }
  async getAttribute(_id: Id, context?: Context): Promise<Entity> {
    return getBody(
      `/product-categories/${seg(context?.id)}/attributes/${seg(context?.attributeId)}`,
    )
  }
  async createAttribute(id: Id, values: Values): Promise<Entity> {
    const base = `/product-categories/${seg(id)}/attributes`
    const path = isSet(values.attributeId) ? `${base}/${seg(values.attributeId)}` : base
    return thenRefresh(postBody<Entity>(path, { ...values, values: splitList(values.values) }))
  }
  async getReviewFactors(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/product-categories/${seg(rowId(context))}/review-factors`)
  }
  async createReviewFactor(id: Id, values: Values): Promise<Entity> {
    return thenRefresh(postBody<Entity>(`/product-categories/${seg(id)}/review-factors`, values))
  }
}

/** Variants are reached through their product; this service has no paths of its own. */
export class ProductVariantApiService extends PathlessApiService {
  constructor() {
    super('product_variants', 'Not implemented')
  }
}

export class ProductPackagingApiService extends ApiService {
  constructor() {
    super('product_packaging', { base: '/product-packaging' })
  }
}

export class StockChangeApiService extends ApiService {
  constructor() {
    super('product_stocks', { base: '/product-stocks' })
  }
  async getHistory(params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/product-stocks/${seg(rowId(context))}/history`, { query: toQuery(params) })
  }
  async getHistoryForOrderId(params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody('/product-stocks/admin/order-id-history', {
      query: toQuery({ ...(params ?? {}), orderId: context?.orderId }),
    })
  }
  async setLimits(id: Id, values: Values): Promise<Entity> {
    return thenRefresh(postBody<Entity>(`/product-stocks/${seg(id)}/limits`, values))
  }
}

export class StockTakingApiService extends ApiService {
  constructor() {
    super('product_stock_takings', { base: '/product-stock-takings' })
  }
  async searchStocks(params?: ListParams, context?: Context): Promise<ListAnswer | Values> {
    if (!isSet(rowId(context))) return {}
    return getBody(`/product-stocks/${seg(rowId(context))}/search`, { query: toQuery(params) })
  }
}

export class MyStockTakingApiService extends ApiService {
  constructor() {
    super('product_stock_takings', { base: '/my/product-stock-takings' })
  }
  private path(id: Id, part: string): string {
    return `/my/product-stock-takings/${seg(id)}/${part}`
  }
  async getCategories(id: Id): Promise<Entity[]> {
    return itemsOf(await getBody<ListAnswer>(this.path(id, 'categories')))
  }
  async getProducts(id: Id): Promise<Entity[]> {
    return itemsOf(await getBody<ListAnswer>(this.path(id, 'products')))
  }
  /** Every line at once, so a save never depends on which lines were sent before. */
  async saveCategories(id: Id, categories: Values[]): Promise<unknown> {
    return postBody(this.path(id, 'categories'), { categories })
  }
  async saveProducts(id: Id, products: Values[]): Promise<unknown> {
    return postBody(this.path(id, 'products'), { products })
  }
  async addProduct(id: Id, productId: Id): Promise<unknown> {
    return postBody(this.path(id, 'products/add'), { productId })
  }
  async validate(id: Id): Promise<Entity> {
    return postBody<Entity>(this.path(id, 'validate'))
  }
  async finalize(id: Id): Promise<unknown> {
    return postBody(this.path(id, 'finalize'))
  }
  async revert(id: Id): Promise<unknown> {
    return postBody(this.path(id, 'revert'))
  }
}

export class ProductDeliveryNoteApiService extends ApiService {
  constructor() {
    super('product_delivery_notes', { base: '/product-delivery-notes' })
  }
  override async getAll(params?: ListParams, context?: Context): Promise<ListAnswer> {
    const query: Values = { ...(params ?? {}) }
    if (context?.all) query.all = true
    return getBody(this.getAllUri(), { query: toQuery(query) })
  }
  async schedule(id: Id, values: Values): Promise<Entity> {
    return thenRefresh(
      postBody<Entity>(`/product-delivery-notes/${seg(id)}/schedule`, {
        deliveryDate: isoUtc(values.deliveryDate),
      }),
    )
  }
  async deliver(id: Id, values: Values): Promise<Entity> {
    return thenRefresh(
      postBody<Entity>(`/product-delivery-notes/${seg(id)}/deliver`, {
        deliveryDate: isoUtc(values.finalDeliveryDate),
      }),
    )
  }
  async getItems(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/product-delivery-notes/${seg(rowId(context))}/items`)
  }
}

export class PreorderApiService extends ApiService {
  constructor() {
    super('preorders', { base: '/preorders' })
  }
  async getItems(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/preorders/${seg(rowId(context))}/items`)
  }
}

export class DocumentTypeApiService extends ApiService {
  constructor() {
    super('documentTypes', { base: '/document-types' })
  }
}

export class DocumentApiService extends ApiService {
  constructor() {
    super('documents', { base: '/documents' })
  }
  async getExpiring(): Promise<ListAnswer> {
    return getBody('/documents/expiring')
  }
}

export class ProjectApiService extends ApiService {
  constructor() {
    super('projects', { base: '/projects' })
  }
  async getAllRaw(): Promise<ListAnswer> {
    return getBody('/projects/raw')
  }
}

/** Spendings are reached through their project; this service has no paths of its own. */
export class ProjectSpendingApiService extends PathlessApiService {
  constructor() {
    super('project_spendings', 'Method not implemented.')
  }
  async getFor(project: Context): Promise<ListAnswer> {
    return postBody(`/projects/${seg(project?.id)}/spendings`)
  }
  async createFor(project: Context, values: Values): Promise<Entity> {
    return postBody(`/projects/${seg(project?.id)}/spendings`, values)
  }
}

export class LevelApiService extends ApiService {
  constructor() {
    super('levels', { base: '/marketing/levels' })
  }
}

export class NewsApiService extends ApiService {
  constructor() {
    super('news', { base: '/loyalty/news' })
  }
}

export class CouponTypeApiService extends ApiService {
  constructor() {
    super('coupon_types', { base: '/loyalty/coupon-types' })
  }
}

export class CouponApiService extends ApiService {
  constructor() {
    super('coupons', { base: '/loyalty/coupons' })
  }
}

function parseJsonField(value: unknown): unknown {
  if (typeof value !== 'string' || value.trim() === '') return value
  try {
    return JSON.parse(value) as unknown
  } catch {
    return value
  }
}

export class CampaignApiService extends ApiService {
  constructor() {
    super('campaigns', { base: '/loyalty/campaigns' })
  }
  override async getOne(id: Id): Promise<Entity> {
    const c = await super.getOne(id)
    return { ...c, orFilters: parseJsonField(c.orFilters), benefits: parseJsonField(c.benefits) }
  }
}

export class GameApiService extends ApiService {
  constructor() {
    super('games', { base: '/loyalty/games' })
  }
  async getActivations(params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/loyalty/games/${seg(rowId(context))}/activations`, { query: toQuery(params) })
  }
  async getChances(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/loyalty/games/${seg(rowId(context))}/chances`)
  }
  async getChance(_id: Id, context?: Context): Promise<Entity> {
    return getBody(`/loyalty/games/${seg(context?.gameId)}/chances/${seg(context?.id)}`)
  }
  async saveChance(first: Id | Values, second?: Values): Promise<Entity> {
    const values = saveValues(first, second)
    return thenRefresh(postBody<Entity>(`/loyalty/games/${seg(values.gameId)}/chances`, values))
  }
}

export class StudioReviewApiService extends ApiService {
  constructor() {
    super('studioReviews', { base: '/studios-reviews' })
  }
}

export class ProductReviewApiService extends ApiService {
  constructor() {
    super('productReviews', { base: '/product-reviews' })
  }
}

export class PassApiService extends ApiService {
  constructor() {
    super('passes', { base: '/passes' })
  }
  override async getOne(id: Id): Promise<Entity> {
    const pass = await super.getOne(id)
    return { ...pass, expiresAt: toDate(pass.expiresAt) }
  }
  async getUserPasses(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/users/${seg(rowId(context))}/passes`)
  }
  async getSessions(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/passes/${seg(rowId(context))}/sessions`)
  }
  async getHistory(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/passes/${seg(rowId(context))}/history`)
  }
  private action(verb: string) {
    return async (id: Id, values?: Values): Promise<Entity> =>
      postBody(`/passes/${seg(id)}/${verb}`, values ?? {})
  }
  readonly addMinutes = this.action('add')
  readonly deductMinutes = this.action('deduct')
  readonly setExpiration = this.action('expiration')
  readonly changeType = this.action('change-type')
  /** Sends the owner an e-mail about the pass. */
  async remind(id: Id): Promise<unknown> {
    return postBody(`/passes/${seg(id)}/remind`)
  }
  /** The confirmation dialog that calls this reloads the tables itself. */
  async block(id: Id): Promise<unknown> {
    return deleteBody(`/passes/${seg(id)}/block`)
  }
  /** The customer's other passes this one's balance can go to. */
  async getMergeables(id: Id): Promise<Entity[]> {
    return getBody(`/passes/${seg(id)}/mergeables`)
  }
  /** Whether the merge into the target may go ahead: the reasons it may not, none when it may. */
  async checkMerge(id: Id, toPassId: Id): Promise<{ errors?: string[] | null }> {
    return postBody(`/passes/${seg(id)}/merge`, { toPassId })
  }
  async merge(id: Id, toPassId: Id): Promise<unknown> {
    return thenRefresh(postBody(`/passes/${seg(id)}/merge/process`, { toPassId }))
  }
}

const PASS_TYPE_TIMES = [
  'allowFromTime',
  'allowToTime',
  'allowFromTimeWeekend',
  'allowToTimeWeekend',
]

export class PassTypeApiService extends ApiService {
  constructor() {
    super('pass_types', { base: '/pass-types' })
  }
  override async getOne(id: Id): Promise<Entity> {
    const type = { ...(await super.getOne(id)) }
    for (const key of PASS_TYPE_TIMES) if (isSet(type[key])) type[key] = String(type[key])
    return type
  }
  async setConstraints(id: Id, values: Values): Promise<Entity> {
    return postBody(`/pass-types/${seg(id)}/constraints`, values)
  }
}

export class CheckoutApiService extends ApiService {
  constructor() {
    super('checkout', { base: '/checkouts' })
  }
  override async getAll(params?: ListParams, context?: Context): Promise<ListAnswer> {
    const query: Values = { ...(params ?? {}), ...pick(context, ['priceOffer', 'paymentMode']) }
    return getBody(this.getAllUri(), { query: toQuery(query) })
  }
  private part(part: string) {
    return async (_params?: ListParams, context?: Context): Promise<ListAnswer> =>
      getBody(`/checkouts/${seg(rowId(context))}/${part}`)
  }
  readonly getItems = this.part('items')
  readonly getPreorders = this.part('preorders')
  readonly getPasses = this.part('passes')
  readonly getPayments = this.part('payments')
  readonly getSessions = this.part('sessions')
  async getUserCheckouts(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/users/${seg(rowId(context))}/checkouts`)
  }
  async cashInOut(values: Values): Promise<Entity> {
    return postBody('/cash-flow/cash', values)
  }
}

export class BrowningSessionApiService extends ApiService {
  constructor() {
    super('browning_sessions', { base: '/browning-sessions' })
  }
  async getUserSessions(_params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/users/${seg(rowId(context))}/sessions`)
  }
  async changeDevice(id: Id, values: Values): Promise<Entity> {
    return thenRefresh(postBody<Entity>(`/browning-sessions/${seg(id)}/change-device`, values))
  }
  async getRefundable(id: Id): Promise<{ refundable?: boolean }> {
    return getBody(`/browning-sessions/${seg(id)}/refundable`)
  }
  /** Gives the session's minutes back to the customer as pass balance. */
  async refund(id: Id): Promise<unknown> {
    return thenRefresh(postBody(`/browning-sessions/${seg(id)}/refund`))
  }
}

export class DutyTemplateApiService extends ApiService {
  constructor() {
    super('duty_templates', { base: '/duties/templates' })
  }
}

export class BillTemplateApiService extends ApiService {
  constructor() {
    super('billTemplates', { base: '/cash-flow/bills/templates' })
  }
}

export class CashFlowApiService extends ApiService {
  constructor() {
    super('transactions', { base: '/cash-flow/transactions', create: false, update: false })
  }
  async save(id: Id, values: Values): Promise<Entity> {
    return thenRefresh(postBody<Entity>(`/cash-flow/transactions/${seg(id)}`, values))
  }
  /** The open cashier session's transactions; `mode` narrows them to cash or card. */
  async getCurrentSessionTransactions(params?: ListParams, context?: Context): Promise<ListAnswer> {
    const query = { ...pageParams(params), ...pick(context, ['mode']) }
    return getBody('/cash-flow/transactions/current-session', { query: toQuery(query) })
  }
  /** The company's transactions between two days (YYYY-MM-DD, both included). */
  async getTransactions(params?: ListParams, context?: Context): Promise<ListAnswer> {
    const query = { ...pageParams(params), ...pick(context, ['dateFrom', 'dateTo', 'mode']) }
    return getBody('/cash-flow/transactions', { query: toQuery(query) })
  }
  async getSafeBalance(): Promise<Entity> {
    return getBody('/cash-flow/cash/safe/balance')
  }
  async getSafeTransactions(params?: ListParams, context?: Context): Promise<ListAnswer> {
    return getBody(`/cash-flow/cash/safe/${seg(rowId(context))}/transactions`, {
      query: toQuery(pageParams(params)),
    })
  }
  /** Takes an amount out of a safe into a cash register. */
  async withdrawFromSafe(values: Values): Promise<{ amount?: number }> {
    return postBody('/cash-flow/cash/safe/withdraw', values)
  }
}

export class BillApiService extends ApiService {
  constructor() {
    super('bills', { base: '/cash-flow/bills' })
  }
}

export class RentingIncomeApiService extends ApiService {
  constructor() {
    super('renting_incomes', { base: '/cash-flow/renting-incomes' })
  }
}

export class RentingIncomeTemplateApiService extends ApiService {
  constructor() {
    super('renting_income_templates', { base: '/cash-flow/renting-incomes/templates' })
  }
}

export class IncidentApiService extends ApiService {
  constructor() {
    super('incidents', { base: '/incidents' })
  }
  async resolve(id: Id, values: Values): Promise<Entity> {
    return thenRefresh(postBody<Entity>(`/incidents/${seg(id)}/resolve`, values))
  }
}

export class CashierSessionApiService extends ApiService {
  constructor() {
    super('cashier_session', { base: '/root/cashier-sessions' })
  }
  override async getAll(params?: ListParams, context?: Context): Promise<ListAnswer> {
    const query: Values = { ...(params ?? {}) }
    // A query field of that name, for the company-wide list of one studio's sessions.
    if (isSet(context?.['X-Studio-Id'])) query['X-Studio-Id'] = context!['X-Studio-Id']
    return getBody(this.getAllUri(), { query: toQuery(query) })
  }
  private part(part: string) {
    return async (params?: ListParams, context?: Context): Promise<ListAnswer> =>
      getBody(`/root/cashier-sessions/${seg(rowId(context))}/${part}`, {
        query: toQuery(pageParams(params)),
      })
  }
  readonly getCheckouts = this.part('checkouts')
  readonly getBrowningSessions = this.part('sessions')
  readonly getDeficits = this.part('deficits')
  readonly getCashInOut = this.part('cash-in-out')
  readonly getDuties = this.part('duties')
  readonly getReviewables = this.part('reviewables')
  readonly getStockTakings = this.part('stock-takings')
  readonly getPhysicalPresences = this.part('physical-presences')
  readonly getSalaries = this.part('salaries')
  async getPresenceChecks(params?: ListParams, context?: Context): Promise<ListAnswer> {
    const answer = await getBody<ListAnswer>(
      `/cashier-sessions/${seg(rowId(context))}/presence-checks`,
      { query: toQuery(pageParams(params)) },
    )
    return arrayAsPage(answer, Number(params?.limit) || undefined)
  }
}

export class MySalariesApiService extends ApiService {
  constructor() {
    super('salaries', { base: '/my/salaries' })
  }
  override async getAll(params?: ListParams, context?: Context): Promise<ListAnswer> {
    const query = { ...(params ?? {}), ...pick(context, ['year', 'month']) }
    return getBody(this.getAllUri(), { query: toQuery(query) })
  }
  async getAllCashouts(params?: ListParams, context?: Context): Promise<ListAnswer> {
    const query = { ...(params ?? {}), ...pick(context, ['year', 'month']) }
    return getBody('/my/salaries/cashouts', { query: toQuery(query) })
  }
  async getUserCashouts(params?: ListParams, context?: Context): Promise<PagedList<Entity>> {
    const answer = await getBody<ListAnswer>(
      `/cash-flow/salaries/users/${seg(context?.userId)}/cashouts`,
      { query: toQuery(pick(context, ['from', 'to'])) },
    )
    return pageLocally(itemsOf(answer), params)
  }
  async cashout(values: Values): Promise<Entity> {
    return postBody('/my/salaries/cashout', values)
  }
  /** How much of their salary the user may take out for the days `from` to `to` (YYYY-MM-DD). */
  async getMaxAmount(context?: Context): Promise<{ maxAmount?: number }> {
    return getBody('/my/salaries/max-amount', { query: toQuery(pick(context, ['from', 'to'])) })
  }
}

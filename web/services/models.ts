// Records that cross the boundary to the platform back end, declared once.
// The back end owns these records; the fields named here are the ones this
// side reads, the rest pass through untouched.

export type Id = string | number

export interface Studio {
  id?: Id
  name?: string
  address?: string
  [field: string]: unknown
}

export interface Company {
  id?: Id
  primaryColor?: string | null
  logoUrl?: string | null
  [field: string]: unknown
}

export interface Profile {
  id?: Id
  [field: string]: unknown
}

export interface CashierSessionStarter {
  userId?: Id | null
  user?: { id?: Id | null; [field: string]: unknown } | null
  [field: string]: unknown
}

export interface CashierSession {
  id?: Id | null
  endedAt?: string | null
  startedBy?: CashierSessionStarter | null
  [field: string]: unknown
}

export interface Checkout {
  id?: Id
  cashierSession?: { id?: Id | null; [field: string]: unknown } | null
  [field: string]: unknown
}

/** Health answer of the local data service; every field may be missing. */
export interface HealthStatus {
  configured?: boolean
  usbPort?: unknown
  mainframeUrl?: string
  isLegacyPortAvailable?: boolean
  numberOfLegacySockets?: number
  posSocketStatus?: string
  currentCompanyImageUrl?: string
  [field: string]: unknown
}

export interface Device {
  id?: Id | null
  reserved?: boolean
  [field: string]: unknown
}

export interface Product {
  id?: Id
  [field: string]: unknown
}

/** A customer record. */
export interface User {
  id?: Id
  [field: string]: unknown
}

/** One pass a tanning session used, as the back end writes it. */
export interface PassUsageRecord {
  passId?: Id | null
  id?: Id | null
  seconds?: number | string | null
  usedSeconds?: number | string | null
  pass?: { id?: Id | null; passType?: PassTypeRef | null; [field: string]: unknown } | null
  passType?: PassTypeRef | null
  passTypeName?: string | null
  passTypeType?: string | null
  [field: string]: unknown
}

export interface PassTypeRef {
  name?: string | null
  type?: string | null
  [field: string]: unknown
}

/** One run of one customer on one bed. */
export interface BrowningSession {
  id?: Id
  status?: string | null
  createdAt?: string | null
  /** Absent for a guest. */
  user?: User | null
  device?: { name?: string | null; [field: string]: unknown } | null
  seconds?: number | null
  cleaningDurationSeconds?: number | null
  sequenceNumber?: number | string | null
  /** A list of usages, or the JSON text of one; `usage` and `parts` are older names. */
  usages?: PassUsageRecord[] | string | null
  usage?: PassUsageRecord[] | string | null
  parts?: PassUsageRecord[] | string | null
  /** The one pass that paid an older session. */
  pass?: { id?: Id | null; passType?: PassTypeRef | null; [field: string]: unknown } | null
  passId?: Id | null
  passSeconds?: number | null
  [field: string]: unknown
}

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
  message?: string | string[]
  error?: string
  detail?: string
  code?: string
  [field: string]: unknown
}

export type AppMode = 'kestrow' | 'kiosk' | 'fitness'

// Customer names, initials and the rows of the customer attribute grid.
import { DataTableUtils } from './data-table-utils'
import { helperContext } from './helper-context'

export interface Person {
  firstName?: string | null
  lastName?: string | null
  [field: string]: unknown
}

/** A cell of the grid: one line, or a main line with a smaller second one. */
export type GridText = string | { text: string; detail?: string }

export interface GridRow {
  property: string
  icon: string
  formatter?: (user: Person) => GridText
  skipOption?: boolean
}

const t = (key: string) => helperContext().translate(key)

function firstLetter(value: unknown, fallback: string): string {
  if (typeof value !== 'string' || value === '') return fallback
  return Array.from(value)[0]!
}

function referrer(user: Person): GridText {
  const type = user.referrerType
  if (type === undefined || type === null || type === '') return 'other'
  if (type !== 'studio') return String(type)
  const name = helperContext().studioName(String(user.referrerId ?? ''))
  return name ? { text: 'Stúdió', detail: `(${name})` } : 'Stúdió'
}

const GRID: GridRow[] = [
  { property: 'gender', icon: 'user' },
  { property: 'hairColor', icon: 'scissors' },
  { property: 'skinColor', icon: 'palette' },
  { property: 'tanningFrequency', icon: 'sun' },
  { property: 'needsInvoice', icon: 'receipt' },
  {
    property: 'createdAt',
    icon: 'calendar',
    skipOption: true,
    formatter: (user) => DataTableUtils.dateTimeFormatter(user.createdAt as string | undefined),
  },
  { property: 'referrerType', icon: 'share-2', skipOption: true, formatter: referrer },
]

export const UserHelper = {
  getFullName(user: Person | null | undefined, fallback?: unknown): string {
    if (!user) {
      if (fallback !== undefined) return String(fallback)
      return t('auto.lib.userhelper.232')
    }
    const first = user.firstName ?? ''
    const last = user.lastName ?? ''
    return first !== '' && last !== '' ? `${first} ${last}` : 'N/A'
  },

  getHandler(user: Person | null | undefined): string {
    if (!user) return ''
    return firstLetter(user.firstName, 'N') + firstLetter(user.lastName, 'A')
  },

  getGrid(): readonly GridRow[] {
    return GRID
  },
}

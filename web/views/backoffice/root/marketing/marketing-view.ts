// How the marketing screens read their records: amounts, chances, the QR file
// name, the campaign that cannot be saved, and the rows of the detail dialogs.
import type { ContentRow } from '@/core/components/content-rows'
import { DataTableUtils } from '@/lib/data-table-utils'
import { UserHelper, type Person } from '@/lib/user-helper'
import type { Id } from '@/services/models'

export interface MarketingRecord {
  id?: Id
  name?: string | null
  status?: string | null
  [field: string]: unknown
}

export interface BoardNotice extends MarketingRecord {
  description?: string | null
  createdAt?: string | null
  cover?: { id?: Id | null } | null
}

export interface Game extends MarketingRecord {
  activationCode?: string | null
}

const isSet = (value: unknown) => value !== undefined && value !== null && value !== ''

/** A percent coupon's discount as "15%", an amount coupon's in forints without decimals. */
export function couponAmountText(type: unknown, amount: unknown): string {
  if (type === 'percent') return `${isSet(amount) ? String(amount as string) : 0}%`
  return DataTableUtils.formatCurrency(Number(amount) || 0)
}

export function pointsText(price: unknown): string {
  return `${isSet(price) ? String(price as string) : 0} pont`
}

/** A prize's chance; a negative one can never be drawn, so it lists as 0%. */
export function chanceText(chance: unknown): string {
  const n = Number(chance)
  return `${Number.isFinite(n) ? Math.max(0, n) : 0}%`
}

/** The file the QR code of a game is saved in: the name without accents, in lower case. */
export function qrFileName(gameName: string | null | undefined): string {
  const base = (gameName ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9_-]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .toLowerCase()
  return `${base || 'jatek'}-aktivacios-kod.png`
}

/**
 * Why a loaded campaign cannot be saved: its conditions or rewards came as something
 * other than a list (text that did not parse), which the editors cannot show and a
 * save would overwrite. A missing list is none yet, and the editors start one.
 */
export function campaignUnsavable(campaign: Record<string, unknown>): string | undefined {
  const unreadable = (value: unknown) => isSet(value) && !Array.isArray(value)
  return unreadable(campaign.orFilters) || unreadable(campaign.benefits)
    ? 'marketing.campaignUnreadable'
    : undefined
}

/** The details dialog's state while a marketing record's form is open. */
export const MARKETING_EDIT = 'edit'

export const isActive = (record: MarketingRecord | null | undefined) => record?.status === 'active'

const dateTime = (value: unknown) =>
  isSet(value) ? DataTableUtils.dateTimeFormatter(value as string) : undefined

/** The rows of a details dialog: `fields` as stored, each with its title and help text. */
function rowsOf(prefix: string, fields: readonly string[]): ContentRow[] {
  return fields.map((property) => ({
    property,
    title: `${prefix}.${property}.title`,
    description: `${prefix}.${property}.description`,
    richText: property === 'description',
  }))
}

function createdRow(prefix: string): ContentRow {
  return {
    property: 'createdAt',
    title: `${prefix}.createdAt.title`,
    description: `${prefix}.createdAt.description`,
    formatter: dateTime,
  }
}

export const CAMPAIGN_ROWS: ContentRow[] = [
  createdRow('campaigns'),
  ...rowsOf('campaigns', ['name', 'description', 'start', 'end']),
]

export const COUPON_TYPE_ROWS: ContentRow[] = [
  createdRow('couponTypes'),
  ...rowsOf('couponTypes', [
    'name',
    'description',
    'codePattern',
    'type',
    'amount',
    'price',
    'validUntil',
    'maxDiscount',
    'maxUsage',
    'minSubtotal',
  ]),
]

export const GAME_ROWS: ContentRow[] = [
  createdRow('games'),
  ...rowsOf('games', ['name', 'start', 'end', 'activationCode']),
]

const createdBy: ContentRow = {
  property: 'createdBy',
  title: 'news.createdBy.title',
  description: 'news.createdBy.description',
  formatter: (value) => UserHelper.getFullName(value as Person | null | undefined),
}

export const NEWS_ROWS: ContentRow[] = [
  createdRow('news'),
  createdBy,
  ...rowsOf('news', ['name', 'description']),
]

// How a pass reads wherever it is shown: its name, its balance by kind, its
// discount, its notices and how far off its expiry is.
import { t } from '@/core/i18n'
import { valueText } from '@/core/i18n/value-text'
import { DataTableUtils, toDate, type BadgeCell, type DateInput } from '@/lib/data-table-utils'
import type { Id } from '@/services/models'

/** A status as a coloured badge with its text; a record without one shows an empty badge. */
export function statusCell(status: unknown): BadgeCell {
  const value = typeof status === 'string' ? status : ''
  return DataTableUtils.statusBadge(value, valueText('status', value))
}

/** The kinds of balance a pass type keeps. */
export const PassTypeKind = {
  MINUTES: 'minutes',
  MONEY: 'money',
  OCCASION: 'occasion',
  UNLIMITED_OCCASION: 'unlimited_occasion',
} as const

export interface PassTypeInfo {
  id?: Id | null
  name?: string | null
  type?: string | null
  originalSeconds?: number | null
  mergeable?: boolean | null
  [field: string]: unknown
}

/** A pass as the back end sends it, or a cart pass not yet sold; any field may be missing. */
export interface Pass {
  id?: Id | null
  status?: string | null
  passType?: PassTypeInfo | null
  currentBalance?: number | null
  expiresAt?: DateInput
  createdAt?: DateInput
  user?: { firstName?: string | null; lastName?: string | null; [field: string]: unknown } | null
  barcode?: string | null
  discountPercentage?: number | null
  discountComment?: string | null
  new?: boolean | null
  isUsable?: boolean | null
  isExpired?: boolean | null
  isUsedToday?: boolean | null
  isTimeNotAllowed?: boolean | null
  [field: string]: unknown
}

const DAY_MS = 86_400_000

export function passKind(pass: Pass | null | undefined): string | undefined {
  return pass?.passType?.type ?? undefined
}

/** The pass type's name, or "Online bérlet" for a pass without a type. */
export function passName(pass: Pass | null | undefined): string {
  const name = pass?.passType?.name
  return name ? name : t('passes.online')
}

/** A balance in the unit of the kind: seconds as a short duration, or occasions. */
export function balanceText(balance: number | null | undefined, kind: string | undefined): string {
  return DataTableUtils.passBalanceFormatter(balance, kind)
}

/** The discount given on the sale, when there is a percentage and a comment that says why. */
export function discountOf(
  pass: Pass | null | undefined,
): { percentage: number; comment: string } | null {
  const percentage = Number(pass?.discountPercentage ?? 0)
  const comment = pass?.discountComment
  if (!(percentage > 0) || typeof comment !== 'string' || comment.trim() === '') return null
  return { percentage, comment }
}

/** The notice keys of a pass, in the order the card shows them. */
export function passNotices(pass: Pass | null | undefined): string[] {
  if (!pass) return []
  const notices: string[] = []
  if (pass.isExpired) notices.push('auto.components.passcomponent.122')
  if (pass.isUsedToday) notices.push('auto.components.passcomponent.123')
  if (pass.isTimeNotAllowed) notices.push('auto.components.passcomponent.124')
  return notices
}

/**
 * How far the expiry is: "N napja lejárt" or "N nap múlva". An expiry already passed
 * today reads as expired (0 days ago), not as still ahead.
 */
export function remainingDaysText(expiresAt: DateInput): string {
  const past = ` ${t('auto.views.backoffice.passes.passdetailsmodal.980')}`
  const at = toDate(expiresAt)
  const ago = at ? Date.now() - at.getTime() : 0
  if (at && ago > 0 && ago < DAY_MS) return `0 napja${past}`
  return DataTableUtils.remainingDaysFormatter(expiresAt, undefined, past)
}

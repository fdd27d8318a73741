// The discounted sales answer, its per-type sums and how a discount type reads.
import { messageKey } from '@/core/i18n'
import { numberOf } from '../charts'
import {
  formatReportCount,
  formatReportMoney,
  listOf,
  type ReportSummaryCard,
  type ReportTone,
} from '../reports'

type Amount = number | null | undefined
type Translate = (key: string, named?: Record<string, unknown>) => string

export type DiscountType = 'product' | 'pass' | 'session'

export interface DiscountItem {
  studioId?: string
  studioName?: string
  type?: string
  targetId?: string
  targetName?: string
  count?: Amount
  discountValue?: Amount
  discountComment?: string | null
}

export interface DiscountedSales {
  items: DiscountItem[]
  byStudio: { studioName?: string; totalCount?: Amount; totalDiscountValue?: Amount }[]
  total: { count: Amount; discountValue: Amount }
}

export const emptyDiscountedSales = (): DiscountedSales => ({
  items: [],
  byStudio: [],
  total: { count: 0, discountValue: 0 },
})

/** Message keys of the units a count is given in. */
export const UNIT = {
  piece: messageKey('dashboardReports.unit.piece'),
  event: messageKey('dashboardReports.unit.event'),
  eventOrPiece: messageKey('dashboardReports.unit.eventOrPiece'),
}

interface TypeInfo {
  label: string
  tone: ReportTone
  unit: string
}

/** The three types in their fixed order. */
export const DISCOUNT_TYPES: Readonly<Record<DiscountType, TypeInfo>> = {
  product: {
    label: messageKey('auto.views.backoffice.cashiersession.closecashiersessionview.473'),
    tone: 'blue',
    unit: UNIT.piece,
  },
  pass: {
    label: messageKey('auto.components.checkout.sidebar.passstate.80'),
    tone: 'violet',
    unit: UNIT.event,
  },
  session: {
    label: messageKey('auto.views.backoffice.cashiersession.closecashiersessionview.477'),
    tone: 'amber',
    unit: UNIT.event,
  },
}
const ORDER = Object.keys(DISCOUNT_TYPES) as DiscountType[]

const isKnown = (type: string | undefined): type is DiscountType =>
  type !== undefined && (ORDER as string[]).includes(type)

/** How an item's type reads: an unknown type keeps its code, grey, counted in events. */
export function discountType(type: string | undefined, translate: Translate) {
  if (isKnown(type)) {
    const info = DISCOUNT_TYPES[type]
    return { label: translate(info.label), tone: info.tone, unitKey: info.unit }
  }
  return { label: type || '-', tone: 'muted' as ReportTone, unitKey: UNIT.event }
}

export type TypeSums = Record<DiscountType, { count: number; value: number }>

/** Count and discount per type; an item of another type adds to none of them. */
export function typeSums(items: readonly DiscountItem[] | null | undefined): TypeSums {
  const sums = Object.fromEntries(ORDER.map((t) => [t, { count: 0, value: 0 }])) as TypeSums
  for (const item of listOf(items)) {
    if (!isKnown(item.type)) continue
    sums[item.type].count += numberOf(item.count)
    sums[item.type].value += numberOf(item.discountValue)
  }
  return sums
}

/** The labels of the types sold at a discount, in their fixed order; "-" for none. */
export function typeCaption(sums: TypeSums, translate: Translate): string {
  const present = ORDER.filter((t) => sums[t].count > 0).map((t) =>
    translate(DISCOUNT_TYPES[t].label),
  )
  return present.length > 0 ? present.join(', ') : '-'
}

export function itemRowKey(item: DiscountItem): string {
  return [item.studioId, item.type, item.targetId, item.discountComment || 'nocomment'].join('-')
}

const SUMMARY = {
  total: messageKey('auto.views.backoffice.dashboard.discounted.sales.discountedsalessummary.806'),
  product: messageKey(
    'auto.views.backoffice.dashboard.discounted.sales.discountedsalessummary.807',
  ),
  pass: messageKey('auto.views.backoffice.dashboard.discounted.sales.discountedsalessummary.808'),
  session: messageKey(
    'auto.views.backoffice.dashboard.discounted.sales.discountedsalessummary.809',
  ),
  types: messageKey('auto.views.backoffice.dashboard.discounted.sales.discountedsalessummary.810'),
}

/** A count and its unit: "5 db", "3 esemény". */
export function countIn(count: number | null | undefined, unit: string, translate: Translate) {
  return translate('dashboardReports.countWithUnit', {
    count: formatReportCount(count),
    unit: translate(unit),
  })
}

/** The summary's five figures: the total, each type's sums, and how many rows of which types. */
export function summaryMetrics(report: DiscountedSales, translate: Translate): ReportSummaryCard[] {
  const sums = typeSums(report.items)
  const typeFigure = (label: string, type: DiscountType) => ({
    label: translate(label),
    value: formatReportMoney(sums[type].value),
    caption: countIn(sums[type].count, DISCOUNT_TYPES[type].unit, translate),
  })
  return [
    {
      label: translate(SUMMARY.total),
      value: formatReportMoney(report.total?.discountValue),
      caption: countIn(report.total?.count, UNIT.eventOrPiece, translate),
    },
    typeFigure(SUMMARY.product, 'product'),
    typeFigure(SUMMARY.pass, 'pass'),
    typeFigure(SUMMARY.session, 'session'),
    {
      label: translate(SUMMARY.types),
      value: formatReportCount(listOf(report.items).length),
      caption: typeCaption(sums, translate),
    },
  ]
}

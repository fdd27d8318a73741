// How the category screens show a product category.
import type { ContentRow } from '@/core/components/content-rows'
import { t } from '@/core/i18n'
import type { CategoryRef } from './product-view'

export interface ProductCategory extends CategoryRef {
  description?: string | null
  commissionPercentage?: number | string | null
  excludePackagingFilter?: boolean | null
  stockTakingOnly?: boolean | null
  showInRecommendations?: boolean | null
  media?: { id?: string | number | null } | null
}

/** The list's commission: the percentage, or 0 for none. */
export function commissionText(value: unknown): string {
  const n = Number(value)
  return `${Number.isFinite(n) ? n : 0}%`
}

const flag = (value: unknown) =>
  t(value ? 'productCategories.flag.yes' : 'productCategories.flag.no')

export const CATEGORY_ROWS: ContentRow[] = [
  { property: 'name', title: 'productCategories.name.title' },
  { property: 'description', title: 'productCategories.description.title', richText: true },
  { property: 'parent.name', title: 'productCategories.parentId.title' },
  {
    property: 'commissionPercentage',
    title: 'productCategories.commissionPercentage.title',
    // No commission reads "–" here, not "0%".
    formatter: (value) => (Number(value) ? commissionText(value) : undefined),
  },
  ...(['excludePackagingFilter', 'stockTakingOnly', 'showInRecommendations'] as const).map(
    (property): ContentRow => ({
      property,
      title: `productCategories.${property}.title`,
      formatter: flag,
    }),
  ),
]

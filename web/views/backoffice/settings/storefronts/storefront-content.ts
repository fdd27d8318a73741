// The eight content lists of a storefront as one table: each row says how its list
// is read and saved, what its table and form show, and what limit it keeps. The
// one list dialog is drawn from a row of this table.
import { h } from 'vue'
import * as z from 'zod'
import RichTextView from '@/core/components/RichTextView.vue'
import type { RowRecord, TableColumn } from '@/core/components/table-types'
import {
  optionalText,
  requiredChoice,
  requiredName,
  requiredNumber,
} from '@/core/forms/field-schemas'
import { t } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'
import { seg } from '@/services/api-service'
import { valueAt } from '@/core/components/content-rows'

/** How a column shows its value. */
export type ColumnKind = 'text' | 'richText' | 'language' | 'thumbnail' | 'tick'

export interface ContentColumn {
  /** Path into the entry, such as `category.name`. */
  accessor: string
  /** Message key of the heading. */
  header: string
  kind: ColumnKind
}

export type RowButton = 'background' | 'media' | 'edit' | 'delete'

export interface ContentSegment {
  /** The path segment below the storefront. */
  segment: string
  /** The details' button label. */
  actionKey: string
  /** Message namespace of the dialog: `<ns>.title`, `<ns>.description`, `<ns>.create`. */
  namespace: string
  listMethod: string
  saveMethod: string
  /** Loads an entry for editing; only the lists whose entries can be edited have one. */
  getMethod?: string
  columns: ContentColumn[]
  schema: z.ZodObject
  /** The create button is disabled while the table shows this many rows. */
  limit?: number
  /** Shown above the table: `<ns>.warning.title` and `.description`. */
  warning?: boolean
  rowButtons: RowButton[]
}

const LANGUAGES = ['en', 'hu'] as const
const order = () => requiredNumber(z.number().min(1))

const column = (accessor: string, header: string, kind: ColumnKind = 'text'): ContentColumn => ({
  accessor,
  header: `storefronts.${header}.title`,
  kind,
})
const ORDER = column('order', 'order')

const productSegment = (
  segment: string,
  name: string,
  method: string,
): Omit<ContentSegment, 'actionKey'> => ({
  segment,
  namespace: `storefronts.${name}Modal`,
  listMethod: `get${method}s`,
  saveMethod: `save${method}`,
  columns: [ORDER, column('product.name', 'productId')],
  schema: z.object({ productId: optionalText(), order: order() }),
  limit: 5,
  rowButtons: ['delete'],
})

/** In the order of the storefront details' buttons. */
export const CONTENT_SEGMENTS: readonly ContentSegment[] = [
  {
    ...productSegment('discount-products', 'discountProducts', 'DiscountProduct'),
    actionKey: 'actions.discountProducts',
  },
  {
    ...productSegment('new-products', 'newProducts', 'NewProduct'),
    actionKey: 'actions.newProducts',
  },
  {
    ...productSegment('trending-products', 'trendingProducts', 'TrendingProduct'),
    actionKey: 'actions.trendingProducts',
  },
  {
    segment: 'categories',
    actionKey: 'actions.categories',
    namespace: 'storefronts.categoriesModal',
    listMethod: 'getCategories',
    saveMethod: 'saveCategory',
    columns: [column('category.order', 'order'), column('category.name', 'categoryId')],
    schema: z.object({ categoryId: optionalText() }),
    rowButtons: ['delete'],
  },
  {
    segment: 'highlighted-categories',
    actionKey: 'actions.highlightedCategories',
    namespace: 'storefronts.highlightedCategoriesModal',
    listMethod: 'getHighlightedCategories',
    saveMethod: 'saveHighlightedCategory',
    columns: [ORDER, column('category.name', 'categoryId')],
    schema: z.object({ categoryId: optionalText(), order: order() }),
    limit: 5,
    warning: true,
    rowButtons: ['delete'],
  },
  {
    segment: 'highlighted-campaigns',
    actionKey: 'actions.highlightedCampaigns',
    namespace: 'storefronts.highlightedCampaignsModal',
    listMethod: 'getHighlightedCampaigns',
    saveMethod: 'saveHighlightedCampaign',
    columns: [
      ORDER,
      column('campaign.name', 'campaignId'),
      column('campaign.onlyUsers', 'onlyUsers', 'tick'),
      column('campaign.onlyResellers', 'onlyResellers', 'tick'),
    ],
    schema: z.object({ campaignId: optionalText(), order: order() }),
    limit: 3,
    warning: true,
    rowButtons: ['delete'],
  },
  {
    segment: 'features',
    actionKey: 'actions.features',
    namespace: 'storefronts.featuresModal',
    listMethod: 'getFeatures',
    saveMethod: 'saveFeature',
    getMethod: 'getFeature',
    columns: [
      column('language', 'language', 'language'),
      ORDER,
      column('name', 'name'),
      column('description', 'description', 'richText'),
    ],
    schema: z.object({
      name: requiredName(),
      description: optionalText(),
      language: requiredChoice(LANGUAGES),
      order: order(),
    }),
    rowButtons: ['edit', 'delete'],
  },
  {
    segment: 'banners',
    actionKey: 'actions.banners',
    namespace: 'storefronts.bannersModal',
    listMethod: 'getBanners',
    saveMethod: 'saveBanner',
    getMethod: 'getBanner',
    columns: [
      column('language', 'language', 'language'),
      ORDER,
      column('background', 'background', 'thumbnail'),
      column('media', 'media', 'thumbnail'),
      column('title', 'title'),
      column('subtitle', 'subtitle'),
      column('header', 'header'),
    ],
    schema: z.object({
      title: requiredName(),
      subtitle: optionalText(),
      header: optionalText(),
      categoryId: optionalText(),
      language: requiredChoice(LANGUAGES),
      order: order(),
    }),
    rowButtons: ['background', 'media', 'edit', 'delete'],
  },
]

export function contentSegment(segment: string): ContentSegment {
  const found = CONTENT_SEGMENTS.find((s) => s.segment === segment)
  if (!found) throw new Error(`no storefront content list "${segment}"`)
  return found
}

/** The limit counts the rows the table shows, as the back end keeps no count of its own. */
export function createAllowed(segment: ContentSegment, shownRows: number): boolean {
  return segment.limit === undefined || shownRows < segment.limit
}

/** The address of one entry; the banners' pictures are below it. */
export function entryPath(
  storefrontId: unknown,
  segment: ContentSegment,
  entryId: unknown,
): string {
  return `/storefronts/${seg(storefrontId)}/${segment.segment}/${seg(entryId)}`
}

function cellOf(kind: ColumnKind, value: unknown) {
  const missing = value === undefined || value === null || value === ''
  switch (kind) {
    case 'richText':
      return missing ? '-' : h(RichTextView, { html: String(value) })
    case 'language':
      return missing ? '-' : DataTableUtils.statusBadge(String(value), t(`lang.${String(value)}`))
    case 'thumbnail':
      return DataTableUtils.avatar((value as { id?: string } | null)?.id)
    case 'tick':
      return DataTableUtils.boolean(value)
    default:
      return missing ? '' : String(value as string)
  }
}

export function tableColumns(segment: ContentSegment): TableColumn[] {
  return segment.columns.map((c) => ({
    accessorKey: c.accessor,
    header: () => t(c.header),
    cell: ({ row }: { row: { original: RowRecord } }) =>
      cellOf(c.kind, valueAt(row.original, c.accessor)),
  }))
}

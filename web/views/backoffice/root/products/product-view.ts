// How the catalogue's screens show a product.
import type { ContentRow } from '@/core/components/content-rows'
import { DataTableUtils } from '@/lib/data-table-utils'
import type { Id } from '@/services/models'
import type { PricedProduct } from './product-pricing'

export interface CategoryRef {
  id?: Id
  name?: string | null
  parent?: CategoryRef | null
  [field: string]: unknown
}

export interface CatalogueProduct extends PricedProduct {
  name?: string | null
  media?: { id?: Id | null; [field: string]: unknown } | null
  packaging?: { id?: Id; searchKey?: string | null; [field: string]: unknown } | null
  category?: CategoryRef | null
  stockTakingCategory?: CategoryRef | null
  barcodes?: string | string[] | null
  purchaseCurrencyCode?: string | null
}

/** "Parent > Category" for a subcategory, the name alone for a top category. */
export function categoryPath(category: CategoryRef | null | undefined): string {
  if (!category) return ''
  const name = category.name ?? ''
  const parent = category.parent?.name
  return parent ? `${parent} > ${name}` : name
}

/** The product has at least one barcode; a missing, empty or unreadable list has none. */
export function hasBarcodes(product: CatalogueProduct): boolean {
  let list: unknown = product.barcodes
  if (typeof list === 'string') {
    try {
      list = JSON.parse(list)
    } catch {
      return false
    }
  }
  return Array.isArray(list) && list.length > 0
}

/** No value, or one that reads as zero: the row shows "–" instead of a formatted 0. */
function amountOf(value: unknown): number | undefined {
  if (value === undefined || value === null || value === '') return undefined
  const n = Number(value)
  return Number.isFinite(n) && n !== 0 ? n : undefined
}

export const PRODUCT_ROWS: ContentRow[] = [
  { property: 'name', title: 'products.name.title' },
  { property: 'packaging.searchKey', title: 'products.productPackaging.name.title' },
  { property: 'category.name', title: 'products.categoryId.title' },
  {
    property: 'purchasePrice',
    title: 'products.purchasePrice.title',
    formatter: (value, product) => {
      const amount = amountOf(value)
      const currency = (product as CatalogueProduct | null)?.purchaseCurrencyCode || undefined
      return amount === undefined ? undefined : DataTableUtils.formatCurrency(amount, currency)
    },
  },
  {
    property: 'commissionPercentage',
    title: 'products.commissionPercentage.title',
    formatter: amountOf,
  },
  {
    property: 'weight',
    title: 'products.weight.title',
    formatter: (value) => (amountOf(value) === undefined ? undefined : `${String(value)}gr`),
  },
]

// The product and pass-type grids of the bed dashboard as pure rules: which
// products a search or a category shows, what a card says about the stock, and
// which pass types the front desk may sell.
import type { Id } from '@/services/models'

export interface CatalogueCategory {
  id?: Id
  name?: string | null
  parent?: { id?: Id | null; name?: string | null } | null
  [field: string]: unknown
}

export interface CatalogueProduct {
  id: Id
  name?: string | null
  barcodes?: unknown
  category?: { id?: Id | null; name?: string | null } | null
  discount?: number | null
  defaultPrice?: number | null
  currency?: string | null
  oversellable?: boolean | null
  media?: { id?: Id | null } | null
  packaging?: { searchKey?: string | null } | null
  [field: string]: unknown
}

export interface ProductStock {
  available?: number | null
  [field: string]: unknown
}

export interface CataloguePassType {
  id: Id
  name?: string | null
  description?: string | null
  price?: number | null
  discountPrice?: number | null
  type?: string | null
  originalSeconds?: number | null
  [field: string]: unknown
}

/** The top-level choice that lists the products on sale instead of a category. */
export const ON_SALE = 'discount'

const idText = (value: unknown) => (value === null || value === undefined ? '' : String(value))

/** A product's barcodes; the back end may keep the list as JSON text. */
export function productBarcodes(product: Pick<CatalogueProduct, 'barcodes'>): string[] {
  let list = product.barcodes
  if (typeof list === 'string') {
    try {
      list = JSON.parse(list)
    } catch {
      return list === '' ? [] : [list as string]
    }
  }
  return Array.isArray(list) ? list.map(String) : []
}

/** A category whose parent has no name stands at the top. */
export function topCategories(categories: readonly CatalogueCategory[]): CatalogueCategory[] {
  return categories.filter((c) => !c.parent?.name)
}

export function subCategories(
  categories: readonly CatalogueCategory[],
  topId: Id | null,
): CatalogueCategory[] {
  if (topId === null || topId === ON_SALE) return []
  return categories.filter((c) => c.parent?.name && idText(c.parent.id) === idText(topId))
}

/** The search wins over the sale filter, which wins over the category choice. */
export function filterProducts<P extends CatalogueProduct>(
  products: readonly P[],
  search: string,
  top: Id | null,
  sub: Id | null,
): P[] {
  if (search !== '') {
    const text = search.toLowerCase()
    return products.filter(
      (p) =>
        String(p.name ?? '')
          .toLowerCase()
          .includes(text) || productBarcodes(p).includes(search),
    )
  }
  if (top === ON_SALE) return products.filter((p) => Number(p.discount ?? 0) !== 0)
  if (top !== null) {
    const wanted = [idText(top), idText(sub)].filter((id) => id !== '')
    return products.filter((p) => wanted.includes(idText(p.category?.id)))
  }
  return [...products]
}

/** The first loaded product that carries the scanned code. */
export function productByBarcode<P extends CatalogueProduct>(
  products: readonly P[],
  code: string,
): P | undefined {
  return products.find((p) => productBarcodes(p).includes(code))
}

export interface StockView {
  /** The stock is not looked up yet. */
  unknown: boolean
  /** The "available" line, with its number (none while unknown). */
  available: { count: number | null; red: boolean } | null
  /** The "to order only" line. */
  toOrder: { red: boolean } | null
  /** Grey card with a not-allowed cursor (it stays clickable). */
  muted: boolean
}

export function stockView(product: CatalogueProduct, stock: ProductStock | undefined): StockView {
  const oversellable = product.oversellable === true
  const count = stock === undefined ? null : Number(stock.available ?? 0)
  const known = count !== null
  return {
    unknown: !known,
    available: (known && count !== 0) || !oversellable ? { count, red: count === 0 } : null,
    toOrder: known && count <= 0 && oversellable ? { red: count === 0 } : null,
    muted: !known || (count <= 0 && !oversellable),
  }
}

/** What adding a product does: add it, ask for the customer (an order needs one), or nothing. */
export function productAddition(
  product: CatalogueProduct,
  stock: ProductStock | undefined,
  hasCustomer: boolean,
): 'add' | 'findCustomer' | 'none' {
  if (hasCustomer) return 'add'
  const available = Number(stock?.available ?? 0)
  if (available > 0) return 'add'
  return product.oversellable === true ? 'findCustomer' : 'none'
}

const OCCASION_KINDS = new Set(['occasion', 'unlimited_occasion'])

/** Occasion passes are not sold at the front desk's grid. */
export function passTypeSellable(passType: Pick<CataloguePassType, 'type'>): boolean {
  return !OCCASION_KINDS.has(String(passType.type ?? ''))
}

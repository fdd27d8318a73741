// The product catalogue's requests that no service operation makes.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id, PagedList } from '@/services/models'
import { rowsOf } from '@/core/components/service-call'
import type { AttributeDefinition, AttributePair, StoredAttributeValue } from './attribute-values'
import type { PricedProduct, PricesBody, PricingPlan } from './product-pricing'

export async function getProduct(id: Id): Promise<PricedProduct> {
  const answer = await apiClient.get<PricedProduct>(`/products/${seg(id)}`)
  return answer.body && typeof answer.body === 'object' ? answer.body : {}
}

/** The first `limit` pricing plans, in the back end's order. */
export async function getPricingPlans(limit: number): Promise<PricingPlan[]> {
  const answer = await apiClient.get<PagedList<PricingPlan> | PricingPlan[]>(
    '/product-pricing-plans',
    { query: { limit } },
  )
  const body = answer.body
  if (Array.isArray(body)) return body
  return Array.isArray(body?.items) ? body.items : []
}

export async function saveProductPrices(id: Id, body: PricesBody): Promise<void> {
  await apiClient.post(`/products/${seg(id)}/prices`, body)
}

/** The product's whole barcode list, in the order the codes were added. */
export async function saveProductBarcodes(id: Id, barcodes: string[]): Promise<void> {
  await apiClient.post(`/products/${seg(id)}/barcodes`, { barcodes })
}

/** The attributes of the product's category, in the back end's order. */
export async function getAttributeDefinitions(id: Id): Promise<AttributeDefinition[]> {
  const answer = await apiClient.get<unknown>(`/products/${seg(id)}/attributes-list`)
  return rowsOf(answer.body) as unknown as AttributeDefinition[]
}

export async function getAttributeValues(id: Id): Promise<StoredAttributeValue[]> {
  const answer = await apiClient.get<unknown>(`/products/${seg(id)}/attributes`)
  return rowsOf(answer.body) as StoredAttributeValue[]
}

export async function saveAttributeValues(id: Id, attributes: AttributePair[]): Promise<void> {
  await apiClient.post(`/products/${seg(id)}/attributes`, { attributes })
}

/**
 * Where a row of a list under a product or category is removed; '' while the row or
 * its parent is not known, so no address is ever built from a missing id.
 */
export function childPath(
  parent: 'products' | 'product-categories',
  parentId: Id | null | undefined,
  list: string,
  id: Id | null | undefined,
): string {
  if (parentId === undefined || parentId === null || parentId === '') return ''
  if (id === undefined || id === null || id === '') return ''
  return `/${parent}/${seg(parentId)}/${list}/${seg(id)}`
}

export async function deleteVariant(productId: Id, id: Id): Promise<void> {
  await apiClient.delete(`/products/${seg(productId)}/variants/${seg(id)}`)
}

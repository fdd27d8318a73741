// The stock screens' requests that no service operation makes. The writes under
// /product-stocks pass the client's cashier check like every other.
import { apiClient } from '@/services/api-client'
import { refreshTables, seg } from '@/services/api-service'
import type { Id } from '@/services/models'
import { rowsOf } from '@/core/components/service-call'
import type { CorrectionBody } from './stock'

export async function stockIn(id: Id, amount: number): Promise<void> {
  await apiClient.post(`/product-stocks/${seg(id)}/stock-in`, { amount })
  refreshTables()
}

export async function correctStock(id: Id, body: CorrectionBody): Promise<void> {
  await apiClient.post(`/product-stocks/${seg(id)}/correction`, body)
  refreshTables()
}

export async function bulkStockIn(body: {
  items: Array<{ productId: Id; amount: number }>
}): Promise<void> {
  await apiClient.post('/product-stocks', body)
}

export async function getProduct(id: Id): Promise<{ id?: Id; name?: string }> {
  const body = (await apiClient.get<{ id?: Id; name?: string }>(`/products/${seg(id)}`)).body
  return body && typeof body === 'object' ? body : {}
}

/** The product's stock in the station's studio. */
export async function productStock(id: Id): Promise<{ available?: number }> {
  const body = (await apiClient.get<{ available?: number }>(`/products/${seg(id)}/stock`)).body
  return body && typeof body === 'object' ? body : {}
}

/** The station's stock takings still open. */
export async function openStockTakingCount(): Promise<number> {
  const body = (await apiClient.get<{ count?: unknown }>('/my/product-stock-takings/count')).body
  const n = Number(body?.count)
  return Number.isFinite(n) ? n : 0
}

export interface StockTakingConfig {
  frequency: number
  quickCategories: number
  categories: Array<{ id: Id; name?: string }>
}

export async function getStockTakingConfig(): Promise<StockTakingConfig> {
  const body = (await apiClient.get<Partial<StockTakingConfig>>('/product-stock-takings/config'))
    .body
  return {
    frequency: Number(body?.frequency) || 0,
    quickCategories: Number(body?.quickCategories) || 0,
    categories: Array.isArray(body?.categories) ? body.categories : [],
  }
}

export async function saveStockTakingConfig(body: {
  frequency: number
  quickCategories: number
  categoryIds: Id[]
}): Promise<void> {
  await apiClient.post('/product-stock-takings/config', body)
}

/** The categories counted by stock takings. */
export async function stockTakingCategories(): Promise<Array<{ id: Id; name?: string }>> {
  const answer = await apiClient.get<unknown>('/product-categories', { query: { limit: 1000 } })
  return rowsOf(answer.body).filter((c) => c.stockTakingOnly === true) as Array<{
    id: Id
    name?: string
  }>
}

export interface DeliveryValidation {
  items?: Array<{ product?: { id?: Id }; subtotal?: number }>
  note?: { subtotal?: number }
}

export async function validateDeliveryNote(body: unknown): Promise<DeliveryValidation> {
  const answer = await apiClient.post<DeliveryValidation>('/product-delivery-notes/validate', body)
  return answer.body && typeof answer.body === 'object' ? answer.body : {}
}

export async function createDeliveryNote(body: unknown): Promise<void> {
  await apiClient.post('/product-delivery-notes', body)
  refreshTables()
}

export function deliveryNoteCancelPath(id: Id): string {
  return `/product-delivery-notes/${seg(id)}/cancel`
}

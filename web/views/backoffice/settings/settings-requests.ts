// The settings screens' requests that no service operation makes. Studio-scoped paths
// name no studio: the back end takes it from the request's studio header.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id, PagedList } from '@/services/models'
import type { OpeningHours } from './opening-hours'
import type { NotificationSettings } from './notification-flags'
import type { PassTypePrices, PricedStudio, PricesBody } from './pass-type-tiers'

const ALL_STUDIOS = 1000

export async function saveOpeningHours(hours: OpeningHours): Promise<void> {
  await apiClient.post('/studio/current/opening', hours)
}

export async function getNotificationSettings(): Promise<unknown> {
  return (await apiClient.get<unknown>('/studio/current/notification-settings')).body
}

export async function saveNotificationSettings(settings: NotificationSettings): Promise<void> {
  await apiClient.post('/studio/current/notification-settings', settings)
}

export async function getPassTypePrices(id: Id): Promise<PassTypePrices> {
  const body = (await apiClient.get<PassTypePrices>(`/pass-types/${seg(id)}/prices`)).body
  return body && typeof body === 'object' ? body : {}
}

export async function savePassTypePrices(id: Id, body: PricesBody): Promise<void> {
  await apiClient.post(`/pass-types/${seg(id)}/prices`, body)
}

/** The company's studios, one page of all of them. */
export async function getAllStudios(): Promise<PricedStudio[]> {
  const answer = await apiClient.get<
    PagedList<Record<string, unknown>> | Record<string, unknown>[]
  >('/studios', { query: { limit: ALL_STUDIOS } })
  const body = answer.body
  const rows = Array.isArray(body) ? body : Array.isArray(body?.items) ? body.items : []
  return rows.map((s) => ({
    id: String(s.id ?? ''),
    name: typeof s.name === 'string' ? s.name : '',
    minuteBasePrice: typeof s.minuteBasePrice === 'number' ? s.minuteBasePrice : null,
  }))
}

export async function deletePassType(id: Id): Promise<void> {
  await apiClient.delete(`/pass-types/${seg(id)}`)
}

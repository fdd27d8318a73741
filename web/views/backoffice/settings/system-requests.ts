// The system screens' requests that no service operation makes.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'

export interface SetupStatusItem {
  type: string
  configured: boolean
}

/** What the chosen studio still lacks of its configuration, in the back end's order. */
export async function getSetupStatus(): Promise<SetupStatusItem[]> {
  const body = (await apiClient.get<unknown>('/studio/current/is-completed')).body
  if (!Array.isArray(body)) return []
  return body
    .filter((i): i is Record<string, unknown> => !!i && typeof i === 'object')
    .map((i) => ({ type: String(i.type ?? ''), configured: i.configured === true }))
}

/** Asks the back end to fetch the exchange rates now. */
export async function syncCurrencyRates(): Promise<void> {
  await apiClient.post('/currencies/rates/sync')
}

export async function getCronJobs(): Promise<unknown[]> {
  const body = (await apiClient.get<unknown>('/cron-jobs')).body
  return Array.isArray(body) ? body : []
}

export interface BillingoStatus {
  configured: boolean
}

/** Whether the subcompany's invoicing account is set; the account itself is never answered. */
export async function getBillingoStatus(subcompanyId: string): Promise<BillingoStatus> {
  const body = (await apiClient.get<unknown>(`/subcompanies/${seg(subcompanyId)}/billingo`)).body
  return {
    configured: !!body && typeof body === 'object' && (body as BillingoStatus).configured === true,
  }
}

// The checkout's own back-end calls. Lists that come in an unexpected shape
// read as empty, so a half-known answer leaves a button out instead of
// breaking the screen.
import { apiClient } from '@/services/api-client'
import { apiServiceFactory } from '@/services/api-service-factory'
import { rowsOf } from '@/core/components/service-call'
import type { CheckoutRequest } from '@/core/stores/checkout-request'
import type { CashRegister, Terminal } from './checkout-summary'
import { isTerminalDevice } from './checkout-summary'
import { readCampaigns, type Campaign } from '@/core/campaigns/campaign-lists'

export interface CreatedCheckout {
  checkout: { id: string; status?: string; [field: string]: unknown }
  payment: { id?: string; mode?: string; amount?: number; [field: string]: unknown } | null
  sessions: unknown[]
  [field: string]: unknown
}

export async function validateCheckout(request: CheckoutRequest): Promise<unknown> {
  return (await apiClient.post('/checkouts/validate', request)).body
}

export async function createCheckout(request: CheckoutRequest): Promise<CreatedCheckout> {
  return (await apiClient.post<CreatedCheckout>('/checkouts', request)).body
}

/** The studio's cash registers; only those of type `cash_register` take cash. */
export async function loadCashRegisters(): Promise<CashRegister[]> {
  const answer = await apiServiceFactory.getService('machineApiService').getCashRegisters()
  return rowsOf(answer).filter((d) => d.type === 'cash_register') as unknown as CashRegister[]
}

/** The card terminals of the open cashier session. */
export async function loadSessionTerminals(): Promise<Terminal[]> {
  const body = (await apiClient.get('/cashier-sessions/current/pos-devices')).body
  return Array.isArray(body) ? (body as Terminal[]) : []
}

/** Whether the studio has any card terminal device at all. */
export async function studioHasTerminal(): Promise<boolean> {
  const answer = await apiServiceFactory.getService('machineApiService').getAll({ limit: 1000 })
  return rowsOf(answer).some(isTerminalDevice)
}

export async function loadRecommendations(): Promise<Array<Record<string, unknown>>> {
  const body = (await apiClient.get('/my/products/recommendations')).body
  return Array.isArray(body) ? (body as Array<Record<string, unknown>>) : []
}

/** The company's active campaigns, their conditions and rewards read as lists. */
export async function loadActiveCampaigns(): Promise<Campaign[]> {
  return readCampaigns((await apiClient.get('/loyalty/campaigns/active')).body)
}

/** The customer's last tanning session; none when there is none or it cannot be read. */
export async function loadLastSession(userId: string): Promise<Record<string, unknown> | null> {
  const body = (await apiClient.get('/browning-sessions/last', { query: { userId } })).body
  return body && typeof body === 'object' && !Array.isArray(body)
    ? (body as Record<string, unknown>)
    : null
}

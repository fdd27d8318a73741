// The bed dashboard's own back-end calls, beside the reservations of the cart module.
import { apiClient } from '@/services/api-client'
import { apiServiceFactory } from '@/services/api-service-factory'
import type { CashierSession, Id } from '@/services/models'
import { bedsOf, type Bed } from '@/core/sales/bed-grid'

const bedPath = (id: Id, verb: string) => `/devices/${encodeURIComponent(String(id))}/${verb}`

export async function loadBeds(): Promise<Bed[]> {
  return bedsOf(await apiServiceFactory.getService('machineApiService').getBeds())
}

/** The studio's open cashier session; an empty record when none is open. */
export async function loadOpenCashierSession(): Promise<CashierSession> {
  const body = (await apiClient.get<CashierSession | null>('/cashier-sessions')).body
  return body && typeof body === 'object' && body.id !== undefined && body.id !== null ? body : {}
}

/** The bed's start button, pressed from the station during the undressing phase. */
export async function pressStartButton(id: Id): Promise<void> {
  await apiClient.post(bedPath(id, 'button-press'))
}

export async function confirmCleaning(id: Id, elapsedSeconds: number): Promise<void> {
  await apiClient.post(bedPath(id, 'cleaning-reset'), { elapsedSeconds })
}

export function hardResetPath(id: Id): string {
  return bedPath(id, 'hard-reset')
}

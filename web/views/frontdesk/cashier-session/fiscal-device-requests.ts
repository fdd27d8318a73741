// The back end's fiscal endpoints of a cashier session: the register's status
// and journal, and the cashier's answer to a fiscal job, which the back end
// hands on to the gateway.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id } from '@/services/models'
import type { FiscalDeviceStatus, FiscalJournalEntry } from './fiscal-device-status'

const base = (cashierSessionId: Id) => `/cashier-sessions/${seg(cashierSessionId)}`
const job = (cashierSessionId: Id, jobId: string) =>
  `${base(cashierSessionId)}/fiscal-jobs/${seg(jobId)}`

export async function getFiscalDeviceStatus(cashierSessionId: Id): Promise<FiscalDeviceStatus> {
  return (await apiClient.get<FiscalDeviceStatus>(`${base(cashierSessionId)}/fiscal-device-status`))
    .body
}

/** The journal in the order the back end gives it; anything but a list counts as none. */
export async function getFiscalDeviceJournal(cashierSessionId: Id): Promise<FiscalJournalEntry[]> {
  const answer = await apiClient.get<unknown>(`${base(cashierSessionId)}/fiscal-device-journal`)
  return Array.isArray(answer.body) ? (answer.body as FiscalJournalEntry[]) : []
}

export async function confirmFiscalJob(
  cashierSessionId: Id,
  jobId: string,
  body: { outcome: 'done' | 'failed'; note?: string },
): Promise<void> {
  await apiClient.post(`${job(cashierSessionId, jobId)}/confirm`, body)
}

export async function cancelFiscalJob(cashierSessionId: Id, jobId: string): Promise<void> {
  await apiClient.post(`${job(cashierSessionId, jobId)}/cancel`)
}

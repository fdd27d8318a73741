// The open session's duties: today's to complete, the previous shift's to review.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id } from '@/services/models'

export interface CashierDuty {
  id: Id
  status?: string
  dayType?: string
  createdAt?: string
  reviewStatus?: string | null
  reviewedAt?: string | null
  media?: { id?: Id | null } | null
  duty?: {
    name?: string
    description?: string | null
    pictureNeeded?: boolean
    question?: string | null
    questionDescription?: string | null
    reworkable?: boolean
  } | null
}

export type ReviewAnswer = 'ok' | 'not_ok' | 'reworked'

const list = async (url: string): Promise<CashierDuty[]> => {
  const body = (await apiClient.get<unknown>(url)).body
  return Array.isArray(body) ? (body as CashierDuty[]) : []
}

export const getOpenSessionDuties = () => list('/cashier-sessions/duties')
export const getReviewableDuties = () => list('/cashier-sessions/duties/reviewables')

export async function completeDuty(id: Id): Promise<void> {
  await apiClient.post(`/cashier-sessions/duties/${seg(id)}/complete`)
}

export async function reviewDuty(
  id: Id,
  status: ReviewAnswer,
): Promise<Pick<CashierDuty, 'status' | 'reviewedAt' | 'reviewStatus'>> {
  const body = (
    await apiClient.post<unknown>(`/cashier-sessions/duties/${seg(id)}/review`, { status })
  ).body
  return body && typeof body === 'object' ? (body as CashierDuty) : {}
}

// The employees section's requests that no service operation makes; the documents' own are
// in core/documents.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id } from '@/services/models'

/** One employee, as the details dialog shows it. */
export async function getEmployee(id: Id): Promise<Record<string, unknown>> {
  const answer = await apiClient.get<Record<string, unknown>>(`/employees/${seg(id)}`)
  return answer.body
}

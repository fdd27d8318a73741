// The staff notices' and presences' requests that no service operation makes.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id } from '@/services/models'
import type { CleanedDevice, GoalProgress } from './staff-notices'

/** The beds marked cleaned during one cleaner presence; an answer that is no list is none. */
export async function getCleanedDevices(presenceId: Id): Promise<CleanedDevice[]> {
  const answer = await apiClient.get<unknown>(
    `/employee-presences/${seg(presenceId)}/cleaned-devices`,
  )
  return Array.isArray(answer.body) ? (answer.body as CleanedDevice[]) : []
}

/** The logged-in employee's goals with the progress of the current period. */
export async function getMyGoals(): Promise<GoalProgress[]> {
  const answer = await apiClient.get<unknown>('/my/employee-goals')
  return Array.isArray(answer.body) ? (answer.body as GoalProgress[]) : []
}

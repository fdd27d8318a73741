// The salary screen's requests that no service operation makes.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id } from '@/services/models'
import type { SalaryPeriodReport } from './salary-figures'

export interface Period {
  /** YYYY-MM-DD, both days included. */
  from: string
  to: string
}

export async function getSalaryReport(employeeId: Id, period: Period): Promise<SalaryPeriodReport> {
  const answer = await apiClient.get<SalaryPeriodReport>(`/cash-flow/salaries/${seg(employeeId)}`, {
    query: { from: period.from, to: period.to },
  })
  return answer.body ?? {}
}

export async function recordSalaryPayout(
  employeeId: Id,
  payout: Period & { amount: number },
): Promise<void> {
  await apiClient.post(`/cash-flow/salaries/${seg(employeeId)}/cashout`, {
    amount: payout.amount,
    from: payout.from,
    to: payout.to,
  })
}

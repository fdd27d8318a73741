// Loads one employee's period: the report, then each session's checkouts, cash
// movements and salary payouts, all at once. One generation number guards every
// answer, so an answer for an earlier employee or period is dropped and only the
// newest load ends the spinner, 2 s after its requests have settled. A failed
// request marks the period incomplete instead of leaving partial sums as totals.
import { computed, ref, shallowRef } from 'vue'
import { apiServiceFactory } from '@/services/api-service-factory'
import type { Id, PagedList } from '@/services/models'
import { periodFigures, type SalaryPeriodReport, type SessionLists } from './salary-figures'
import { getSalaryReport, type Period } from './salary-requests'

/** How long the spinner stays after the last answer, so the figures appear at once. */
export const SETTLE_MS = 2000
const WHOLE_LIST = 10000
const PAYOUTS = 100

function itemsOf<T>(answer: unknown): T[] {
  if (Array.isArray(answer)) return answer as T[]
  const items = (answer as PagedList<T> | null)?.items
  return Array.isArray(items) ? items : []
}

export function useSalaryPeriod(wait: (ms: number) => Promise<void> = delay) {
  const report = shallowRef<SalaryPeriodReport | null>(null)
  const lists = shallowRef<Record<string, SessionLists>>({})
  const loading = ref(false)
  const incomplete = ref(false)
  const hourlyRate = ref<unknown>(0)
  let generation = 0

  const figures = computed(() =>
    report.value
      ? periodFigures(report.value, new Map(Object.entries(lists.value)), hourlyRate.value)
      : null,
  )

  async function load(employeeId: Id, rate: unknown, period: Period): Promise<void> {
    const mine = ++generation
    const current = () => mine === generation
    lists.value = {}
    loading.value = true
    incomplete.value = false
    let failed = false
    try {
      const answer = await getSalaryReport(employeeId, period)
      if (!current()) return
      report.value = answer
      hourlyRate.value = rate
      const sessions = cashierSessions()
      const apply = (id: string, part: keyof SessionLists) => (answer: unknown) => {
        if (!current()) return
        const have = lists.value[id] ?? { checkouts: [], cashMovements: [], salaries: [] }
        lists.value = { ...lists.value, [id]: { ...have, [part]: itemsOf(answer) } }
      }
      await Promise.all(
        (answer.sessions ?? []).flatMap((s) => {
          const id = String(s.id)
          const context = { id: s.id }
          return [
            sessions.getCheckouts({ limit: WHOLE_LIST }, context).then(apply(id, 'checkouts')),
            sessions.getCashInOut({ limit: WHOLE_LIST }, context).then(apply(id, 'cashMovements')),
            sessions.getSalaries({ limit: PAYOUTS }, context).then(apply(id, 'salaries')),
          ]
        }),
      )
    } catch {
      failed = true
    }
    if (!current()) return
    await wait(SETTLE_MS)
    if (!current()) return
    incomplete.value = failed
    loading.value = false
  }

  return { report, lists, loading, incomplete, figures, load }
}

function cashierSessions() {
  return apiServiceFactory.getService('cashierSessionApiService')
}

function delay(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms))
}

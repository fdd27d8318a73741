// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, reactive, ref } from 'vue'
import { ApiFailure } from '@/services/http-client'
import type { DashboardViewProps } from '../dashboard-views'

interface Call {
  path: string
  query: Record<string, unknown>
  resolve: (body: unknown) => void
  reject: (failure: unknown) => void
}
const calls: Call[] = []
vi.mock('@/services/api-service', () => ({
  getBody: (path: string, options: { query: Record<string, unknown> }) =>
    new Promise((resolve, reject) => calls.push({ path, query: options.query, resolve, reject })),
}))

const {
  useBusinessSummaryReport,
  useDailyOverviewReport,
  useDiscountedSalesReport,
  useEmailStatsReport,
} = await import('./report-loader')

const settle = async () => {
  for (let i = 0; i < 3; i += 1) await nextTick()
}
const empty = () => ({ items: [] as string[], total: 0 })
function inputs(extra: Partial<DashboardViewProps> = {}) {
  return reactive<DashboardViewProps>({
    selectedStudio: null,
    dateFrom: '2025-03-01',
    dateTo: '2025-03-31',
    reload: { period: 0, studio: 0 },
    ...extra,
  })
}
const failure = (body: unknown) =>
  new ApiFailure('answer', 'Request failed with status code 500', {
    status: 500,
    body,
    headers: {},
  } as never)

const scope = effectScope()
afterEach(() => {
  calls.length = 0
})

describe('report loaders', () => {
  it('asks for the period without a studio key, and with the id once one is chosen', async () => {
    const view = inputs()
    scope.run(() => useBusinessSummaryReport('revenue', view, empty))
    view.selectedStudio = { id: 's-2', name: 'Buda' }
    await settle()
    expect(calls.map((c) => [c.path, c.query])).toEqual([
      ['/dashboard/business-summary/revenue', { from: '2025-03-01', to: '2025-03-31' }],
      [
        '/dashboard/business-summary/revenue',
        { from: '2025-03-01', to: '2025-03-31', studio: 's-2' },
      ],
    ])
    expect('studio' in calls[0]!.query).toBe(false)
  })

  it('sends nothing while a date is missing and holds the empty value', async () => {
    const view = inputs({ dateTo: null })
    const report = scope.run(() => useDiscountedSalesReport(view, empty))!
    await settle()
    expect(calls).toHaveLength(0)
    expect(report.data.value).toEqual(empty())
    expect([report.loading.value, report.error.value]).toEqual([false, ''])
  })

  it('keeps the newest answer when two loads are answered in reverse order', async () => {
    const view = inputs()
    const report = scope.run(() => useDailyOverviewReport('sales-summary', view, empty))!
    view.dateFrom = '2025-03-15'
    await settle()
    expect(calls).toHaveLength(2)
    expect(report.loading.value).toBe(true)
    calls[1]!.resolve({ items: ['newer'], total: 2 })
    await settle()
    expect(report.data.value).toEqual({ items: ['newer'], total: 2 })
    expect(report.loading.value).toBe(false)
    calls[0]!.resolve({ items: ['older'], total: 1 })
    await settle()
    expect(report.data.value).toEqual({ items: ['newer'], total: 2 })

    // A late failure of an older load neither blanks the data nor shows its error.
    view.dateTo = '2025-03-20'
    await settle()
    view.dateTo = '2025-03-21'
    await settle()
    calls[3]!.resolve({ items: ['newest'], total: 3 })
    calls[2]!.reject(failure({ message: 'régi hiba' }))
    await settle()
    expect([report.data.value.total, report.error.value, report.loading.value]).toEqual([
      3,
      '',
      false,
    ])
  })

  it.each([
    ['the answer’s message', { message: 'Nincs jogosultság' }, 'Nincs jogosultság'],
    ['a list of messages', { message: ['a', 'b'] }, 'a, b'],
    [
      'the family’s text without one',
      undefined,
      'Nem sikerült betölteni az üzlet összesítő adatait.',
    ],
  ])('shows %s after a failure and falls back to the empty value', async (_n, body, text) => {
    const report = scope.run(() => useBusinessSummaryReport('revenue', inputs(), empty))!
    await settle()
    calls[0]!.reject(failure(body))
    await settle()
    expect([report.error.value, report.data.value, report.loading.value]).toEqual([
      text,
      empty(),
      false,
    ])
  })

  it('reloads on an equal value set again, and the e-mail report only on the period', async () => {
    const view = inputs()
    scope.run(() => {
      useBusinessSummaryReport('revenue', view, empty)
      useEmailStatsReport(view, empty)
    })
    await settle()
    view.reload = { period: 0, studio: 1 }
    await settle()
    view.reload = { period: 1, studio: 1 }
    await settle()
    const paths = calls.map((c) => c.path.split('/').pop())
    expect(paths).toEqual(['revenue', 'email-stats', 'revenue', 'revenue', 'email-stats'])
    expect(
      calls.filter((c) => c.path.endsWith('email-stats')).every((c) => !('studio' in c.query)),
    ).toBe(true)
  })

  it('holds a gated load until the panel has been seen, then sends it once', async () => {
    const view = inputs()
    const seen = ref(false)
    scope.run(() => useDailyOverviewReport('discounts', view, empty, seen))
    for (const day of ['2025-03-02', '2025-03-03', '2025-03-04']) {
      view.dateFrom = day
      await settle()
    }
    expect(calls).toHaveLength(0)
    seen.value = true
    await settle()
    expect(calls.map((c) => c.query.from)).toEqual(['2025-03-04'])
  })
})

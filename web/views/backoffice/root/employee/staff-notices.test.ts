import { afterEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { apiServiceFactory } from '@/services/api-service-factory'
import { stubFetch } from '@/services/testing/fetch-stub'
import { DataTableUtils } from '@/lib/data-table-utils'
import { donutSlices, presenceName, presenceSeconds, progressText } from './staff-notices'

describe('presence duration', () => {
  it.each([
    [
      'an hour and two minutes',
      '2026-03-02T07:00:00Z',
      '2026-03-02T08:02:05Z',
      3725,
      '1 óra 02 perc',
    ],
    ['under a minute', '2026-03-02T07:00:00Z', '2026-03-02T07:00:59Z', 59, '0 óra 00 perc'],
    ['an end before the start', '2026-03-02T07:00:00Z', '2026-03-02T06:00:00Z', 0, '0 óra 0 perc'],
    [
      'half a second, rounded',
      '2026-03-02T07:00:00.000Z',
      '2026-03-02T07:00:00.600Z',
      1,
      '0 óra 00 perc',
    ],
  ])('%s', (_case, start, end, seconds, text) => {
    expect(presenceSeconds(start, end)).toBe(seconds)
    expect(DataTableUtils.tanningBedRunningTimeFormatter(seconds)).toBe(text)
  })

  it.each([
    ['an open presence', '2026-03-02T07:00:00Z', null],
    ['no start', undefined, '2026-03-02T07:00:00Z'],
    ['a start that is no time', 'tegnap', '2026-03-02T07:00:00Z'],
    ['an end that is no time', '2026-03-02T07:00:00Z', { at: 1 }],
  ])('none for %s', (_case, start, end) => {
    expect(presenceSeconds(start, end)).toBeUndefined()
  })
})

describe('whose presence it is', () => {
  const reka = { firstName: 'Réka', lastName: 'Balogh' }
  const tamas = { firstName: 'Tamás', lastName: 'Farkas' }
  it.each([
    [
      'the employee’s account first',
      { employee: { ...tamas, user: reka }, user: tamas },
      'Réka Balogh',
    ],
    ['then the employee', { employee: tamas, user: reka }, 'Tamás Farkas'],
    ['then the user', { user: reka }, 'Réka Balogh'],
    ['a missing last name', { user: { firstName: 'Réka' } }, 'N/A'],
    ['a guest without any', {}, 'Vendég'],
  ])('%s', (_case, presence, name) => {
    expect(presenceName(presence)).toBe(name)
  })
})

describe('the progress donut', () => {
  it.each([
    ['one of four', 1, [1, 3], '1 / 4'],
    ['none yet', 0, [0, 4], '0 / 4'],
    ['beyond the count, filled and never negative', 5, [4, 0], '5 / 4'],
    ['no progress given', undefined, [0, 4], '0 / 4'],
  ])('%s', (_case, progress, [done, missing], text) => {
    const item = { goal: { repeat: 4 }, progress }
    expect(donutSlices(item)).toEqual([
      { name: 'done', total: done },
      { name: 'missing', total: missing },
    ])
    expect(progressText(item)).toBe(text)
  })
})

describe('a new goal’s days', () => {
  // Given back as the run had it: a zone put back by assignment becomes the text "undefined"
  // (UTC) when the run had none, for every file this worker runs next.
  afterEach(() => {
    vi.unstubAllEnvs()
    vi.unstubAllGlobals()
  })

  it.each(['Europe/Budapest', 'America/Los_Angeles', 'Pacific/Kiritimati'])(
    'go as the chosen day at 00:00 UTC in %s',
    async (timeZone) => {
      vi.stubEnv('TZ', timeZone)
      setActivePinia(createPinia())
      const f = stubFetch({ status: 201, body: { id: 'g' } })
      const goals = apiServiceFactory.getService('employeeGoalApiService')
      await goals.create({ name: 'Cél', start: '2025-03-15', end: '2025-07-15' })
      expect(f.calls[0]!.body).toMatchObject({
        start: '2025-03-15T00:00:00.000Z',
        end: '2025-07-15T00:00:00.000Z',
      })
    },
  )
})

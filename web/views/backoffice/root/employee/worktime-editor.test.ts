// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { yearChoices } from '@/core/components/month-choice'
import type { Id } from '@/services/models'
import {
  cardTone,
  fillFromShiftTypes,
  newShift,
  searched,
  withoutCard,
  type RotaStudio,
  type Shift,
  type ShiftSaveItem,
  type StudioSetup,
} from './worktime-editor'
import { useWorktimeEditor, type WorktimeRequests } from './worktime-editor-state'
import { monthColumns } from './worktime-month'

const A = { id: 'jt-a', name: 'A' }
const studioA: RotaStudio = { id: 's-a', name: 'A', subcompany: { id: 'c-1' } }
const studioB: RotaStudio = { id: 's-b', name: 'B', subcompany: { id: 'c-1' } }
const month = { year: 2025, month: 3 }
const morning = { fromHours: 8, fromMinutes: 0, toHours: 14, toMinutes: 0 }
const shift = (studio: RotaStudio, day: number, extra: Partial<Shift> = {}): Shift => ({
  ...newShift(studio, month, day, morning, null),
  ...extra,
})

describe('the fill from shift types', () => {
  const everyDay = { ...morning, name: 'Reggel' }
  const setups: Record<string, StudioSetup> = {
    's-a': {
      types: [{ ...everyDay, jobTypeRequirements: [{ jobTypeId: 'jt-a', amount: 2 }] }],
      jobTypes: [A],
    },
    's-b': {
      types: [{ ...everyDay, saturdayEnabled: false, jobTypeRequirements: [] }],
      jobTypes: [],
    },
  }
  // 1 March 2025 is a Saturday, 2 March a Sunday.
  const days = monthColumns(2025, 3).slice(0, 2)
  const fill = (shifts: Shift[], studios = [studioA, studioB]) =>
    fillFromShiftTypes(shifts, studios, (id) => setups[String(id)], month, days)
  const cell = (list: Shift[], studio: RotaStudio, day: number) =>
    list.filter((s) => s.studio.id === studio.id && s.day === day)

  it('adds what a requirement lacks, one without a job type for a type without requirements, nothing on an off day', () => {
    const existing = [
      shift(studioA, 1, { jobType: A }),
      shift(studioA, 1, { jobType: A, toHours: 15 }),
    ]
    const filled = fill(existing)
    // One matching A on day 1 needs one more; the 08:00-15:00 shift does not count.
    expect(cell(filled, studioA, 1).filter((s) => s.toHours === 14)).toHaveLength(2)
    expect(cell(filled, studioA, 2)).toHaveLength(2)
    expect(cell(filled, studioA, 2).every((s) => s.jobType?.id === 'jt-a')).toBe(true)
    expect(cell(filled, studioB, 1)).toHaveLength(0)
    expect(cell(filled, studioB, 2).map((s) => s.jobType)).toEqual([null])
    expect(fill(filled)).toHaveLength(filled.length)
  })

  it('fills a studio whatever rows are shown', () => {
    // The studio list, not the shown rows, decides what is filled.
    expect(cell(fill([], [studioB]), studioB, 2)).toHaveLength(1)
  })
})

describe('cards', () => {
  it('removes exactly the card at its place and keeps the others in order', () => {
    const list = [
      shift(studioA, 1, { id: '1' }),
      shift(studioB, 1, { id: 'x' }),
      shift(studioA, 1, { id: '2' }),
      shift(studioA, 1, { id: '3' }),
    ]
    expect(withoutCard(list, 's-a', 1, 1).map((s) => s.id)).toEqual(['1', 'x', '3'])
  })

  it.each([
    ['no one', {}, 'yellow'],
    ['assigned', { employee: { id: 'e', subcompany: { id: 'c-1' } }, status: 'draft' }, 'blue'],
    ['accepted', { employee: { id: 'e', subcompany: { id: 'c-1' } }, status: 'approved' }, 'green'],
    [
      'of another company',
      { employee: { id: 'e', subcompany: { id: 'c-2' } }, status: 'approved' },
      'red',
    ],
    ['of no company', { employee: { id: 'e' } }, 'red'],
  ] as const)('is coloured for %s', (_case, extra, tone) => {
    expect(cardTone(shift(studioA, 1, extra as Partial<Shift>))).toBe(tone)
  })

  it('finds candidates whatever the case of the search', () => {
    const list = [
      { id: 1, user: { fullName: 'Kiss Éva' } },
      { id: 2, user: { fullName: 'Nagy Ádám' } },
    ]
    expect(searched(list, 'KISS').map((c) => c.id)).toEqual([1])
    expect(searched(list, '')).toHaveLength(2)
  })
})

it('offers every year from 2024 through the next one', () => {
  expect(yearChoices(new Date(2025, 5, 1))).toEqual(['2024', '2025', '2026'])
  expect(yearChoices(new Date(2027, 0, 1))).toEqual(['2024', '2025', '2026', '2027', '2028'])
})

interface Deferred<T> {
  promise: Promise<T>
  resolve: (v: T) => void
  reject: (e: unknown) => void
}
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void
  let reject!: (e: unknown) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

function editorWith(overrides: Partial<WorktimeRequests> = {}) {
  const saves: Array<{ month: string; items: ShiftSaveItem[]; answer: Deferred<Shift[]> }> = []
  const monthLoads: Array<{ month: string; answer: Deferred<Shift[]> }> = []
  const failures: unknown[] = []
  const requests: WorktimeRequests = {
    studios: async () => [studioA, studioB, { id: 's-i', name: 'INTERNAL_Raktár' }],
    shownStudios: async () => undefined,
    saveShownStudios: async () => undefined,
    shiftTypes: async () => [],
    jobTypes: async () => [A],
    employees: async () => [],
    shifts: (m) => {
      const answer = deferred<Shift[]>()
      monthLoads.push({ month: `${m.year}-${m.month}`, answer })
      return answer.promise
    },
    save: (m, items) => {
      const answer = deferred<Shift[]>()
      saves.push({ month: `${m.year}-${m.month}`, items, answer })
      return answer.promise
    },
    autofill: async () => [],
    announce: async () => ({ id: 'n-1' }),
    ...overrides,
  }
  const editor = useWorktimeEditor({
    requests,
    failed: (f) => failures.push(f),
    start: { year: '2025', month: '3' },
  })
  return { editor, saves, monthLoads, failures }
}

// Lets every answer already given run through (no timer is waited for).
const flush = () => new Promise<void>((done) => setTimeout(done, 0)).then(() => nextTick())
const stored = (items: ShiftSaveItem[]): Shift[] =>
  items.map((it, i) => ({
    ...newShift({ id: it.studioId }, month, it.day, it, null),
    id: (it.id ?? `new-${i}`) as Id,
  }))
const times = (h: number) => ({ fromHours: h, fromMinutes: 0, toHours: h + 1, toMinutes: 0 })

describe('the editor', () => {
  it('drops the internal stores and shows every studio without a stored choice', async () => {
    const { editor, monthLoads } = editorWith()
    const started = editor.start()
    await flush()
    monthLoads[0]!.answer.resolve([])
    await started
    expect(editor.studios.value.map((s) => s.id)).toEqual(['s-a', 's-b'])
    expect(editor.shownStudios.value).toEqual(['s-a', 's-b'])
  })

  it('saves one at a time, the save after a slow one carrying every edit made meanwhile', async () => {
    const { editor, saves, monthLoads } = editorWith()
    const started = editor.start()
    await flush()
    monthLoads[0]!.answer.resolve([])
    await started
    void editor.add(studioA, 1, times(8), '')
    await flush()
    expect(saves).toHaveLength(1)
    void editor.add(studioA, 2, times(9), 'jt-a')
    void editor.add(studioB, 3, times(10), '')
    await flush()
    // Nothing more goes out while the first save is answered slowly.
    expect(saves).toHaveLength(1)
    saves[0]!.answer.resolve(stored(saves[0]!.items))
    await flush()
    expect(saves).toHaveLength(2)
    expect(saves[1]!.items).toEqual([
      { id: 'new-0', studioId: 's-a', day: 1, ...times(8) },
      { studioId: 's-a', day: 2, ...times(9), jobTypeId: 'jt-a' },
      { studioId: 's-b', day: 3, ...times(10) },
    ])
    saves[1]!.answer.resolve(stored(saves[1]!.items))
    await editor.settled()
    expect(editor.shifts.value.map((s) => s.id)).toEqual(['new-0', 'new-1', 'new-2'])
  })

  it('changes nothing while the chosen month loads, or after its load failed', async () => {
    const { editor, saves, monthLoads, failures } = editorWith()
    const started = editor.start()
    await flush()
    monthLoads[0]!.answer.resolve([shift(studioA, 1, { id: 'march' })])
    await started
    editor.month.value = '4'
    await flush()
    expect(editor.editable.value).toBe(false)
    expect(editor.shifts.value).toEqual([])
    await editor.add(studioA, 1, times(8), '')
    await editor.fillFromTypes()
    expect(saves).toHaveLength(0)
    monthLoads[1]!.answer.reject(new Error('down'))
    await flush()
    expect(editor.notLoaded.value).toBe(true)
    await editor.remove('s-a', 1, 0)
    expect(saves).toHaveLength(0)
    expect(failures).toHaveLength(0)
  })

  it('sends a save still waiting when the month is left with the list it was made on', async () => {
    const { editor, saves, monthLoads } = editorWith()
    const started = editor.start()
    await flush()
    monthLoads[0]!.answer.resolve([])
    await started
    void editor.add(studioA, 1, times(8), '')
    await flush()
    void editor.add(studioA, 2, times(9), '')
    editor.month.value = '4'
    saves[0]!.answer.resolve(stored(saves[0]!.items))
    await flush()
    expect(saves.map((s) => [s.month, s.items.length])).toEqual([
      ['2025-3', 1],
      ['2025-3', 2],
    ])
  })

  it('reports a failed save and says the list is not saved', async () => {
    const { editor, saves, monthLoads, failures } = editorWith()
    const started = editor.start()
    await flush()
    monthLoads[0]!.answer.resolve([])
    await started
    void editor.add(studioA, 1, times(8), '')
    await flush()
    saves[0]!.answer.reject(new Error('refused'))
    await editor.settled()
    expect(failures).toHaveLength(1)
    expect(editor.lastSaveFailed.value).toBe(true)
    expect(editor.busy.value).toBe(false)
    expect(editor.shifts.value).toHaveLength(1)
  })

  it('announces only a stored shift, keeping the notice on it', async () => {
    const { editor, monthLoads } = editorWith()
    const started = editor.start()
    await flush()
    monthLoads[0]!.answer.resolve([shift(studioA, 1, { id: 's1' }), shift(studioA, 1)])
    await started
    await editor.announce(editor.shifts.value[1]!)
    expect(editor.shifts.value[1]!.news).toBeNull()
    await editor.announce(editor.shifts.value[0]!)
    expect(editor.shifts.value[0]!.news).toEqual({ id: 'n-1' })
  })
})

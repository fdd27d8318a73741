// The monthly rota's state as the editor works it: the studios with their shift
// types and job types, the employees, the chosen month's shifts, and every change
// saved as the whole month. Saves and fills by availability run one at a time in
// the order asked; edits made while a save is out are sent together by one later
// save, so the latest list is what ends up stored. Nothing can be changed until
// the chosen month's list is on screen.
import { computed, ref, watch } from 'vue'
import { INTERNAL_PREFIX } from '@/core/header/header-state'
import { monthKey, monthOf, useMonthList, type MonthChoice } from '@/core/components/month-choice'
import type { Id } from '@/services/models'
import {
  adoptIds,
  NO_CANDIDATES,
  fillFromShiftTypes,
  newShift,
  saveItems,
  withoutCard,
  type RotaEmployee,
  type RotaJobType,
  type RotaStudio,
  type Shift,
  type ShiftCandidates,
  type ShiftSaveItem,
  type StudioSetup,
  type Times,
} from './worktime-editor'
import { monthColumns } from './worktime-month'

export interface WorktimeRequests {
  studios(): Promise<RotaStudio[]>
  shownStudios(): Promise<string[] | undefined>
  saveShownStudios(ids: string[]): Promise<void>
  shiftTypes(studioId: Id): Promise<StudioSetup['types']>
  jobTypes(studioId: Id): Promise<RotaJobType[]>
  employees(): Promise<RotaEmployee[]>
  shifts(month: MonthChoice): Promise<Shift[]>
  save(month: MonthChoice, items: ShiftSaveItem[]): Promise<Shift[]>
  autofill(month: MonthChoice, studioId: Id): Promise<Shift[]>
  announce(shiftId: Id): Promise<{ id?: Id | null }>
}

export type SetupState = 'loading' | 'ready' | 'failed'

export function useWorktimeEditor(options: {
  requests: WorktimeRequests
  /** Shows a failed save, fill or load. */
  failed: (failure: unknown) => void
  start?: MonthChoice
}) {
  const { requests } = options
  const setup = ref<SetupState>('loading')
  const studios = ref<RotaStudio[]>([])
  const setups = ref<Record<string, StudioSetup>>({})
  const employees = ref<RotaEmployee[]>([])
  const shownStudios = ref<string[]>([])
  const preferenceSaving = ref(0)
  const fillRunning = ref(false)
  const autofilling = ref(0)
  const saving = ref(false)
  const lastSaveFailed = ref(false)

  const month = useMonthList<Shift>({
    load: (m) => requests.shifts(m),
    start: options.start ?? monthOf(new Date()),
    follow: false,
  })
  const shifts = month.items

  const numbers = computed(() => ({
    year: Number(month.year.value),
    month: Number(month.month.value),
  }))
  const days = computed(() => monthColumns(numbers.value.year, numbers.value.month))
  const busy = computed(
    () =>
      setup.value === 'loading' ||
      month.loading.value ||
      saving.value ||
      autofilling.value > 0 ||
      preferenceSaving.value > 0,
  )
  /** The chosen month's shifts are on screen and no fill by availability is out. */
  const editable = computed(
    () => setup.value === 'ready' && month.ready.value && autofilling.value === 0,
  )
  /** Neither the set-up nor the chosen month could be loaded. */
  const notLoaded = computed(() => setup.value === 'failed' || month.failed.value)

  // One request that changes the stored month at a time, in the order asked.
  let chain: Promise<void> = Promise.resolve()
  function serial(job: () => Promise<void>): Promise<void> {
    const run = chain.then(job)
    chain = run.catch(() => undefined)
    return run
  }

  // A save waiting to start sends the list as it is when it starts; once the month
  // is left, what that month last held is kept for it.
  interface WaitingSave {
    key: string
    month: MonthChoice
    frozen?: Shift[]
  }
  let saveWaiting = null as WaitingSave | null

  function save(): Promise<void> {
    const m = month.shown.value
    if (!m) return Promise.resolve()
    if (saveWaiting) return chain
    const waiting: WaitingSave = { key: monthKey(m), month: m }
    saveWaiting = waiting
    return serial(async () => {
      saveWaiting = null
      const onScreen = month.shown.value !== null && monthKey(month.shown.value) === waiting.key
      const sent = waiting.frozen ?? (onScreen ? [...shifts.value] : null)
      if (!sent) return
      saving.value = true
      try {
        const answer = await requests.save(waiting.month, saveItems(sent))
        lastSaveFailed.value = false
        const still = month.shown.value !== null && monthKey(month.shown.value) === waiting.key
        if (!still) return
        // A later save will carry the newer list; until then keep it, with the ids given.
        if (saveWaiting) adoptIds(sent, answer)
        else shifts.value = answer
      } catch (failure) {
        lastSaveFailed.value = true
        options.failed(failure)
      } finally {
        saving.value = false
      }
    })
  }

  function change(next: Shift[]): Promise<void> {
    if (!editable.value) return Promise.resolve()
    shifts.value = next
    return save()
  }

  function add(studio: RotaStudio, day: number, times: Times, jobTypeId: string): Promise<void> {
    const jobType =
      setups.value[String(studio.id)]?.jobTypes.find((j) => String(j.id) === jobTypeId) ?? null
    return change([...shifts.value, newShift(studio, numbers.value, day, times, jobType)])
  }

  function remove(studioId: Id, day: number, position: number): Promise<void> {
    return change(withoutCard(shifts.value, studioId, day, position))
  }

  function assign(shift: Shift, employee: RotaEmployee | null): Promise<void> {
    if (!editable.value) return Promise.resolve()
    const known = employee
      ? (employees.value.find((e) => String(e.id) === String(employee.id)) ?? employee)
      : null
    shift.employee = known
    return change([...shifts.value])
  }

  async function fillFromTypes(): Promise<void> {
    if (!editable.value || fillRunning.value) return
    fillRunning.value = true
    try {
      await change(
        fillFromShiftTypes(
          shifts.value,
          studios.value,
          (id) => setups.value[String(id)],
          numbers.value,
          days.value,
        ),
      )
    } finally {
      fillRunning.value = false
    }
  }

  function fillByAvailability(studioId: Id): Promise<void> {
    const m = month.shown.value
    if (!editable.value || !m) return Promise.resolve()
    autofilling.value++
    return serial(async () => {
      try {
        const answer = await requests.autofill(m, studioId)
        if (month.shown.value && monthKey(month.shown.value) === monthKey(m)) shifts.value = answer
      } catch (failure) {
        options.failed(failure)
      } finally {
        autofilling.value--
      }
    })
  }

  /** Announces an open shift; one not stored yet has nothing to announce. */
  async function announce(shift: Shift): Promise<void> {
    const id = shift.id
    if (id === undefined || id === null || id === '') return
    const news = await requests.announce(id)
    const onScreen = shifts.value.find((s) => String(s.id) === String(id))
    if (onScreen) onScreen.news = news
  }

  async function toggleStudio(studioId: Id): Promise<void> {
    const id = String(studioId)
    const at = shownStudios.value.indexOf(id)
    shownStudios.value =
      at >= 0 ? shownStudios.value.filter((s) => s !== id) : [...shownStudios.value, id]
    preferenceSaving.value++
    try {
      await requests.saveShownStudios([...shownStudios.value])
    } catch {
      // the choice stays on this screen
    } finally {
      preferenceSaving.value--
    }
  }

  async function loadSetup(): Promise<void> {
    setup.value = 'loading'
    try {
      const all = (await requests.studios()).filter(
        (s) => !String(s.name ?? '').includes(INTERNAL_PREFIX),
      )
      studios.value = all
      let stored: string[] | undefined
      try {
        stored = await requests.shownStudios()
      } catch {
        stored = undefined
      }
      shownStudios.value = stored ?? all.map((s) => String(s.id))
      const loaded: Record<string, StudioSetup> = {}
      for (const studio of all) {
        const types = await requests.shiftTypes(studio.id)
        const jobTypes = await requests.jobTypes(studio.id)
        loaded[String(studio.id)] = { types, jobTypes }
      }
      setups.value = loaded
      employees.value = await requests.employees()
      setup.value = 'ready'
    } catch (failure) {
      setup.value = 'failed'
      options.failed(failure)
    }
  }

  // A month left with a save still waiting keeps that save for its own list.
  watch(
    [month.year, month.month],
    () => {
      if (saveWaiting && !saveWaiting.frozen) saveWaiting.frozen = [...shifts.value]
      if (setup.value === 'ready') void month.reload()
    },
    { flush: 'sync' },
  )

  async function start(): Promise<void> {
    await loadSetup()
    if (setup.value === 'ready') await month.reload()
  }

  return {
    year: month.year,
    month: month.month,
    numbers,
    days,
    studios,
    setups,
    employees,
    shownStudios,
    shifts,
    setup,
    monthLoading: month.loading,
    busy,
    editable,
    notLoaded,
    fillRunning,
    lastSaveFailed,
    start,
    /** Settles once every save and fill asked so far has answered. */
    settled: () => chain,
    add,
    remove,
    assign,
    fillFromTypes,
    fillByAvailability,
    announce,
    toggleStudio,
  }
}

export type WorktimeEditor = ReturnType<typeof useWorktimeEditor>

/**
 * The candidates of the shift whose avatar was clicked last, loaded only when that
 * shift changes; a shift not stored yet asks for those of `unsaved`. A failed load
 * keeps the candidates shown before.
 */
export function useShiftCandidates(load: (shiftId: Id) => Promise<ShiftCandidates>) {
  const chosen = ref<string | null>(null)
  const candidates = ref<ShiftCandidates>(NO_CANDIDATES)
  const loading = ref(false)
  const search = ref('')
  let asked = 0

  async function choose(shift: Shift): Promise<void> {
    const id =
      shift.id === undefined || shift.id === null || shift.id === '' ? 'unsaved' : String(shift.id)
    if (id === chosen.value) return
    chosen.value = id
    const mine = ++asked
    loading.value = true
    try {
      const answer = await load(id)
      if (mine === asked) candidates.value = { ...NO_CANDIDATES, ...answer }
    } catch {
      // the candidates shown before stay
    } finally {
      if (mine === asked) loading.value = false
    }
  }

  return { chosen, candidates, loading, search, choose }
}

export type ShiftCandidatesState = ReturnType<typeof useShiftCandidates>

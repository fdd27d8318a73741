// The year and month a month-scoped screen works on, as the texts the back end
// takes ("2025", "3": the month without a leading zero), the choices its two
// selects offer, and a month's list loaded so that only the chosen month's
// answer is ever shown.
import { computed, ref, watch, type Ref } from 'vue'

export interface MonthChoice {
  year: string
  month: string
}

/** The first year the rota screens offer. */
export const FIRST_YEAR = 2024

/** From the first year through the next one, so this year and the next are always there. */
export function yearChoices(today: Date): string[] {
  const last = Math.max(today.getFullYear() + 1, FIRST_YEAR + 2)
  return Array.from({ length: last - FIRST_YEAR + 1 }, (_, i) => String(FIRST_YEAR + i))
}

export const MONTH_CHOICES: readonly string[] = Array.from({ length: 12 }, (_, i) => String(i + 1))

export function monthOf(day: Date): MonthChoice {
  return { year: String(day.getFullYear()), month: String(day.getMonth() + 1) }
}

export const monthKey = (m: MonthChoice) => `${m.year}-${m.month}`

export interface MonthList<T> {
  year: Ref<string>
  month: Ref<string>
  /** The list of the month named by `shown`; empty until a month has loaded. */
  items: Ref<T[]>
  /** The month whose list `items` holds, once loaded; null while the chosen month loads or failed. */
  shown: Ref<MonthChoice | null>
  loading: Ref<boolean>
  failed: Ref<boolean>
  /** The chosen month's list is on screen: only then may it be edited. */
  ready: Ref<boolean>
  reload: () => Promise<void>
}

/**
 * A month's list that follows the two selects. A change of month takes the old
 * list off at once (it would otherwise be edited and saved as the new month's),
 * and an answer that comes after the choice moved on is dropped.
 */
export function useMonthList<T>(options: {
  load: (month: MonthChoice) => Promise<T[]>
  start?: MonthChoice
  /** Load the chosen month at once and on every change (default); otherwise only on reload. */
  follow?: boolean
}): MonthList<T> {
  const start = options.start ?? monthOf(new Date())
  const year = ref(start.year)
  const month = ref(start.month)
  const items = ref([]) as Ref<T[]>
  const shown = ref<MonthChoice | null>(null)
  const loading = ref(false)
  const failed = ref(false)
  let asked = 0

  async function reload() {
    const wanted = { year: year.value, month: month.value }
    const mine = ++asked
    shown.value = null
    items.value = []
    failed.value = false
    loading.value = true
    try {
      const list = await options.load(wanted)
      if (mine !== asked) return
      items.value = list
      shown.value = wanted
    } catch {
      if (mine === asked) failed.value = true
    } finally {
      if (mine === asked) loading.value = false
    }
  }

  if (options.follow !== false) watch([year, month], () => void reload(), { immediate: true })
  const ready = computed(
    () =>
      shown.value !== null &&
      monthKey(shown.value) === monthKey({ year: year.value, month: month.value }),
  )
  return { year, month, items, shown, loading, failed, ready, reload }
}

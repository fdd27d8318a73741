// The record a details dialog shows: read when its id is set or changes and again on
// `load`. A late answer of an earlier read never replaces a newer one, and a failed
// read keeps what was shown (nothing when the record never loaded).
import { ref, watch, type Ref } from 'vue'

export function useShownRecord<T>(
  id: () => string | null | undefined,
  read: (id: string) => Promise<unknown>,
): { record: Ref<T | null>; load: () => Promise<void> } {
  const record = ref(null) as Ref<T | null>
  let generation = 0

  async function load() {
    const mine = ++generation
    const current = id()
    if (!current) {
      record.value = null
      return
    }
    try {
      const answer = (await read(current)) as T
      if (mine === generation) record.value = answer
    } catch {
      // Kept as shown.
    }
  }
  watch(id, load, { immediate: true })
  return { record, load }
}

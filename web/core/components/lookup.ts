import { ref, shallowRef } from 'vue'
import { callOperation, debounceWithMax, rowsOf, type KitService } from './service-call'

export const LOOKUP_LIMIT = 30

export interface LookupOption {
  label: string
  value: unknown
  record: Record<string, unknown>
}

/** The form builder's field context as the look-ups read it. */
export interface LookupSlotProps {
  key: string
  config?: { label?: string; description?: string }
  shape?: { required?: boolean }
}

export function optionLabel(
  record: Record<string, unknown> | null | undefined,
  formatter?: (record: Record<string, unknown>) => string,
): string {
  if (!record) return ''
  if (formatter) return formatter(record)
  if (record.id === undefined && typeof record.label === 'string') return record.label
  return typeof record.name === 'string' && record.name !== '' ? record.name : 'N/A'
}

/** The search of a look-up field: waits like the tables, asks for 30 matches. */
export function useLookupSearch(
  service: () => KitService,
  method: () => string,
  formatter: () => ((record: Record<string, unknown>) => string) | undefined,
) {
  const text = ref('')
  const options = shallowRef<LookupOption[]>([])
  const loading = ref(false)
  let sequence = 0

  async function load(query: string) {
    const mine = ++sequence
    loading.value = true
    try {
      const answer = await callOperation(service(), method(), { query, limit: LOOKUP_LIMIT })
      if (mine !== sequence) return
      options.value = rowsOf(answer).map((record) => ({
        label: optionLabel(record, formatter()),
        value: record.id,
        record,
      }))
    } catch {
      // A failed search leaves the options as they were.
    } finally {
      if (mine === sequence) loading.value = false
    }
  }

  const later = debounceWithMax(() => {
    if (text.value.trim() === '') {
      sequence += 1
      options.value = []
      loading.value = false
    } else void load(text.value)
  })

  return { text, options, loading, load, search: later }
}

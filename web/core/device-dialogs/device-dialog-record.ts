// A dialog about one device loads that device's record each time it opens or is
// pointed at another device, and drops a load still running when it closes.
import { watch } from 'vue'
import { useLoadedRecord, type LoadedRecord } from '@/core/components/use-loaded-record'
import type { Id } from '@/services/models'

/** A record of one device that a dialog loads each time it opens or is pointed at another device. */
export function useDeviceDialogRecord<T>(
  props: { readonly open: boolean; readonly id?: Id | null },
  options: {
    read: (id: Id | null | undefined) => Promise<T>
    copy: (value: T) => T
    empty: T
  },
): LoadedRecord<T> {
  const record = useLoadedRecord({ ...options, read: () => options.read(props.id) })
  watch(
    () => [props.open, props.id] as const,
    () => (props.open ? void record.load() : record.cancel()),
    { immediate: true },
  )
  return record
}

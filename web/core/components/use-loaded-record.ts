// What a screen loads from the back end, lets staff edit and saves back. A late
// answer of an earlier load never overwrites a newer one, a failed load keeps
// what was loaded last, and nothing that did not load can be saved (it would
// overwrite the stored record with blanks).
import { ref, type Ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { failureText } from './failure-text'
import { useToast } from './use-toast'

/** Shows a failed request as an error toast carrying the back end's message. */
export function useFailureToast(): (failure: unknown) => void {
  const { t } = useI18n()
  const { toast } = useToast()
  return (failure) =>
    toast({
      title: t('modalForm.error.title'),
      description: failureText(failure, t('modalForm.error.description')),
      variant: 'destructive',
    })
}

export interface LoadedRecord<T> {
  /** What is on screen, edited in place. */
  value: Ref<T>
  loading: Ref<boolean>
  /** The last load succeeded: only then may the record be saved. */
  loaded: Ref<boolean>
  saving: Ref<boolean>
  /** Loads afresh; edits not saved are dropped. */
  load(): Promise<void>
  /** Drops the load in flight, if any. */
  cancel(): void
  /** Runs `send` unless a load or save is running or the record did not load; a failure is shown. */
  save(send: () => Promise<void>): Promise<void>
  showFailure(failure: unknown): void
}

export function useLoadedRecord<T>(options: {
  read: () => Promise<T>
  /** A copy to edit, so the last loaded value stays as it came. */
  copy: (value: T) => T
  empty: T
}): LoadedRecord<T> {
  const showFailure = useFailureToast()
  const value = ref(options.copy(options.empty)) as Ref<T>
  const loading = ref(false)
  const loaded = ref(false)
  const saving = ref(false)
  let lastLoaded = options.empty
  let generation = 0

  async function load() {
    const mine = ++generation
    value.value = options.copy(lastLoaded)
    loaded.value = false
    loading.value = true
    try {
      const answer = await options.read()
      if (mine !== generation) return
      lastLoaded = answer
      value.value = options.copy(answer)
      loaded.value = true
    } catch (failure) {
      if (mine !== generation) return
      showFailure(failure)
    } finally {
      if (mine === generation) loading.value = false
    }
  }

  function cancel() {
    generation += 1
    loading.value = false
  }

  async function save(send: () => Promise<void>) {
    if (saving.value || loading.value || !loaded.value) return
    saving.value = true
    try {
      await send()
    } catch (failure) {
      showFailure(failure)
    } finally {
      saving.value = false
    }
  }

  return { value, loading, loaded, saving, load, cancel, save, showFailure }
}

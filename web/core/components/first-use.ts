import { ref, watch, type Ref } from 'vue'

/**
 * True from the first time `shown` is true on. A dialog whose code is fetched on first
 * use is mounted then and stays mounted, so it closes with its animation and keeps what
 * it held, as one mounted from the start would.
 */
export function useFirstUse(shown: () => boolean): Readonly<Ref<boolean>> {
  const used = ref(shown())
  if (!used.value) {
    const stop = watch(shown, (now) => {
      if (!now) return
      used.value = true
      stop()
    })
  }
  return used
}

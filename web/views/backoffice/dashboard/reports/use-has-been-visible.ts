import { onMounted, ref, shallowRef } from 'vue'
import { useIntersectionObserver, type MaybeElement } from '@vueuse/core'

/**
 * Whether the element bound to `el` has been in view once (`threshold` of its
 * area visible). It never turns back to false; without an element it counts as seen.
 */
export function useHasBeenVisible(threshold = 0.05) {
  // Bound to an element or to a component, whose root element is watched.
  const el = shallowRef<MaybeElement>(null)
  const hasBeenVisible = ref(false)
  const { stop } = useIntersectionObserver(
    el,
    (entries) => {
      if (!entries.some((entry) => entry.isIntersecting)) return
      hasBeenVisible.value = true
      stop()
    },
    { threshold },
  )
  onMounted(() => {
    if (el.value) return
    hasBeenVisible.value = true
    stop()
  })
  return { el, hasBeenVisible }
}

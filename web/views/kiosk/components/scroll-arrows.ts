// The round arrows of the kiosk's scrolling strips and lists, whose scroll bars
// are hidden: an arrow shows while more than 4 px are hidden on its side, and
// scrolls smoothly by 80 % of what is visible.
import { ref, type Ref } from 'vue'

const HIDDEN_PX = 4
const STEP = 0.8

export type ScrollAxis = 'horizontal' | 'vertical'

export function useScrollArrows(element: Ref<HTMLElement | null>, axis: ScrollAxis) {
  const before = ref(false)
  const after = ref(false)

  function update() {
    const el = element.value
    if (!el) return reset()
    const [position, visible, whole] =
      axis === 'horizontal'
        ? [el.scrollLeft, el.clientWidth, el.scrollWidth]
        : [el.scrollTop, el.clientHeight, el.scrollHeight]
    before.value = position > HIDDEN_PX
    after.value = whole - visible - position > HIDDEN_PX
  }

  function reset() {
    before.value = false
    after.value = false
  }

  /** -1 towards the start, 1 towards the end. */
  function scroll(direction: -1 | 1) {
    const el = element.value
    if (!el) return
    const size = axis === 'horizontal' ? el.clientWidth : el.clientHeight
    const by = direction * size * STEP
    el.scrollBy(
      axis === 'horizontal' ? { left: by, behavior: 'smooth' } : { top: by, behavior: 'smooth' },
    )
  }

  /** To the far end, as a fresh cart entry asks. */
  function toEnd() {
    const el = element.value
    if (!el) return
    el.scrollTo(
      axis === 'horizontal'
        ? { left: el.scrollWidth, behavior: 'smooth' }
        : { top: el.scrollHeight, behavior: 'smooth' },
    )
  }

  return { before, after, update, reset, scroll, toEnd }
}

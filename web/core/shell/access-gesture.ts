// Five presses in the top-right corner of a large window, each within 3 s of
// the one before, open the settings code pad.
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

export const GESTURE = {
  presses: 5,
  maxGapMs: 3000,
  cornerPx: 180,
  /** No gesture when the smaller side of the window is this or less. */
  minSidePx: 768,
} as const

export interface GestureWindow {
  innerWidth: number
  innerHeight: number
}

/** The press counter as a plain object, so it can be driven without a window. */
export function createGestureCounter(
  open: () => void,
  isOpen: () => boolean,
  timers: {
    set: (fn: () => void, ms: number) => unknown
    clear: (handle: unknown) => void
  } = {
    set: (fn, ms) => setTimeout(fn, ms),
    clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
  },
) {
  let count = 0
  let reset: unknown = undefined
  const cancel = () => {
    if (reset !== undefined) timers.clear(reset)
    reset = undefined
  }
  return {
    press(x: number, y: number, win: GestureWindow) {
      const outside =
        Math.min(win.innerWidth, win.innerHeight) <= GESTURE.minSidePx ||
        x < win.innerWidth - GESTURE.cornerPx ||
        y > GESTURE.cornerPx
      if (outside || isOpen()) {
        count = 0
        cancel()
        return
      }
      count += 1
      cancel()
      if (count >= GESTURE.presses) {
        count = 0
        open()
        return
      }
      reset = timers.set(() => {
        count = 0
        reset = undefined
      }, GESTURE.maxGapMs)
    },
    get count() {
      return count
    },
    dispose: cancel,
  }
}

/** `accessModalOpen` for the caller's KioskEnvironmentAccessModal. */
export function useEnvironmentAccessGesture(): { accessModalOpen: Ref<boolean> } {
  const accessModalOpen = ref(false)
  const counter = createGestureCounter(
    () => (accessModalOpen.value = true),
    () => accessModalOpen.value,
  )
  const onPress = (event: PointerEvent) => counter.press(event.clientX, event.clientY, window)
  onMounted(() => window.addEventListener('pointerdown', onPress, true))
  onBeforeUnmount(() => {
    window.removeEventListener('pointerdown', onPress, true)
    counter.dispose()
  })
  return { accessModalOpen }
}

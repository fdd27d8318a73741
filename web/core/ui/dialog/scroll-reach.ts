// A region that scrolls must be scrollable by keyboard. Where it holds a control, Tab
// brings the keyboard inside and the arrows scroll it; where it holds only text (a
// record's details), the region itself takes the focus, but only then: a form's
// dialog keeps its first field as the first stop.
import { onBeforeUnmount, watch, type Ref } from 'vue'

const TABBABLE =
  'button, a[href], input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"])'

function update(el: HTMLElement) {
  const scrolls = el.scrollHeight > el.clientHeight || el.scrollWidth > el.clientWidth
  const reachable = Array.from(el.querySelectorAll(TABBABLE)).some((c) => c !== el)
  if (scrolls && !reachable) el.tabIndex = 0
  else el.removeAttribute('tabindex')
}

/** Keeps `region` reachable by keyboard while it scrolls and holds no control. */
export function useScrollReach(region: Readonly<Ref<HTMLElement | null | undefined>>) {
  let stop: (() => void) | undefined
  watch(
    region,
    (el) => {
      stop?.()
      stop = undefined
      if (!el || typeof ResizeObserver === 'undefined') return
      const check = () => update(el)
      const sizes = new ResizeObserver(check)
      sizes.observe(el)
      const changes = new MutationObserver(() => {
        for (const child of Array.from(el.children)) sizes.observe(child)
        check()
      })
      changes.observe(el, { childList: true, subtree: true })
      for (const child of Array.from(el.children)) sizes.observe(child)
      check()
      stop = () => {
        sizes.disconnect()
        changes.disconnect()
      }
    },
    { flush: 'post', immediate: true },
  )
  onBeforeUnmount(() => stop?.())
}

// A kiosk dialog lies over the whole screen; while it is shown, what it covers is
// out of reach for a screen reader and the keyboard alike, as with the staff dialogs.
// `aria-modal` alone leaves that to the assistive technology, and several ignore it.
import { onBeforeUnmount, ref, watch, type Ref } from 'vue'
import { suppressOthers, type Undo } from 'aria-hidden'

const TABBABLE =
  'button, a[href], input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"])'

// The shell keeps its own layers (the greeting) off an open dialog.
const layersShown = ref(0)

/** Whether a kiosk dialog is on the screen. */
export function modalLayerShown(): boolean {
  return layersShown.value > 0
}

/** Tab past the layer's last control comes back to its first, and Shift+Tab the other way. */
function wrapTab(event: KeyboardEvent) {
  if (event.key !== 'Tab') return
  const layer = event.currentTarget as HTMLElement
  const controls = Array.from(layer.querySelectorAll<HTMLElement>(TABBABLE)).filter(
    (el) => !el.matches(':disabled') && el.getClientRects().length > 0,
  )
  const [first, last] = [controls[0], controls[controls.length - 1]]
  if (!first || !last) {
    event.preventDefault()
    return
  }
  const at = document.activeElement as HTMLElement | null
  const among = at !== null && controls.includes(at)
  if (event.shiftKey && (at === first || !among)) {
    event.preventDefault()
    last.focus()
  } else if (!event.shiftKey && at === last) {
    event.preventDefault()
    first.focus()
  }
}

/**
 * While `layer` is in the page, everything else under the body is made inert (hidden
 * from assistive technology where the engine has no `inert`). The focus moves to the
 * layer's dialog (`[role=dialog]` or `[role=alertdialog]`, which needs a `tabindex`),
 * Tab goes round the layer's controls, and the focus goes back to where it was once the
 * layer is gone.
 */
export function useModalLayer(layer: Readonly<Ref<HTMLElement | null | undefined>>) {
  let undo: Undo | undefined
  let before: HTMLElement | null = null
  let held: HTMLElement | null = null

  function release() {
    if (held) layersShown.value -= 1
    held?.removeEventListener('keydown', wrapTab)
    held = null
    undo?.()
    undo = undefined
    if (before?.isConnected) before.focus({ preventScroll: true })
    before = null
  }

  watch(
    layer,
    (el) => {
      release()
      if (!el) return
      const active = document.activeElement
      before = active instanceof HTMLElement && !el.contains(active) ? active : null
      undo = suppressOthers(el)
      held = el
      layersShown.value += 1
      el.addEventListener('keydown', wrapTab)
      if (el.contains(document.activeElement)) return
      const dialog = el.querySelector<HTMLElement>('[role="dialog"], [role="alertdialog"]')
      ;(dialog ?? el).focus({ preventScroll: true })
    },
    { flush: 'post', immediate: true },
  )
  onBeforeUnmount(release)
}

// An overlay drawn by hand (the kiosk's dialogs, the settings code pad, the front desk's
// minute dial) lies over the whole screen; while it is shown, what it covers is out of
// reach for a screen reader and the keyboard alike, as with the dialogs of the kit.
// `aria-modal` alone leaves that to the assistive technology, and several ignore it.
import { onBeforeUnmount, ref, watch, type Ref } from 'vue'
import { suppressOthers, type Undo } from 'aria-hidden'

const TABBABLE =
  'button, a[href], input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"])'

// The shell keeps its own layers (the greeting) off an open dialog.
const layersShown = ref(0)

/** Whether an overlay of this kind is on the screen. */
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
 * Tab goes round the layer's controls, a focus dropped to the body comes back to the
 * dialog, and the focus goes back to where it was once the layer is gone.
 */
export function useModalLayer(layer: Readonly<Ref<HTMLElement | null | undefined>>) {
  let undo: Undo | undefined
  let before: HTMLElement | null = null
  let held: HTMLElement | null = null

  const focusDialog = (el: HTMLElement) =>
    (el.querySelector<HTMLElement>('[role="dialog"], [role="alertdialog"]') ?? el).focus({
      preventScroll: true,
    })

  // A press on what the layer covers (inert now) or on its backdrop drops the focus to
  // the body, and so can the press that opened the layer, when the layer opens before the
  // browser has handled that press. The keyboard would then start behind the layer.
  // Once the browser is done with the press, the focus comes back to the dialog.
  function keepFocus(event: FocusEvent) {
    if (event.relatedTarget !== null) return
    const el = held
    setTimeout(() => {
      if (el === null || held !== el || !el.isConnected) return
      const at = document.activeElement
      if (at === null || at === document.body) focusDialog(el)
    })
  }

  function release() {
    if (held) layersShown.value -= 1
    held?.removeEventListener('keydown', wrapTab)
    held?.removeEventListener('focusout', keepFocus)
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
      el.addEventListener('focusout', keepFocus)
      if (!el.contains(document.activeElement)) focusDialog(el)
    },
    { flush: 'post', immediate: true },
  )
  onBeforeUnmount(release)
}

// A dialog opened from anything but its own trigger (a list row, a menu entry, a shortcut)
// would leave the focus on the page's body when it closes: the keyboard then starts
// again at the top of the page. The element that had the focus when the dialog opened
// gets it back instead, if it is still in the page.

/** Handlers for a dialog content's `openAutoFocus` and `closeAutoFocus`. */
export function useFocusReturn() {
  let opener: HTMLElement | null = null
  return {
    /** Notes the element that has the focus as the dialog takes it. */
    remember() {
      const at = document.activeElement
      opener = at instanceof HTMLElement && at !== document.body ? at : null
    },
    /** Gives the focus back to that element in place of the dialog library's trigger. */
    giveBack(event: Event) {
      const to = opener
      opener = null
      if (!to?.isConnected) return
      event.preventDefault()
      to.focus({ preventScroll: true })
    },
  }
}

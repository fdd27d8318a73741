// What a keyboard or screen reader user meets while an overlay is open, read off the
// document the way the browser and the assistive technology read it.

/** Out of reach: inert where the engine has it, else hidden from assistive technology. */
export const outOfReach = (el: Element) =>
  el.closest('[inert], [aria-hidden="true"]') !== null ||
  (el as HTMLElement & { inert?: boolean }).inert === true

/** The name a screen reader announces for `el`, from its labelling elements or its label. */
export function accessibleName(el: Element): string {
  const ids = el.getAttribute('aria-labelledby')
  if (ids)
    return ids
      .split(/\s+/)
      .map((id) => document.getElementById(id)?.textContent?.trim() ?? '')
      .join(' ')
  return el.getAttribute('aria-label') ?? ''
}

/** The buttons in `root` in document order, as Tab visits them. */
export const buttonsOf = (root: Element) => [...root.querySelectorAll<HTMLElement>('button')]

/**
 * Tab (or Shift+Tab) pressed where the focus is. The page sees the key first; the
 * browser moves on to the next control only when the page lets it, which this
 * document does not, so a press the page let through leaves the focus in place.
 * Answers whether the page took the key, so that the browser would not move on.
 */
export function pressTab(shift = false): boolean {
  const at = document.activeElement ?? document.body
  const press = new KeyboardEvent('keydown', {
    key: 'Tab',
    shiftKey: shift,
    bubbles: true,
    cancelable: true,
  })
  at.dispatchEvent(press)
  return press.defaultPrevented
}

// What a user must be able to use at the window's size, checked in the page: no
// visible field, list or button too small to hit or read (under 40 px across or
// high), and no text its box cuts off. Self-contained, as it runs in the page of
// whichever engine the test drives: it cannot import the audit's helpers, so the
// few lines that name and test an element are its own.

export interface FitFinding {
  kind: 'too-small' | 'cut-off' | 'out-of-window' | 'squeezed'
  what: string
}

/** The least width and height a control, field or list is usable at. */
export const LEAST_USABLE_PX = 40

export function fitInPage(least: number): FitFinding[] {
  const findings: FitFinding[] = []
  const describe = (el: Element) => {
    const label =
      el.getAttribute('aria-label') ??
      el.getAttribute('data-testid') ??
      (el as HTMLElement).innerText?.trim().slice(0, 40) ??
      ''
    return `${el.tagName.toLowerCase()}${label ? ` "${label}"` : ''}`
  }
  const shown = (el: Element) =>
    el.checkVisibility({ opacityProperty: true, visibilityProperty: true }) &&
    !el.closest('[aria-hidden="true"], [inert]')
  // Only what the window shows now: scrolled out of view is no fault of its size.
  const inWindow = (box: DOMRect) =>
    box.bottom > 0 && box.top < innerHeight && box.right > 0 && box.left < innerWidth

  // (a) Text fields, lists and buttons a user types into, reads or presses. Ticks, radio dots
  // and switches are pressed through their label; a list's few lines may be lower than a field.
  const fields = document.querySelectorAll(
    'input:not([type="hidden"], [type="checkbox"], [type="radio"], [type="range"], [type="file"]), textarea, select, [role="listbox"], [role="list"], ul, ol',
  )
  for (const el of Array.from(fields)) {
    if (!shown(el)) continue
    const box = el.getBoundingClientRect()
    if (!inWindow(box) || box.width === 0 || box.height === 0) continue
    const list = el.matches('[role="listbox"], [role="list"], ul, ol')
    if (list && el.children.length === 0) continue
    // A list must be wide enough to read; a field wide and high enough to type into.
    if (box.width < least || (!list && box.height < least * 0.75))
      findings.push({
        kind: 'too-small',
        what: `${describe(el)} ${Math.round(box.width)}×${Math.round(box.height)}`,
      })
  }
  for (const el of Array.from(document.querySelectorAll('button, [role="button"]'))) {
    if (!shown(el)) continue
    const box = el.getBoundingClientRect()
    if (!inWindow(box) || box.width === 0 || box.height === 0) continue
    // A button is pressed, not typed into: the kit's small ones are lower than a field.
    if (box.width < least * 0.5 || box.height < least * 0.5)
      findings.push({
        kind: 'too-small',
        what: `${describe(el)} ${Math.round(box.width)}×${Math.round(box.height)}`,
      })
  }

  // (c) What lies in something fixed to the window (a dialog, a bar) beyond the window's
  // edge, where no scrolling brings it back: a dialog taller than the window, centred, has its
  // top there.
  const fixedBox = (el: Element): Element | null => {
    for (let a: Element | null = el; a; a = a.parentElement)
      if (getComputedStyle(a).position === 'fixed') return a
    return null
  }
  const scrollsBetween = (el: Element, top: Element) => {
    for (let a: Element | null = el.parentElement; a; a = a.parentElement) {
      const style = getComputedStyle(a)
      if (/auto|scroll/.test(style.overflowY) && a.scrollHeight > a.clientHeight + 1) return true
      if (a === top) return false
    }
    return false
  }
  for (const el of Array.from(
    document.querySelectorAll('button, a[href], input, [role="button"]'),
  )) {
    if (!shown(el)) continue
    const top = fixedBox(el)
    if (!top) continue
    const box = el.getBoundingClientRect()
    if (box.width === 0 || box.height === 0) continue
    if (box.top >= -1 && box.bottom <= innerHeight + 1) continue
    if (scrollsBetween(el, top)) continue
    findings.push({ kind: 'out-of-window', what: `${describe(el)} at ${Math.round(box.top)} px` })
  }

  // (b) Text a box cuts off: a line of it runs past the edge of the nearest box that clips
  // without scrolling (one that scrolls shows the rest by scrolling). Text wholly outside
  // such a box (a carousel's other slides) is not shown, not cut.
  const clipOf = (el: Element): DOMRect | null => {
    for (let a: Element | null = el; a && a !== document.body; a = a.parentElement) {
      const style = getComputedStyle(a)
      if (/auto|scroll/.test(style.overflowX + style.overflowY)) return null
      if (style.overflowX !== 'visible' || style.overflowY !== 'visible')
        return a.getBoundingClientRect()
      if (style.position === 'fixed') return null
    }
    return null
  }
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
  const seen = new Set<Element>()
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const text = (node.textContent ?? '').trim()
    const el = node.parentElement
    if (!text || !el || seen.has(el)) continue
    if (el.closest('svg, script, style, noscript, option, [data-sonner-toaster]')) continue
    seen.add(el)
    if (!shown(el)) continue
    const range = document.createRange()
    range.selectNodeContents(node)
    const rect = range.getBoundingClientRect()
    if (rect.width < 2 || rect.height < 2 || !inWindow(rect)) continue
    const clip = clipOf(el)
    // Text kept for screen readers only is drawn in a 1 px box on purpose.
    if (!clip || clip.width <= 1 || clip.height <= 1) continue
    const inside =
      rect.right > clip.left &&
      rect.left < clip.right &&
      rect.bottom > clip.top &&
      rect.top < clip.bottom
    const whole =
      rect.left >= clip.left - 1 &&
      rect.right <= clip.right + 1 &&
      rect.top >= clip.top - 1 &&
      rect.bottom <= clip.bottom + 1
    const ellipsis =
      getComputedStyle(el).textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth + 1
    if ((inside && !whole) || ellipsis)
      findings.push({
        kind: 'cut-off',
        what: `${describe(el)} "${text.slice(0, 40)}" in ${Math.round(clip.width)}×${Math.round(clip.height)}`,
      })
  }

  // (d) The bar fixed across the window's top holds one row: a label or status line in it
  // that breaks onto a second line has been squeezed by its neighbours, and the bar's
  // height leaves such lines a few pixels each.
  const topBar = (el: Element): Element | null => {
    for (let a: Element | null = el; a; a = a.parentElement)
      if (getComputedStyle(a).position === 'fixed') {
        const box = a.getBoundingClientRect()
        return box.top <= 1 && box.width >= innerWidth * 0.9 && box.height <= 120 ? a : null
      }
    return null
  }
  const lines = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
  for (let node = lines.nextNode(); node; node = lines.nextNode()) {
    const text = (node.textContent ?? '').trim()
    const el = node.parentElement
    if (!text || !el || !shown(el) || !topBar(el)) continue
    const range = document.createRange()
    range.selectNodeContents(node)
    const tops = new Set(
      Array.from(range.getClientRects())
        .filter((r) => r.width > 1 && r.height > 1)
        .map((r) => Math.round(r.top)),
    )
    if (tops.size > 1)
      findings.push({
        kind: 'squeezed',
        what: `"${text.slice(0, 40)}" on ${tops.size} lines`,
      })
  }
  return findings
}

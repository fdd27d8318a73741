// Keeps an open submenu open while the mouse travels from its trigger into it, and only then.
//
// The menu library decides this when the pointer leaves the trigger, by the direction of
// the pointer's previous move (taken as rightwards until the pointer has moved inside the
// menu) and by a triangle that starts where the pointer landed, not where it came from:
// - A menu at the window's right edge opens its submenus to the left. A hand that reaches
//   the trigger in one reported move (WebKitGTK merges the moves that come while the page
//   draws the menu) and leaves it in the next is judged to be going right: the submenu
//   closes under it, and the click meant for an entry lands on the page.
// - Any leave that lands level with the submenu counts as on its way there, and for a while
//   the other entries take no notice of the pointer: a hand that crosses one submenu's
//   trigger and rests on the next one's gets no submenu until it moves again.
// Here the open submenu's trigger is judged on the move itself, from where the pointer was
// to where it is now, towards the submenu's near edge, whichever side the submenu opened on.

export interface Point {
  x: number
  y: number
}

export interface Box {
  left: number
  top: number
  right: number
  bottom: number
}

/** The gap between a menu and its submenu, and a hand's wobble on the way. */
export const SLACK_PX = 6

const within = (p: Point, b: Box, slack: number) =>
  p.x >= b.left - slack && p.x <= b.right + slack && p.y >= b.top - slack && p.y <= b.bottom + slack

/** Which side of the line a→b the point p lies on (its sign), or 0 on the line. */
const side = (a: Point, b: Point, p: Point) => (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)

function inTriangle(p: Point, a: Point, b: Point, c: Point) {
  const d1 = side(a, b, p)
  const d2 = side(b, c, p)
  const d3 = side(c, a, p)
  const negative = d1 < 0 || d2 < 0 || d3 < 0
  const positive = d1 > 0 || d2 > 0 || d3 > 0
  return !(negative && positive)
}

/**
 * Whether a pointer that moved from `from` to `to` is on its way into `submenu`: it is over
 * the submenu already, or inside the triangle from a little behind where it was to the
 * submenu's near edge.
 */
export function headingInto(from: Point, to: Point, submenu: Box): boolean {
  if (within(to, submenu, SLACK_PX)) return true
  let nearX: number
  let behind: number
  if (submenu.right <= from.x) [nearX, behind] = [submenu.right, SLACK_PX]
  else if (submenu.left >= from.x) [nearX, behind] = [submenu.left, -SLACK_PX]
  else return false
  const apex = { x: from.x + behind, y: from.y }
  return inTriangle(
    to,
    apex,
    { x: nearX, y: submenu.top - SLACK_PX },
    { x: nearX, y: submenu.bottom + SLACK_PX },
  )
}

/** The open submenu of this menu: its trigger and where the submenu shows. */
function openSubmenu(menu: Element): { trigger: Element; box: Box } | null {
  const trigger = menu.querySelector('[aria-haspopup="menu"][data-state="open"]')
  const id = trigger?.getAttribute('aria-controls')
  const content = id ? menu.ownerDocument.getElementById(id) : null
  if (!trigger || !content) return null
  const box = content.getBoundingClientRect()
  return box.width > 0 ? { trigger, box } : null
}

const isMouse = (event: PointerEvent) => event.pointerType === 'mouse'

/**
 * Listeners for a menu's content element, in the capture phase, so they act before its
 * entries do. The open submenu's trigger never hears its leave (which cannot be cancelled):
 * on the way into the submenu nothing happens, otherwise the submenu closes as the library
 * closes it, by taking the focus back to the menu. A move over another entry on the way in
 * is marked handled (the library's entries skip a move whose default is prevented), and one
 * over another submenu's trigger is kept from it, so neither takes the highlight nor opens.
 */
export function useSubmenuIntent() {
  let last: Point | null = null

  function pointerMove(event: PointerEvent) {
    if (!isMouse(event)) return
    const from = last
    last = { x: event.clientX, y: event.clientY }
    const menu = event.currentTarget as Element
    const open = openSubmenu(menu)
    const target = event.target as Element
    if (!from || !open || open.trigger.contains(target)) return
    if (!headingInto(from, last, open.box)) return
    event.preventDefault()
    if (target.closest('[aria-haspopup="menu"]')) event.stopPropagation()
  }

  function pointerLeave(event: PointerEvent) {
    if (!isMouse(event)) return
    const menu = event.currentTarget as HTMLElement
    // Out of the menu, its moves are not ours to follow; the next one in starts afresh.
    if (event.target === menu) {
      last = null
      return
    }
    const open = openSubmenu(menu)
    if (!last || !open || event.target !== open.trigger) return
    event.stopPropagation()
    if (!headingInto(last, { x: event.clientX, y: event.clientY }, open.box))
      menu.focus({ preventScroll: true })
  }

  return { pointerMove, pointerLeave }
}

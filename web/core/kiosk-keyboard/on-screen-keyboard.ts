// Layouts, placement and dragging of the kiosk's floating keyboard, as plain
// functions of the window size so they can be checked without a screen.

export const PANEL_MAX_WIDTH = 760
/** The height the placement reserves for the panel. */
export const PANEL_HEIGHT = 525
/** Space between the field being typed and the panel. */
export const FIELD_GAP = 16
/** Margin kept from the window's edges. */
export const EDGE_MARGIN = 12
/** How much of the panel a drag must leave inside the window, horizontally and vertically. */
export const DRAG_KEEP_WIDTH = 360
export const DRAG_KEEP_HEIGHT = 120

export interface WindowSize {
  width: number
  height: number
}

export interface PanelPosition {
  left: number
  top: number
}

/** Where the field being typed is on the screen. */
export interface KeyboardAnchor {
  left: number
  top: number
  bottom: number
  width: number
}

export function panelWidth(win: WindowSize): number {
  return Math.min(PANEL_MAX_WIDTH, win.width - 2 * EDGE_MARGIN)
}

/** A value kept between two bounds; the lower bound wins when both cannot hold. */
function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high))
}

/** Centred at the bottom of the window. */
export function initialPosition(win: WindowSize): PanelPosition {
  return {
    left: Math.round((win.width - panelWidth(win)) / 2),
    // A window lower than the panel would push its header, and so its drag handle,
    // off the top of the screen.
    top: Math.max(EDGE_MARGIN, win.height - PANEL_HEIGHT - EDGE_MARGIN),
  }
}

/** Beside the field: above it when there is room, else below it, always inside the window. */
export function positionBeside(anchor: KeyboardAnchor, win: WindowSize): PanelPosition {
  const w = panelWidth(win)
  const left = clamp(
    anchor.left + anchor.width / 2 - w / 2,
    EDGE_MARGIN,
    win.width - w - EDGE_MARGIN,
  )
  const above = anchor.top - FIELD_GAP >= PANEL_HEIGHT
  const top = above
    ? anchor.top - PANEL_HEIGHT - FIELD_GAP
    : Math.min(anchor.bottom + FIELD_GAP, win.height - PANEL_HEIGHT - EDGE_MARGIN)
  return { left: Math.round(left), top: Math.round(Math.max(EDGE_MARGIN, top)) }
}

/** The position while dragging: the start position moved by the pointer's travel, kept on screen. */
export function draggedPosition(
  origin: PanelPosition,
  from: { x: number; y: number },
  to: { x: number; y: number },
  win: WindowSize,
): PanelPosition {
  return {
    left: clamp(origin.left + to.x - from.x, EDGE_MARGIN, win.width - DRAG_KEEP_WIDTH),
    top: clamp(origin.top + to.y - from.y, EDGE_MARGIN, win.height - DRAG_KEEP_HEIGHT),
  }
}

export type KeyKind = 'char' | 'space' | 'backspace' | 'clear' | 'gap'

export interface KeyCell {
  kind: KeyKind
  /** The character a `char` key types, else the key's name (`space`, `backspace`, `del`, ...). */
  id: string
  /** Columns the key spans. */
  span: number
}

export type LayoutName = 'numeric' | 'hungarian' | 'latin'

export interface KeyboardLayout {
  name: LayoutName
  columns: number
  rows: KeyCell[][]
}

const ch = (char: string): KeyCell => ({ kind: 'char', id: char, span: 1 })
const chars = (text: string): KeyCell[] => [...text].map(ch)
const GAP: KeyCell = { kind: 'gap', id: 'gap', span: 1 }
const SPACE: KeyCell = { kind: 'space', id: 'space', span: 3 }
const BACKSPACE: KeyCell = { kind: 'backspace', id: 'backspace', span: 2 }
const CLEAR: KeyCell = { kind: 'clear', id: 'clear', span: 2 }
/** The `del` key of the Latin layout deletes like backspace, in one column. */
const DEL: KeyCell = { kind: 'backspace', id: 'del', span: 1 }

export const LAYOUTS: Record<LayoutName, KeyboardLayout> = {
  numeric: {
    name: 'numeric',
    columns: 3,
    rows: [chars('123'), chars('456'), chars('789'), [ch('0'), BACKSPACE], [CLEAR]],
  },
  hungarian: {
    name: 'hungarian',
    columns: 12,
    rows: [
      chars('123456789öüó'),
      chars('qwertyuiopőú'),
      chars('asdfghjkléáű'),
      [...chars('zxcvbnm,.-'), GAP, GAP],
      [...chars('0@_:'), SPACE, BACKSPACE, CLEAR],
    ],
  },
  latin: {
    name: 'latin',
    columns: 10,
    rows: [
      chars('1234567890'),
      chars('qwertyuiop'),
      [...chars('asdfghjkl'), DEL],
      chars('zxcvbnm.@-'),
      [...chars('_:'), SPACE, BACKSPACE, CLEAR],
    ],
  },
}

/** The numeric pad when asked for, else the letters of the interface language. */
export function layoutFor(numeric: boolean, language: string): KeyboardLayout {
  if (numeric) return LAYOUTS.numeric
  return language === 'hu' ? LAYOUTS.hungarian : LAYOUTS.latin
}

export type KeyPress =
  { event: 'input'; text: string } | { event: 'backspace' } | { event: 'clear' }

/** What a key reports; a gap reports nothing. */
export function pressOf(key: KeyCell): KeyPress | null {
  switch (key.kind) {
    case 'char':
      return { event: 'input', text: key.id }
    case 'space':
      return { event: 'input', text: ' ' }
    case 'backspace':
      return { event: 'backspace' }
    case 'clear':
      return { event: 'clear' }
    default:
      return null
  }
}

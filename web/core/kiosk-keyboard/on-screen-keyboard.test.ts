import { describe, expect, it } from 'vitest'
import {
  LAYOUTS,
  draggedPosition,
  initialPosition,
  layoutFor,
  panelWidth,
  positionBeside,
  pressOf,
  type KeyboardLayout,
} from './on-screen-keyboard'

const PORTRAIT = { width: 1080, height: 1920 }

describe('panel width', () => {
  it.each([
    [1080, 760],
    [784, 760],
    [783, 759],
    [600, 576],
  ])('a window %i wide gets a panel %i wide', (width, expected) => {
    expect(panelWidth({ width, height: 1000 })).toBe(expected)
  })
})

describe('start position', () => {
  it.each([
    [PORTRAIT, { left: 160, top: 1383 }],
    [
      { width: 1081, height: 900 },
      { left: 161, top: 363 },
    ],
    [
      { width: 600, height: 1000 },
      { left: 12, top: 463 },
    ],
    // A window lower than the panel keeps its header on screen.
    [
      { width: 1000, height: 400 },
      { left: 120, top: 12 },
    ],
  ])('in %o is %o', (win, expected) => {
    expect(initialPosition(win)).toEqual(expected)
  })
})

describe('placement beside a field', () => {
  const field = (left: number, top: number, width = 400, height = 48) => ({
    left,
    top,
    bottom: top + height,
    width,
  })
  it.each([
    ['near the top: below it', field(340, 100), { left: 160, top: 164 }],
    ['540 px above it: still below', field(340, 540), { left: 160, top: 604 }],
    ['541 px above it: above', field(340, 541), { left: 160, top: 12 }],
    ['well down the screen: above', field(340, 1200), { left: 160, top: 659 }],
    ['near the bottom: above', field(340, 1800), { left: 160, top: 1259 }],
    ['at the left edge: flush with the margin', field(0, 100, 100), { left: 12, top: 164 }],
    ['at the right edge: flush with the margin', field(1000, 100, 80), { left: 308, top: 164 }],
    ['centred on a narrow field', field(500, 100, 81), { left: 161, top: 164 }],
  ])('a field %s', (_, anchor, expected) => {
    expect(positionBeside(anchor, PORTRAIT)).toEqual(expected)
  })

  it('never goes lower than the bottom margin allows', () => {
    // 300 px above the field is too little room; below it would leave the window.
    expect(positionBeside(field(340, 300), { width: 1080, height: 900 })).toEqual({
      left: 160,
      top: 363,
    })
  })

  it('keeps the left margin when the window is narrower than panel and margins', () => {
    expect(positionBeside(field(0, 50, 10), { width: 20, height: 2000 }).left).toBe(12)
  })

  it('rounds', () => {
    expect(positionBeside(field(340.4, 100.3, 401), PORTRAIT)).toEqual({ left: 161, top: 164 })
  })
})

describe('dragging', () => {
  const origin = { left: 100, top: 200 }
  const from = { x: 500, y: 500 }
  it.each([
    ['within the window', { x: 550, y: 450 }, { left: 150, top: 150 }],
    ['past the right', { x: 5000, y: 500 }, { left: 720, top: 200 }],
    ['past the bottom', { x: 500, y: 5000 }, { left: 100, top: 1800 }],
    ['past the left', { x: -5000, y: 500 }, { left: 12, top: 200 }],
    ['past the top', { x: 500, y: -5000 }, { left: 100, top: 12 }],
  ])('%s', (_, to, expected) => {
    expect(draggedPosition(origin, from, to, PORTRAIT)).toEqual(expected)
  })
})

describe('layouts', () => {
  const faces = (layout: KeyboardLayout) =>
    layout.rows.map((row) => row.map((k) => (k.span > 1 ? `${k.id}*${k.span}` : k.id)).join(' '))

  it.each([
    [true, 'hu', 'numeric'],
    [true, 'en', 'numeric'],
    [false, 'hu', 'hungarian'],
    [false, 'en', 'latin'],
    [false, 'de', 'latin'],
  ])('numeric %s in %s: %s', (numeric, language, name) => {
    expect(layoutFor(numeric, language).name).toBe(name)
  })

  it('has the keys in reading order', () => {
    expect(faces(LAYOUTS.numeric)).toEqual(['1 2 3', '4 5 6', '7 8 9', '0 backspace*2', 'clear*2'])
    expect(faces(LAYOUTS.hungarian)).toEqual([
      '1 2 3 4 5 6 7 8 9 ö ü ó',
      'q w e r t y u i o p ő ú',
      'a s d f g h j k l é á ű',
      'z x c v b n m , . - gap gap',
      '0 @ _ : space*3 backspace*2 clear*2',
    ])
    expect(faces(LAYOUTS.latin)).toEqual([
      '1 2 3 4 5 6 7 8 9 0',
      'q w e r t y u i o p',
      'a s d f g h j k l del',
      'z x c v b n m . @ -',
      '_ : space*3 backspace*2 clear*2',
    ])
  })

  it('fits every row into its columns', () => {
    for (const layout of Object.values(LAYOUTS))
      for (const row of layout.rows)
        expect(row.reduce((n, k) => n + k.span, 0)).toBeLessThanOrEqual(layout.columns)
  })

  it('reports characters, a blank for space, backspace for del, and nothing for a gap', () => {
    const key = (layout: KeyboardLayout, id: string) => layout.rows.flat().find((k) => k.id === id)!
    expect(pressOf(key(LAYOUTS.hungarian, 'ő'))).toEqual({ event: 'input', text: 'ő' })
    expect(pressOf(key(LAYOUTS.latin, 'space'))).toEqual({ event: 'input', text: ' ' })
    expect(pressOf(key(LAYOUTS.latin, 'del'))).toEqual({ event: 'backspace' })
    expect(pressOf(key(LAYOUTS.numeric, 'backspace'))).toEqual({ event: 'backspace' })
    expect(pressOf(key(LAYOUTS.numeric, 'clear'))).toEqual({ event: 'clear' })
    expect(pressOf(key(LAYOUTS.hungarian, 'gap'))).toBeNull()
  })
})

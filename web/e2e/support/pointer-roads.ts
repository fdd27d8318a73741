// A hand on the mouse choosing a language in the profile menu, told to both engines alike.
// An engine reports a hand's movement as a few moves, fewer the quicker the hand and the
// busier the page (WebKitGTK merges the moves that come while the page is drawing), so a
// road is a number of reported moves per leg, each on the straight line between the two
// places. The profile menu sits at the window's right edge: its submenus open to the left.
import type { Page } from '@playwright/test'

export interface Point {
  x: number
  y: number
}

export interface PointerDriver {
  /** The centre of the element of this test id, once it shows. */
  centreOf(testId: string): Promise<Point>
  /** Moves the mouse to each point in turn, each one move the page is told of. */
  moveThrough(points: Point[]): Promise<void>
  /** Presses and releases the main button where the mouse is. */
  press(): Promise<void>
}

/**
 * In the page: the centre of the element, once it has kept its place for two frames (a menu
 * is placed beside what opened it a frame or two after it shows).
 */
export function steadyCentre(selector: string): Promise<Point> {
  const centre = () => {
    const box = document.querySelector(selector)!.getBoundingClientRect()
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 }
  }
  const frame = () => new Promise((next) => requestAnimationFrame(next))
  return (async () => {
    let before = centre()
    for (;;) {
      await frame()
      await frame()
      const now = centre()
      if (now.x === before.x && now.y === before.y) return now
      before = now
    }
  })()
}

export function playwrightPointer(page: Page): PointerDriver {
  return {
    centreOf: async (testId) => {
      await page.getByTestId(testId).waitFor()
      return page.evaluate(steadyCentre, `[data-testid="${testId}"]`)
    },
    moveThrough: async (points) => {
      for (const { x, y } of points) await page.mouse.move(x, y)
    },
    press: async () => {
      await page.mouse.down()
      await page.mouse.up()
    },
  }
}

export interface PointerRoad {
  name: string
  /** Reported moves from the avatar onto "Nyelv". */
  ontoLanguages: number
  /** Reported moves from "Nyelv" onto the language. */
  ontoLanguage: number
  /** Whether the hand stops on "Megjelenítési mód" on the way, until its list shows. */
  restsOnColourModes?: boolean
}

/** A quick hand the page hears twice on the way, and a slow one it follows closely. */
export const QUICK_HAND: PointerRoad = { name: 'a quick hand', ontoLanguages: 1, ontoLanguage: 2 }
export const SLOW_HAND: PointerRoad = { name: 'a slow hand', ontoLanguages: 8, ontoLanguage: 12 }
/** A hand that goes down the menu entry by entry, and quickly on once it is at "Nyelv". */
export const DOWN_THE_MENU: PointerRoad = {
  name: 'a hand going down the menu',
  ontoLanguages: 1,
  ontoLanguage: 2,
  restsOnColourModes: true,
}

export function straightLine(from: Point, to: Point, moves: number): Point[] {
  return Array.from({ length: moves }, (_, i) => ({
    x: Math.round(from.x + ((to.x - from.x) * (i + 1)) / moves),
    y: Math.round(from.y + ((to.y - from.y) * (i + 1)) / moves),
  }))
}

/**
 * Opens the profile menu with a click on the avatar, goes onto "Nyelv", waits there for its
 * list, and goes straight on to the language and clicks it once.
 */
export async function chooseLanguageByPointer(
  pointer: PointerDriver,
  code: string,
  road: PointerRoad,
) {
  let at = await pointer.centreOf('profile-avatar')
  await pointer.moveThrough([at])
  await pointer.press()
  if (road.restsOnColourModes) {
    const colourModes = await pointer.centreOf('color-mode-menu')
    await pointer.moveThrough(straightLine(at, colourModes, road.ontoLanguages))
    await pointer.centreOf('color-mode-light')
    at = colourModes
  }
  const languages = await pointer.centreOf('language-menu')
  await pointer.moveThrough(straightLine(at, languages, road.ontoLanguages))
  const language = await pointer.centreOf(`language-${code}`)
  await pointer.moveThrough(straightLine(languages, language, road.ontoLanguage))
  await pointer.press()
}

/** Words of the Hungarian interface that once stayed on the English screens. */
export const HUNGARIAN_WORDS = /Kassza|Menü|Segítség|erősség|Fejléc|[őű]/

/**
 * The parts of the front desk whose texts are the interface's own: the header (whose studio
 * name, address and user name, the demo's data, hold none of those words), its menu bar, the
 * help button, the beds' badges and the "Menü" button. The beds' names are the studio's data.
 */
export const FRONT_DESK_OWN_TEXTS = [
  'main-header',
  'menu-bar',
  'support-widget',
  'bed-intensity',
  'more-menu',
]

/** In the page: the texts of these parts, and the names and tooltips of what is in them. */
export function textsOf(testIds: string[]): string[] {
  const texts: string[] = []
  for (const id of testIds)
    for (const part of Array.from(document.querySelectorAll(`[data-testid="${id}"]`))) {
      texts.push((part as HTMLElement).innerText)
      for (const el of Array.from(part.querySelectorAll('[title], [aria-label]')))
        texts.push(el.getAttribute('title') ?? '', el.getAttribute('aria-label') ?? '')
    }
  return texts.filter((text) => text !== '')
}

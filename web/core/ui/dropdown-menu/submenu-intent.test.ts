// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { headingInto, type Box, type Point } from './submenu-intent'

// The profile menu's language list as it opens at the window's right edge: the trigger
// "Nyelv" spans x 1067–1345 at y 272–304, its list shows to the left of the menu.
const LEFT_LIST: Box = { left: 937, top: 272, right: 1060, bottom: 440 }
// The same list where there is room for it on the right.
const RIGHT_LIST: Box = { left: 1352, top: 272, right: 1475, bottom: 440 }
const ON_TRIGGER: Point = { x: 1206, y: 288 }
const NEAR_LEFT_END: Point = { x: 1075, y: 290 }

describe('a move on its way into the open submenu', () => {
  const cases: [string, Point, Point, Box, boolean][] = [
    ['straight towards the list on the left', ON_TRIGGER, { x: 1140, y: 296 }, LEFT_LIST, true],
    [
      'down and left, below the trigger, towards the list',
      ON_TRIGGER,
      { x: 1103, y: 306 },
      LEFT_LIST,
      true,
    ],
    [
      'from near the trigger’s end to the gap between the menus',
      NEAR_LEFT_END,
      { x: 1063, y: 300 },
      LEFT_LIST,
      true,
    ],
    [
      'landing on the list whichever way it came',
      { x: 900, y: 600 },
      { x: 1000, y: 330 },
      LEFT_LIST,
      true,
    ],
    ['straight down onto the next entry', ON_TRIGGER, { x: 1206, y: 320 }, LEFT_LIST, false],
    ['back to the right, away from the list', ON_TRIGGER, { x: 1250, y: 292 }, LEFT_LIST, false],
    ['up and left, above the list', ON_TRIGGER, { x: 1150, y: 230 }, LEFT_LIST, false],
    ['towards the list on the right', ON_TRIGGER, { x: 1280, y: 300 }, RIGHT_LIST, true],
    [
      'to the left, away from the list on the right',
      ON_TRIGGER,
      { x: 1150, y: 300 },
      RIGHT_LIST,
      false,
    ],
    [
      'from above a list that covers the trigger’s column',
      { x: 1000, y: 200 },
      { x: 990, y: 240 },
      LEFT_LIST,
      false,
    ],
  ]
  it.each(cases)('%s', (_, from, to, submenu, heading) => {
    expect(headingInto(from, to, submenu)).toBe(heading)
  })
})

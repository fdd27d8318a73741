// The drawn parts of an avatar on a 64 x 64 grid: one or more outlines per hair
// style, eyes, nose and mouth. A value without a shape draws nothing.

function circle(cx: number, cy: number, r: number): string {
  return `M${cx - r} ${cy}a${r} ${r} 0 1 0 ${2 * r} 0a${r} ${r} 0 1 0 ${-2 * r} 0Z`
}

const TOP = 'M18 27C17 15 24 11 32 11C40 11 47 15 46 27C44 20 39 17 32 17C25 17 20 20 18 27Z'

export const HAIR_SHAPES: Record<string, string> = {
  bald: '',
  balding: 'M18 28C17 22 19 19 22 18L22 29ZM46 28C47 22 45 19 42 18L42 29Z',
  bigcurls: [
    TOP,
    circle(17, 24, 5),
    circle(47, 24, 5),
    circle(24, 13, 5),
    circle(40, 13, 5),
    circle(32, 10, 5),
  ].join(''),
  bobbangs:
    'M16 40C13 18 22 10 32 10C42 10 51 18 48 40L44 40C45 30 44 24 40 21L24 21C20 24 19 30 20 40Z',
  bobcut: 'M15 38C12 17 22 10 32 10C42 10 52 17 49 38L45 38C46 26 41 18 32 18C23 18 18 26 19 38Z',
  buncurls: TOP + circle(32, 7, 5) + circle(27, 8, 3) + circle(37, 8, 3),
  buzzcut: 'M19 25C19 16 25 13 32 13C39 13 45 16 45 25C42 20 38 18 32 18C26 18 22 20 19 25Z',
  curlybun: TOP + circle(32, 6, 6),
  curlyhightop: 'M19 24L18 6L46 6L45 24C42 19 38 17 32 17C26 17 22 19 19 24Z',
  extralong:
    'M14 60C10 30 16 10 32 10C48 10 54 30 50 60L45 60C46 40 45 24 40 20L24 20C19 24 18 40 19 60Z',
  long: 'M15 50C11 24 19 10 32 10C45 10 53 24 49 50L45 50C46 34 44 22 38 19L26 19C20 22 18 34 19 50Z',
  pigtails: TOP + circle(13, 32, 5) + circle(51, 32, 5),
  shortcombover: 'M18 26C17 14 26 10 34 11C42 12 47 17 46 26C43 20 36 16 26 19C22 20 20 22 18 26Z',
  mohawk: 'M29 20L29 4C31 2 33 2 35 4L35 20Z',
  bunundercut: 'M20 22C22 15 27 13 32 13C37 13 42 15 44 22L20 22Z' + circle(32, 8, 5),
  fade: 'M18 28C18 16 25 12 32 12C39 12 46 16 46 28L44 28C43 21 38 18 32 18C26 18 21 21 20 28Z',
  shortcomboverchops:
    'M18 34C16 14 26 10 34 11C42 12 48 17 46 34L44 34C44 23 38 17 28 19C22 21 20 26 20 34Z',
  sidebuzz: 'M18 27C17 16 24 12 34 12C41 12 46 16 46 22L30 18C24 19 20 22 18 27Z',
  straightbun: TOP + 'M27 10L27 3L37 3L37 10Z',
}

const EYE_L = 26
const EYE_R = 38
const EYE_Y = 28

export const EYE_SHAPES: Record<string, string> = {
  open: circle(EYE_L, EYE_Y, 1.6) + circle(EYE_R, EYE_Y, 1.6),
  happy: `M${EYE_L - 2} ${EYE_Y + 1}Q${EYE_L} ${EYE_Y - 2} ${EYE_L + 2} ${EYE_Y + 1}M${EYE_R - 2} ${EYE_Y + 1}Q${EYE_R} ${EYE_Y - 2} ${EYE_R + 2} ${EYE_Y + 1}`,
  winkle: circle(EYE_L, EYE_Y, 1.6) + `M${EYE_R - 2} ${EYE_Y}L${EYE_R + 2} ${EYE_Y}`,
  sleepy: `M${EYE_L - 2} ${EYE_Y}L${EYE_L + 2} ${EYE_Y}M${EYE_R - 2} ${EYE_Y}L${EYE_R + 2} ${EYE_Y}`,
  glasses:
    circle(EYE_L, EYE_Y, 4) +
    circle(EYE_R, EYE_Y, 4) +
    `M${EYE_L + 4} ${EYE_Y}L${EYE_R - 4} ${EYE_Y}` +
    circle(EYE_L, EYE_Y, 1.2) +
    circle(EYE_R, EYE_Y, 1.2),
}

export const NOSE_SHAPES: Record<string, string> = {
  mediumround: circle(32, 33, 2),
  smallround: circle(32, 33, 1.2),
  wrinkles: 'M30 33Q32 35 34 33M29 30L31 31M35 30L33 31',
}

export const MOUTH_SHAPES: Record<string, string> = {
  bigsmile: 'M26 37Q32 45 38 37Z',
  smile: 'M27 38Q32 42 37 38',
  smirk: 'M28 39Q33 41 37 37',
  frown: 'M27 40Q32 36 37 40',
  lips: 'M28 38Q32 36 36 38Q32 42 28 38Z',
  surprise: circle(32, 39, 2),
  pacifier: circle(32, 39, 3) + circle(32, 39, 1.2),
}

/** Parts drawn as filled areas; the others are lines. */
export const FILLED = new Set(['bigsmile', 'lips', 'mediumround', 'smallround', 'open', 'surprise'])

export const BODY_SHAPE = 'M10 64C10 50 21 44 32 44C43 44 54 50 54 64Z'
export const FACE_SHAPE = circle(32, 29, 14)
export const EARS_SHAPE = circle(18, 30, 3) + circle(46, 30, 3)

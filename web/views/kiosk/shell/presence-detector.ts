// Motion-based presence detection on tiny camera samples. Only a yes or no
// leaves here: the samples are compared and dropped, never kept beyond the
// previous one, shown or sent.

export const SAMPLE_WIDTH = 48
export const SAMPLE_HEIGHT = 36
export const SAMPLE_PERIOD_MS = 650
export const MOTION_THRESHOLD = 13
export const MIN_PRESENCE_GAP_MS = 8000
/** Every fourth pixel is compared. */
const PIXEL_STEP = 4

/** Mean brightness change over every fourth pixel of two RGBA samples; 0 when none compares. */
export function motionScore(previous: ArrayLike<number>, current: ArrayLike<number>): number {
  const pixels = Math.min(previous.length, current.length) >> 2
  let sum = 0
  let compared = 0
  for (let p = 0; p < pixels; p += PIXEL_STEP) {
    const i = p * 4
    const before = (previous[i]! + previous[i + 1]! + previous[i + 2]!) / 3
    const after = (current[i]! + current[i + 1]! + current[i + 2]!) / 3
    sum += Math.abs(after - before)
    compared += 1
  }
  return compared === 0 ? 0 : sum / compared
}

/** Feeds samples in; `sample` answers true when a presence event is due. */
export function createPresenceDetector(now: () => number = () => Date.now()) {
  let previous: Uint8ClampedArray | null = null
  let lastEvent: number | null = null
  return {
    sample(data: ArrayLike<number>): boolean {
      const before = previous
      previous = Uint8ClampedArray.from(data)
      if (!before) return false
      if (motionScore(before, data) <= MOTION_THRESHOLD) return false
      const t = now()
      if (lastEvent !== null && t - lastEvent <= MIN_PRESENCE_GAP_MS) return false
      lastEvent = t
      return true
    },
    reset() {
      previous = null
    },
  }
}

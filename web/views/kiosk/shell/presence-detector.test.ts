// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  createPresenceDetector,
  MIN_PRESENCE_GAP_MS,
  motionScore,
  SAMPLE_HEIGHT,
  SAMPLE_WIDTH,
} from './presence-detector'

const PIXELS = SAMPLE_WIDTH * SAMPLE_HEIGHT

/** A 48 x 36 RGBA frame of one grey, with every compared pixel set to `changed`. */
function frame(grey: number, changed = grey) {
  const data = new Uint8ClampedArray(PIXELS * 4)
  for (let p = 0; p < PIXELS; p++) {
    const v = p % 4 === 0 ? changed : grey
    data.set([v, v, v, 255], p * 4)
  }
  return data
}

describe('motionScore', () => {
  it('averages the brightness change over every fourth pixel only', () => {
    expect(motionScore(frame(0), frame(0, 20))).toBe(20)
    // Pixels between the compared ones do not count.
    expect(motionScore(frame(0, 50), frame(200, 50))).toBe(0)
    expect(motionScore(new Uint8ClampedArray(0), new Uint8ClampedArray(0))).toBe(0)
  })

  it('takes the plain average of red, green and blue', () => {
    const a = frame(0)
    const b = frame(0)
    b.set([30, 0, 9], 0) // pixel 0: mean 13, the others unchanged
    expect(motionScore(a, b)).toBeCloseTo(13 / 432)
  })
})

describe('presence detector', () => {
  it('fires above 13, at once the first time, then not again within 8000 ms', () => {
    let now = 100_000
    const detector = createPresenceDetector(() => now)
    expect(detector.sample(frame(0))).toBe(false) // no previous sample yet
    expect(detector.sample(frame(0, 13))).toBe(false) // 13 is not above the threshold
    expect(detector.sample(frame(0, 27))).toBe(true)
    now += MIN_PRESENCE_GAP_MS
    expect(detector.sample(frame(0, 60))).toBe(false)
    now += 1
    expect(detector.sample(frame(0, 0))).toBe(true)
  })

  it('compares with the sample before, not the first one', () => {
    const detector = createPresenceDetector(() => 0)
    detector.sample(frame(0, 100))
    expect(detector.sample(frame(0, 105))).toBe(false)
  })
})

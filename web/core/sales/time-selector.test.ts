// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  buttonColour,
  buttonOffset,
  dialGeometry,
  isCompact,
  magentaPercent,
  minutePrice,
  minuteRange,
} from './time-selector'

// Intl writes a no-break space between the amount and the currency.
const plain = (text: string) => text.replace(/\s/g, ' ')

describe('minute prices', () => {
  it.each([
    ['6 to 9 are billed as the studio minimum of 10', [6, 7, 8, 9], 10, '1000 Ft'],
    ['10 is billed as itself', [10], 10, '1000 Ft'],
    ['without a minimum each minute counts', [6], 0, '600 Ft'],
    ['an absent minimum is none', [7], undefined, '700 Ft'],
  ])('%s', (_n, minutes, minimum, text) => {
    for (const m of minutes) expect(plain(minutePrice(m, 100, minimum))).toBe(text)
  })

  it('the two ranges hold fifteen minutes each', () => {
    expect(minuteRange(false)).toEqual(Array.from({ length: 15 }, (_, i) => 6 + i))
    expect(minuteRange(true)).toEqual(Array.from({ length: 15 }, (_, i) => 21 + i))
  })
})

describe('presentation', () => {
  it.each([
    [819, 900, false, true],
    [820, 560, false, false],
    [1920, 559, false, true],
    [400, 300, true, false],
  ])('%i x %i, large %s: compact %s', (w, h, large, compact) => {
    expect(isCompact(large, w, h)).toBe(compact)
  })

  it.each([
    // width, height, large -> dial, button, disc
    [1920, 1080, false, 820, 96, 492],
    [1000, 700, false, 652, 84.76, 391],
    [400, 300, false, 320, 58, 192],
    [1920, 1080, true, 820, 123, 476],
    [1920, 1400, true, 920, 132, 534],
  ])('%i x %i, large %s', (w, h, large, size, button, disc) => {
    const g = dialGeometry(w, h, large)
    expect(g.size).toBe(size)
    expect(g.button).toBeCloseTo(button, 5)
    expect(g.disc).toBe(disc)
    expect(g.radius).toBeCloseTo(size / 2 - button / 2 - 6, 5)
  })

  it('the buttons start at about 152 degrees and sweep about 233 degrees, y pointing down', () => {
    const g = dialGeometry(1920, 1080, false)
    const angle = (i: number) => {
      const { x, y } = buttonOffset(i, g)
      return ((Math.atan2(y, x) * 180) / Math.PI + 360) % 360
    }
    expect(angle(0)).toBeCloseTo(152.5, 1)
    expect(angle(14)).toBeCloseTo(385.83 - 360, 1)
    expect(buttonOffset(0, g).y).toBeGreaterThan(0) // lower left
  })

  it('colours warm from yellow to magenta', () => {
    expect(magentaPercent(0, false)).toBe(0)
    expect(magentaPercent(14, false)).toBe(47)
    expect(magentaPercent(0, true)).toBe(50)
    expect(buttonColour(0, false)).toBe('rgb(253, 224, 71)')
    expect(buttonColour(0, true)).toBe('rgb(254, 144, 162)')
  })
})

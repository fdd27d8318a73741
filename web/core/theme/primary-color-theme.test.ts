import { afterEach, describe, expect, it } from 'vitest'
import { contrastRatio, rgbOfHsl } from '@/lib/contrast'
import { DEFAULT_PRIMARY_COLOR, PrimaryColorTheme } from './primary-color-theme'

afterEach(() => {
  document.documentElement.style.removeProperty('--primary')
  document.documentElement.style.removeProperty('--primary-foreground')
})

describe('the text on the brand colour', () => {
  it.each([
    ['the default', DEFAULT_PRIMARY_COLOR, '0 0% 100%'],
    ['a deep blue', '221 83% 33%', '0 0% 100%'],
    ['a sunny yellow', '48 96% 53%', '0 0% 0%'],
    ['a sky blue', '200 90% 50%', '0 0% 0%'],
    ['a mid red', '0 84% 60%', '0 0% 0%'],
    ['a pale mint', '150 60% 85%', '0 0% 0%'],
  ])('reads 4.5:1 on %s (%s)', (_name, colour, expected) => {
    PrimaryColorTheme.init({ id: 'c-1', primaryColor: colour } as never)
    const style = document.documentElement.style
    expect(style.getPropertyValue('--primary')).toBe(colour)
    const text = style.getPropertyValue('--primary-foreground')
    expect(text).toBe(expected)
    expect(contrastRatio(rgbOfHsl(text)!, rgbOfHsl(colour)!)).toBeGreaterThanOrEqual(4.5)
  })
})

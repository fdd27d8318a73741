// @vitest-environment node
import { readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import { contrastRatio, type Rgba } from '@/lib/contrast'

// The page's sheet and the kit's, in the order the page loads them.
const SHEETS = ['../style.css', './theme.css']
  .map((file) => readFileSync(new URL(file, import.meta.url), 'utf8'))
  .join('\n')

/** The custom properties a top-level rule of exactly this selector sets, in order. */
function properties(selector: ':root' | '.dark'): Map<string, string> {
  const out = new Map<string, string>()
  const rule = new RegExp(`(?:^|\\n)${selector.replace('.', '\\.')}\\s*\\{([^}]*)\\}`, 'g')
  for (const [, body] of SHEETS.matchAll(rule))
    for (const [, name, value] of body!.matchAll(/--([\w-]+)\s*:\s*([^;]+);/g))
      out.set(name!, value!.trim())
  return out
}

const LIGHT = properties(':root')
const DARK = new Map([...LIGHT, ...properties('.dark')])

/** A theme colour, kept as a bare HSL triple ("142 72% 26%"), as red, green and blue. */
function colour(mode: Map<string, string>, name: string): Rgba {
  const value = mode.get(name)
  const hsl = value && /^([\d.]+)\s+([\d.]+)%\s+([\d.]+)%$/.exec(value)
  if (!hsl) throw new Error(`--${name} is no HSL triple here: ${String(value)}`)
  const [h, s, l] = [Number(hsl[1]), Number(hsl[2]) / 100, Number(hsl[3]) / 100]
  const k = (n: number) => (n + h / 30) % 12
  const a = s * Math.min(l, 1 - l)
  const f = (n: number) => l - a * Math.max(-1, Math.min(k(n) - 3, 9 - k(n), 1))
  return [f(0) * 255, f(8) * 255, f(4) * 255, 1]
}

// Every ground a screen draws its words on, and the words that name a state.
const GROUNDS = ['background', 'card', 'popover', 'muted', 'secondary', 'accent']
const WORDS = ['foreground', 'muted-foreground', 'danger-text', 'success-text', 'warning-text']

describe('the theme’s words read 4.5:1 on every ground', () => {
  const cases = (['light', 'dark'] as const).flatMap((mode) =>
    WORDS.flatMap((word) => GROUNDS.map((ground) => ({ mode, word, ground }))),
  )
  it.each(cases)('$mode: $word on $ground', ({ mode, word, ground }) => {
    const theme = mode === 'light' ? LIGHT : DARK
    expect(contrastRatio(colour(theme, word), colour(theme, ground))).toBeGreaterThanOrEqual(4.5)
  })
})

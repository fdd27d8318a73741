// @vitest-environment node
// A badge, a pill or a status chip paints its ground from the colour palette and
// writes on it in a palette colour, both in one class list. Wherever the sources do
// that, the words read 4.5:1 on the ground (3:1 when large), in light mode and in
// dark mode, where a `dark:` ground or colour takes over.
import { readdirSync, readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'
import { contrastRatio, type Rgba } from '@/lib/contrast'

const WEB_ROOT = fileURLToPath(new URL('../..', import.meta.url))
const SOURCE_DIRS = ['lib', 'services', 'core', 'views']

// The palette as the build gets it: oklch values, one custom property a shade.
const PALETTE = new Map<string, [number, number, number]>()
for (const [, name, l, c, h] of readFileSync(
  createRequire(import.meta.url).resolve('tailwindcss/theme.css'),
  'utf8',
).matchAll(/--color-([a-z]+-\d+):\s*oklch\(([\d.]+)%\s+([\d.]+)\s+([\d.]+|none)\)/g))
  PALETTE.set(name!, [Number(l) / 100, Number(c), h === 'none' ? 0 : Number(h)])

/** A palette shade, white or black as an sRGB colour; null for anything else. */
function colour(name: string): Rgba | null {
  if (name === 'white') return [255, 255, 255, 1]
  if (name === 'black') return [0, 0, 0, 1]
  const lch = PALETTE.get(name)
  if (!lch) return null
  const [l, c, h] = lch
  const a = c * Math.cos((h * Math.PI) / 180)
  const b = c * Math.sin((h * Math.PI) / 180)
  const lms = [
    l + 0.3963377774 * a + 0.2158037573 * b,
    l - 0.1055613458 * a - 0.0638541728 * b,
    l - 0.0894841775 * a - 1.291485548 * b,
  ].map((v) => v ** 3) as [number, number, number]
  const linear = [
    4.0767416621 * lms[0] - 3.3077115913 * lms[1] + 0.2309699292 * lms[2],
    -1.2684380046 * lms[0] + 2.6097574011 * lms[1] - 0.3413193965 * lms[2],
    -0.0041960863 * lms[0] - 0.7034186147 * lms[1] + 1.707614701 * lms[2],
  ]
  // Outside the sRGB gamut a shade is clipped, as the browsers draw it.
  const encode = (v: number) => {
    const x = Math.min(1, Math.max(0, v))
    return 255 * (x <= 0.0031308 ? 12.92 * x : 1.055 * x ** (1 / 2.4) - 0.055)
  }
  return [encode(linear[0]!), encode(linear[1]!), encode(linear[2]!), 1]
}

function sources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) return entry.name === 'harness' ? [] : sources(path)
    return /\.(vue|ts)$/.test(entry.name) && !entry.name.endsWith('.test.ts') ? [path] : []
  })
}

type Mode = 'light' | 'dark'

/** The ground or the word colour a class list gives in a mode (`bg` or `text`). */
function shadeOf(classes: string[], kind: 'bg' | 'text', mode: Mode): string | null {
  const own = new RegExp(`^(dark:)?${kind}-([a-z]+-\\d+|white|black)$`)
  let light: string | null = null
  let dark: string | null = null
  for (const c of classes) {
    const m = own.exec(c)
    if (m?.[1]) dark = m[2]!
    else if (m) light = m[2]!
  }
  return mode === 'dark' ? (dark ?? light) : light
}

/** Large text in WCAG's sense: 24 px, or 18.66 px in bold. */
function large(classes: string[]): boolean {
  const bold = classes.some((c) => /^font-(bold|extrabold|black)$/.test(c))
  return classes.some((c) => /^text-([2-9]xl)$/.test(c) || (bold && c === 'text-xl'))
}

interface Pair {
  where: string
  mode: Mode
  ground: string
  word: string
  least: number
}

function pairs(): Pair[] {
  const out: Pair[] = []
  for (const file of SOURCE_DIRS.flatMap((d) => sources(join(WEB_ROOT, d)))) {
    const text = readFileSync(file, 'utf8')
    for (const literal of text.matchAll(/(['"`])([^'"`\n]*?)\1/g)) {
      const classes = literal[2]!.split(/\s+/)
      const line = text.slice(0, literal.index).split('\n').length
      for (const mode of ['light', 'dark'] as const) {
        const ground = shadeOf(classes, 'bg', mode)
        const word = shadeOf(classes, 'text', mode)
        if (!ground || !word || !colour(ground) || !colour(word)) continue
        const where = `${relative(WEB_ROOT, file)}:${line}`
        out.push({ where, mode, ground, word, least: large(classes) ? 3 : 4.5 })
      }
    }
  }
  return out
}

describe('words on a palette ground', () => {
  const found = pairs()

  it('are found in the sources', () => {
    expect(found.length).toBeGreaterThan(20)
  })

  it.each(found.map((p) => [`${p.where}, ${p.mode}: ${p.word} on ${p.ground}`, p] as const))(
    '%s',
    (_name, { ground, word, least }) => {
      expect(contrastRatio(colour(word)!, colour(ground)!)).toBeGreaterThanOrEqual(least)
    },
  )
})

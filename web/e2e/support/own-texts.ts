// Whether an English screen still shows the interface's own Hungarian: its texts are read from
// the message catalogues themselves (every Hungarian text whose English one differs), so a
// text added tomorrow is checked without anyone listing it; a word with a Hungarian letter
// that no catalogue holds is a text written into a screen. What the demo data names
// (studios, beds, products, customers) and whatever the back end sends are the studio's, not
// the interface's, and never count.
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import type { Page } from '@playwright/test'
import { expect } from './fixtures'

const WEB = fileURLToPath(new URL('../..', import.meta.url))
const SEED = join(WEB, '../standins/platform/seed/demo.json')

type Tree = { [key: string]: string | Tree }

function flatten(tree: Tree, prefix = '', out = new Map<string, string>()) {
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key
    if (typeof value === 'string') out.set(path, value)
    else flatten(value, path, out)
  }
  return out
}

function cataloguesOf(language: string, dir = join(WEB, 'core/i18n/locales')): Map<string, string> {
  const texts = new Map<string, string>()
  const walk = (at: string) => {
    for (const name of readdirSync(at)) {
      const path = join(at, name)
      if (statSync(path).isDirectory()) walk(path)
      else if (name === `${language}.json`)
        for (const [key, text] of flatten(JSON.parse(readFileSync(path, 'utf8')) as Tree))
          texts.set(`${dirname(path)}:${key}`, text)
    }
  }
  walk(dir)
  return texts
}

const squeeze = (text: string) => text.replace(/\s+/g, ' ').trim()

/**
 * One Hungarian message as what a screen shows of it: its plural forms apart, each a
 * pattern where a placeholder (`{name}`, a linked `@:key`) stands for any text, and whether
 * it may be found inside a longer text (two words or more) or only as the whole text.
 */
export interface OwnText {
  /** The pattern's source, anchored unless `inside`. */
  pattern: string
  inside: boolean
  /** The catalogue text, for the finding's line. */
  text: string
}

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')

function formsOf(message: string): OwnText[] {
  const out: OwnText[] = []
  for (const raw of message.split(/\s*\|\s*/)) {
    // A literal in braces (`{'@'}`) is shown as it is; any other brace or link is filled in.
    const form = squeeze(raw.replace(/\{'([^']*)'\}/g, '$1'))
    const parts = form.split(/\{[^}]*\}|@(?:\.\w+)?:[\w.-]+/)
    const literal = squeeze(parts.join(' '))
    // Nothing but numbers, signs and units of one or two letters is no language.
    if (!/\p{L}{3,}/u.test(literal)) continue
    const words = literal.split(' ').filter((word) => /\p{L}/u.test(word)).length
    const source = parts.map((part) => escape(squeeze(part))).join('.+?')
    const inside = words >= 2
    out.push({
      pattern: inside ? source : `^${source}$`,
      inside,
      text: form,
    })
  }
  return out
}

/** Every text the Hungarian catalogues hold that the English ones do not say the same way. */
export function hungarianOwnTexts(): { own: OwnText[]; accentedEnglish: string[] } {
  const hu = cataloguesOf('hu')
  const en = cataloguesOf('en')
  const english = new Set([...en.values()].map(squeeze))
  const seen = new Set<string>()
  const out: OwnText[] = []
  for (const [key, text] of hu) {
    const same = en.get(key)
    if (same !== undefined && squeeze(same) === squeeze(text)) continue
    // A word both catalogues use (a name, "E-mail", "OK") is no sign of Hungarian.
    if (english.has(squeeze(text))) continue
    for (const form of formsOf(text))
      if (!seen.has(form.pattern)) {
        seen.add(form.pattern)
        out.push(form)
      }
  }
  // The few English words written with an accent ("café") are no sign of Hungarian.
  const accentedEnglish = new Set(
    [...english].flatMap((text) => text.match(ACCENTED_WORD) ?? []).map((w) => w.toLowerCase()),
  )
  return { own: out, accentedEnglish: [...accentedEnglish] }
}

/** A word holding a letter Hungarian writes and English does not. */
const ACCENTED_WORD = /\p{L}*[áéíóöúüőű]\p{L}*/giu

/**
 * Every string of a record the back end sent, its field names too (a report may name its
 * series by its keys).
 */
function collectStrings(value: unknown, into: Set<string>) {
  if (typeof value === 'string') into.add(squeeze(value))
  else if (Array.isArray(value)) for (const v of value) collectStrings(v, into)
  else if (value && typeof value === 'object')
    for (const [key, v] of Object.entries(value)) {
      into.add(squeeze(key))
      collectStrings(v, into)
    }
}

/** Every text the demo seed holds: names of studios, beds, products, people, ... */
function seedTexts(): Set<string> {
  const texts = new Set<string>()
  collectStrings(JSON.parse(readFileSync(SEED, 'utf8')), texts)
  return texts
}

/**
 * Of the data's texts what reads as a name (a word of three letters at least), longest
 * first, so a name that holds another is taken away whole.
 */
function namesOf(...sets: Iterable<string>[]): string[] {
  const texts = new Set(sets.flatMap((set) => [...set]))
  return [...texts].filter((text) => /\p{L}{3,}/u.test(text)).sort((a, b) => b.length - a.length)
}

interface Check {
  own: OwnText[]
  accentedEnglish: string[]
  seed: string[]
}

/** In the page: every visible text, name, tooltip and placeholder that is the interface's Hungarian. */
function hungarianInPage({ own, accentedEnglish, seed }: Check): string[] {
  const patterns = own.map((o) => ({ ...o, re: new RegExp(o.pattern, 'u') }))
  const english = new Set(accentedEnglish)
  const shown = (el: Element) =>
    el.checkVisibility({ opacityProperty: true, visibilityProperty: true }) &&
    !el.closest('[aria-hidden="true"], [inert]')
  const squeeze = (text: string) => text.replace(/\s+/g, ' ').trim()
  // The studio's data in a text is taken out before it is looked at: a bed's badge
  // "Szolárium 1 · 12 min" is read as "· 12 min".
  const ours = (text: string) => {
    let rest = squeeze(text)
    for (const name of seed) if (rest.includes(name)) rest = rest.split(name).join(' ')
    return squeeze(rest)
  }
  const found: string[] = []
  const look = (text: string, el: Element, attribute?: string) => {
    const part = el.closest('[data-testid]')?.getAttribute('data-testid')
    const where = `${attribute ?? 'text'}${part ? ` in ${part}` : ''}`
    const rest = ours(text)
    if (!rest) return
    // A word with a Hungarian letter: a text written into a screen, not taken from a catalogue.
    const letters = (rest.match(/\p{L}*[áéíóöúüőű]\p{L}*/giu) ?? []).some(
      (word) => !english.has(word.toLowerCase()),
    )
    const hit = patterns.find((p) => p.re.test(rest))
    if (hit || letters)
      found.push(`${where} "${squeeze(text).slice(0, 80)}"${hit ? ` (is "${hit.text}")` : ''}`)
  }
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const el = node.parentElement
    if (!el || el.closest('script, style, noscript, template') || !shown(el)) continue
    look(node.textContent ?? '', el)
  }
  for (const el of Array.from(document.querySelectorAll('[aria-label], [title], [placeholder]'))) {
    if (!shown(el)) continue
    for (const name of ['aria-label', 'title', 'placeholder']) {
      const value = el.getAttribute(name)
      if (value) look(value, el, name)
    }
  }
  return [...new Set(found)]
}

let catalogue: ReturnType<typeof hungarianOwnTexts> | undefined
let demoData: Set<string> | undefined

/** What the back end sent each page, gathered from the first choice of English on. */
const sent = new WeakMap<Page, { texts: Set<string>; reading: Set<Promise<void>> }>()

function gatherBackEndTexts(page: Page) {
  if (sent.has(page)) return
  const gathered = { texts: new Set<string>(), reading: new Set<Promise<void>>() }
  sent.set(page, gathered)
  page.on('response', (response) => {
    if (!/\bjson\b/.test(response.headers()['content-type'] ?? '')) return
    const reading = response
      .json()
      .then((body: unknown) => collectStrings(body, gathered.texts))
      .catch(() => {})
      .finally(() => gathered.reading.delete(reading))
    gathered.reading.add(reading)
  })
}

async function backEndTexts(page: Page): Promise<Set<string>> {
  const gathered = sent.get(page)
  if (!gathered) return new Set()
  await Promise.all([...gathered.reading])
  return gathered.texts
}

/** Sets the interface language as the profile menu does once both languages are loaded. */
function showLanguage(language: string) {
  const app = (
    document.querySelector('#app') as unknown as {
      __vue_app__: {
        config: {
          globalProperties: { $i18n: { locale: string; availableLocales: string[] } }
        }
      }
    }
  ).__vue_app__
  const texts = app.config.globalProperties.$i18n
  if (!texts.availableLocales.includes(language)) return false
  texts.locale = language
  return true
}

/**
 * The screen as it is, shown in English: no visible text, accessible name, tooltip or
 * placeholder is one of the interface's Hungarian texts, or holds a word written with a
 * Hungarian letter. The demo data and whatever the back end sent are the studio's and
 * not looked at. English must have been chosen once on this page (`chooseEnglishOnce`, so
 * its texts are loaded); the screen is switched to it for the check and back to Hungarian
 * after, as a user switches once both languages are loaded.
 */
export async function expectNoHungarianInEnglish(page: Page, screen: string) {
  catalogue ??= hungarianOwnTexts()
  demoData ??= seedTexts()
  expect(await page.evaluate(showLanguage, 'en'), 'English was chosen once on this page').toBe(true)
  try {
    await expect(page.locator('html')).toHaveAttribute('lang', 'en')
    // The texts change in the next render; a screen whose texts lag must show them soon.
    // The walk goes on after a finding, so one run lists every screen's.
    await expect
      .configure({ soft: true })
      .poll(
        async () => {
          const seed = namesOf(demoData!, await backEndTexts(page))
          return page.evaluate(hungarianInPage, { ...catalogue!, seed })
        },
        { message: `${screen} in English: Hungarian texts of the interface` },
      )
      .toEqual([])
  } finally {
    await page.evaluate(showLanguage, 'hu')
    await expect(page.locator('html')).toHaveAttribute('lang', 'hu')
  }
}

/**
 * Chooses English and then Magyar as a user does (the profile menu of a staff station, the
 * flags of a kiosk screen), so both languages' texts are on the page from here on.
 */
export async function chooseEnglishOnce(page: Page, via: 'profile menu' | 'flags') {
  gatherBackEndTexts(page)
  for (const language of ['en', 'hu']) {
    if (via === 'flags')
      await page
        .getByTestId('language-selector')
        .first()
        .locator(`[data-lang="${language}"]`)
        .click()
    else {
      await page.getByTestId('profile-avatar').click()
      await page.getByTestId('language-menu').hover()
      await page.getByTestId(`language-${language}`).click()
    }
    await expect(page.locator('html')).toHaveAttribute('lang', language, { timeout: 15000 })
  }
  if (via === 'profile menu') await expect(page.getByTestId('language-menu')).toHaveCount(0)
}

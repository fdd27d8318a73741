// @vitest-environment node
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { afterEach, describe, expect, it, vi } from 'vitest'
import {
  catalogueFiles,
  createCatalogues,
  LANGUAGES,
  loadAllCatalogues,
  mergeCatalogueFiles,
  TEXT_GROUPS,
  type Catalogue,
  type Language,
} from '.'
import { KIOSK_SHELL_TEXT_GROUPS, SHELL_TEXT_GROUPS } from '@/core/shell/station-shells'

const WEB_ROOT = fileURLToPath(new URL('../..', import.meta.url))
const SOURCE_DIRS = ['core', 'lib', 'services', 'views']

function flatten(tree: Catalogue, prefix = ''): Map<string, string> {
  const out = new Map<string, string>()
  for (const [k, v] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${k}` : k
    if (typeof v === 'string') out.set(key, v)
    else for (const [kk, vv] of flatten(v, key)) out.set(kk, vv)
  }
  return out
}

function sourceFiles(dir: string): string[] {
  const out: string[] = []
  for (const name of readdirSync(dir)) {
    const full = join(dir, name)
    if (statSync(full).isDirectory()) out.push(...sourceFiles(full))
    else if (/\.(ts|vue)$/.test(name) && !/\.test\.ts$/.test(name)) out.push(full)
  }
  return out
}

// Literal keys handed to the lookup functions, or marked with messageKey().
const KEY_USE = /(?:\$t|\bt|\bte|\bmessageKey)\(\s*['"]([^'"`$]+)['"]/g

const catalogues = await loadAllCatalogues()
const hu = flatten(catalogues.hu)
const LOCALES = fileURLToPath(new URL('./locales', import.meta.url))

describe('message catalogues', () => {
  const i18n = createCatalogues()
  afterEach(() => {
    i18n.global.locale.value = 'hu'
  })

  it('starts in Hungarian with English as the fallback', () => {
    expect(i18n.global.locale.value).toBe('hu')
    expect(i18n.global.t('loading')).toBe('Betöltés...')
  })

  it.each([
    ['de', 'actions.retry', 'Erneut versuchen'],
    ['en', 'actions.retry', 'Retry'],
    ['hu', 'actions.retry', 'Újrapróbálkozás'],
    ['hu', 'lang.de', 'German'], // Hungarian names only its own two languages
    ['de', 'devices.model.title', 'Machine model number'], // German lacks it, so English answers
    ['pl', 'no.such.key', 'no.such.key'],
  ])('%s: %s -> %s', (lang, key, text) => {
    i18n.global.locale.value = lang as Language
    expect(i18n.global.t(key)).toBe(text)
  })

  it('fills named placeholders', () => {
    expect(
      i18n.global.t('init.step.checkCompanyConfiguration.help2', { email: 'a@b.example' }),
    ).toContain('a@b.example email címen')
  })

  it('has the five languages, and no catalogue holds a key Hungarian lacks but the language names', () => {
    expect([...LANGUAGES]).toEqual(['hu', 'en', 'de', 'ro', 'pl'])
    const languageNames = new Set(['lang.de', 'lang.ro', 'lang.pl'])
    for (const lang of LANGUAGES) {
      const extra = [...flatten(catalogues[lang]).keys()].filter(
        (k) => !hu.has(k) && !(lang === 'en' && languageNames.has(k)),
      )
      expect(extra, lang).toEqual([])
    }
  })

  it('has an English text for every Hungarian key, with the same placeholders and plural forms', () => {
    const placeholders = (text: string) =>
      [...new Set([...text.matchAll(/\{\s*([\w.]+)\s*\}/g)].map((m) => m[1]!))].sort().join(',')
    const forms = (text: string) => text.split('|').length
    const en = flatten(catalogues.en)
    const missing: string[] = []
    const mismatched: string[] = []
    for (const [key, huText] of hu) {
      const enText = en.get(key)
      if (enText === undefined) missing.push(key)
      else if (placeholders(enText) !== placeholders(huText) || forms(enText) !== forms(huText))
        mismatched.push(key)
    }
    expect({ missing, mismatched }).toEqual({ missing: [], mismatched: [] })
  })

  it('keys texts of the auto namespace by source path and running number', () => {
    for (const lang of LANGUAGES) {
      for (const key of flatten(catalogues[lang]).keys()) {
        if (!key.startsWith('auto.')) continue
        expect(key).toMatch(/^auto\.(remaining\.)?[a-z0-9-]+(\.[a-z0-9-]+)*\.[1-9]\d*$/)
      }
    }
  })

  it('every key used in the code exists in the Hungarian catalogue', () => {
    const missing: string[] = []
    let seen = 0
    for (const dir of SOURCE_DIRS) {
      let files: string[] = []
      try {
        files = sourceFiles(join(WEB_ROOT, dir))
      } catch {
        continue
      }
      for (const file of files) {
        for (const m of readFileSync(file, 'utf8').matchAll(KEY_USE)) {
          seen += 1
          const key = m[1]!
          // A key ending in "." is a prefix that the code completes at run time.
          if (!key.endsWith('.') && !hu.has(key))
            missing.push(`${relative(WEB_ROOT, file)}: ${key}`)
        }
      }
    }
    expect(seen).toBeGreaterThan(0)
    expect(missing).toEqual([])
  })

  // The desktop window's fonts have no colour emoji: one would show as a missing-glyph box.
  it('no screen and no Hungarian text carries an emoji', () => {
    const emoji = /\p{Emoji_Presentation}|\p{Extended_Pictographic}\uFE0F/u
    const found: string[] = []
    for (const dir of SOURCE_DIRS) {
      for (const file of sourceFiles(join(WEB_ROOT, dir))) {
        if (file.endsWith('.vue') && emoji.test(readFileSync(file, 'utf8')))
          found.push(relative(WEB_ROOT, file))
      }
    }
    for (const [key, text] of hu) if (emoji.test(text)) found.push(key)
    expect(found).toEqual([])
  })

  // A station's screens can count on the start catalogue, their shell's groups and the groups
  // their own routes bring; a text that lives only in another station's group shows as its key.
  it.each([
    ['frontdesk', SHELL_TEXT_GROUPS],
    ['kiosk', KIOSK_SHELL_TEXT_GROUPS],
    ['backoffice', SHELL_TEXT_GROUPS],
  ])('every text the %s screens show comes with them', (station, shellGroups) => {
    const read = (file: string) =>
      flatten(JSON.parse(readFileSync(join(LOCALES, file), 'utf8')) as Catalogue)
    const routes = readFileSync(join(WEB_ROOT, 'views', station, 'routes.ts'), 'utf8')
    const routeGroups = [...routes.matchAll(/withTexts\(\s*(\[[^\]]*\]|'[^']+')/g)].flatMap((m) =>
      [...m[1]!.matchAll(/'([^']+)'/g)].map((g) => g[1]!),
    )
    const reachable = new Set(read('hu.json').keys())
    for (const name of readdirSync(LOCALES)) {
      if (name !== 'later' && existsSync(join(LOCALES, name, 'hu.json')))
        for (const key of read(`${name}/hu.json`).keys()) reachable.add(key)
    }
    for (const group of [...shellGroups, ...routeGroups])
      for (const key of read(`later/${group}/hu.json`).keys()) reachable.add(key)
    const literal = /['"]([a-z][A-Za-z0-9_-]*(?:\.[A-Za-z0-9_-]+)+)['"]/g
    const stray: string[] = []
    for (const file of sourceFiles(join(WEB_ROOT, 'views', station))) {
      for (const m of readFileSync(file, 'utf8').matchAll(literal)) {
        const key = m[1]!
        if (hu.has(key) && !reachable.has(key)) stray.push(`${relative(WEB_ROOT, file)}: ${key}`)
      }
    }
    expect(stray).toEqual([])
  })

  it('takes every group folder, and finds no key in two files of one language', async () => {
    const groups = readdirSync(LOCALES).filter((name) =>
      statSync(join(LOCALES, name)).isDirectory(),
    )
    const later = readdirSync(join(LOCALES, 'later')).map((name) => `later/${name}`)
    expect(groups.length).toBeGreaterThan(0)
    expect([...TEXT_GROUPS]).toEqual(later.map((path) => path.slice('later/'.length)).sort())
    for (const lang of LANGUAGES) {
      const onDisk = [`${lang}.json`, ...[...groups, ...later].map((g) => `${g}/${lang}.json`)]
        .filter((file) => existsSync(join(LOCALES, file)))
        .sort()
      const files = await catalogueFiles(lang)
      const taken = Object.keys(files).map((path) => path.replace(/^.*\/locales\//, ''))
      expect(taken.sort(), lang).toEqual(onDisk)
      expect(mergeCatalogueFiles(files).doubled, lang).toEqual([])
    }
  })
})

describe('merging the files of one language', () => {
  it.each([
    ['distinct keys', { a: { x: 'X' } }, { a: { y: 'Y' } }, [], { a: { x: 'X', y: 'Y' } }],
    ['the same text twice', { a: { x: 'X' } }, { a: { x: 'X' } }, ['a.x'], { a: { x: 'X' } }],
    ['two texts for one key', { a: { x: 'X' } }, { a: { x: 'Z' } }, ['a.x'], { a: { x: 'X' } }],
    ['a group where a text is', { a: 'A' }, { a: { x: 'X' } }, ['a'], { a: 'A' }],
    ['a text where a group is', { a: { x: 'X' } }, { a: 'A' }, ['a'], { a: { x: 'X' } }],
  ] as [string, Catalogue, Catalogue, string[], Catalogue][])(
    '%s',
    (_case, first, second, doubled, catalogue) => {
      // Files merge in path order: the a group's file comes first whatever the listing order.
      const merged = mergeCatalogueFiles({
        './locales/b/en.json': second,
        './locales/a/en.json': first,
      })
      expect(merged).toEqual({ catalogue, doubled })
    },
  )
})

describe('loading the languages', () => {
  async function freshPage() {
    vi.resetModules()
    return import('.')
  }

  it('starts with Hungarian alone and fetches a chosen language with the fallback before it switches', async () => {
    const page = await freshPage()
    expect(Object.keys(page.catalogues)).toEqual(['hu'])
    expect(page.i18n.global.availableLocales).toEqual(['hu'])
    const switching = page.setLanguage('de')
    expect(page.currentLanguage()).toBe('hu')
    await switching
    expect(page.currentLanguage()).toBe('de')
    expect([...page.i18n.global.availableLocales].sort()).toEqual(['de', 'en', 'hu'])
    // German lacks it, so the fallback answers instead of the bare key (its group comes with
    // the device screens).
    await page.loadTextGroups('devices')
    expect(page.t('devices.model.title')).toBe('Machine model number')
  })

  it('lets the later of two overlapping choices win', async () => {
    const page = await freshPage()
    const first = page.setLanguage('pl')
    const second = page.setLanguage('en')
    await Promise.all([first, second])
    expect(page.currentLanguage()).toBe('en')
  })

  it('fetches a screen text group with the screen, into the languages loaded then and later', async () => {
    const page = await freshPage()
    const key = 'dashboardReports.countPieces'
    expect(page.i18n.global.te(key, 'hu')).toBe(false)
    const screen = { default: 'the screen' }
    const load = page.withTexts('dashboard-reports', () => Promise.resolve(screen))
    expect(await load()).toBe(screen)
    expect(page.i18n.global.t(key, { count: 3 })).toBe('3 db')
    await page.setLanguage('en')
    expect(page.i18n.global.t(key, { count: 3 })).toMatch(/^3 p/)
    await expect(page.loadTextGroups('no-such-group')).rejects.toThrow(
      'no text group no-such-group',
    )
  })

  it('tells a view when the fallback has arrived', async () => {
    const page = await freshPage()
    const ready = page.useLanguageReady('en')
    expect(ready.value).toBe(false)
    await vi.waitFor(() => expect(ready.value).toBe(true))
    expect(page.t('lang.de')).toBe('German')
  })
})

import { ref, toRaw, type Ref } from 'vue'
import { createI18n, type Composer } from 'vue-i18n'
import { provideHelperContext } from '@/lib/helper-context'
// The start language's files come with the page (START_LANGUAGE below).
import startLanguageFiles from './languages/hu'
import type { Catalogue, CatalogueFiles } from './catalogue'

export const LANGUAGES = ['hu', 'en', 'de', 'ro', 'pl'] as const
export type Language = (typeof LANGUAGES)[number]
export const START_LANGUAGE: Language = 'hu'
export const FALLBACK_LANGUAGE: Language = 'en'

export type { Catalogue, CatalogueFiles } from './catalogue'

// The built page holds messages compiled ahead (objects whose node kind is a number,
// under `t` or `type`) where the source holds texts; source catalogues hold no numbers.
function isBranch(value: unknown): value is Catalogue {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false
  const node = value as Record<string, unknown>
  return typeof node.t !== 'number' && typeof node.type !== 'number'
}

/**
 * One language's catalogue from its files (the core file and one per screen group), in path
 * order. A key may be defined in one file only; every key found a second time is listed in
 * `doubled` and keeps its first text.
 */
export function mergeCatalogueFiles(files: CatalogueFiles): {
  catalogue: Catalogue
  doubled: string[]
} {
  const doubled: string[] = []
  const into = (out: Catalogue, extra: Catalogue, prefix: string) => {
    for (const [key, value] of Object.entries(extra)) {
      const path = prefix ? `${prefix}.${key}` : key
      const have = out[key]
      if (have === undefined) out[key] = isBranch(value) ? into({}, value, path) : value
      else if (isBranch(have) && isBranch(value)) into(have, value, path)
      else doubled.push(path)
    }
    return out
  }
  const catalogue: Catalogue = {}
  for (const path of Object.keys(files).sort()) into(catalogue, files[path]!, '')
  return { catalogue, doubled }
}

// Each screen group keeps its texts in locales/<group>/<language>.json beside the core
// file locales/<language>.json, so groups built side by side never edit one shared file;
// every folder is taken as it is found (languages/<language>.ts). Only the start
// language comes with the page; each other one is fetched, as one piece, when first needed.
const startFiles = startLanguageFiles
const laterFiles = import.meta.glob<CatalogueFiles>(['./languages/*.ts', '!./languages/hu.ts'], {
  import: 'default',
})

// Groups under locales/later/<group>/ hold the texts of screens that few stations open; they
// come with their screen (withTexts) instead of with the page, which keeps the start page small.
const GROUP_ROOT = './locales/later/'
const groupFiles = import.meta.glob<Catalogue>('./locales/later/*/*.json', { import: 'default' })

/** The groups that are fetched with their screens. */
export const TEXT_GROUPS: readonly string[] = [
  ...new Set(Object.keys(groupFiles).map((path) => path.slice(GROUP_ROOT.length).split('/')[0]!)),
].sort()

function laterLoader(language: Language): () => Promise<CatalogueFiles> {
  const load = laterFiles[`./languages/${language}.ts`]
  if (!load) throw new Error(`no catalogue for the language ${language}`)
  return load
}

const loaded: Partial<Record<Language, Catalogue>> = {
  [START_LANGUAGE]: mergeCatalogueFiles(startFiles).catalogue,
}
const loading = new Map<Language, Promise<Catalogue>>()
const askedGroups = new Set<string>()
const groupLoads = new Map<string, Promise<Catalogue | undefined>>()

/** The catalogues loaded so far, by language; the start language's is always there. */
export const catalogues = loaded as { readonly hu: Catalogue } & Readonly<
  Partial<Record<Language, Catalogue>>
>

// A group's file is merged into the language's catalogue object in place, so instances made
// from it later see the texts; a group file may repeat nothing the catalogue holds (checked
// by the catalogue tests), so the merge only adds. Branches are copied, not shared: a later
// group merged under a branch must never write into the file it came from.
function mergeInto(into: Catalogue, extra: Catalogue): Catalogue {
  for (const [key, value] of Object.entries(extra)) {
    const have = into[key]
    if (isBranch(value) && have !== undefined && isBranch(have)) mergeInto(have, value)
    else if (have === undefined) into[key] = isBranch(value) ? mergeInto({}, value) : value
  }
  return into
}

function groupFile(group: string, language: Language): Promise<Catalogue | undefined> {
  const path = `${GROUP_ROOT}${group}/${language}.json`
  let pending = groupLoads.get(path)
  if (!pending) {
    const load = groupFiles[path]
    // A group may leave a language out; the fallback language answers for it.
    pending = load
      ? load().catch((failure: unknown) => {
          groupLoads.delete(path)
          throw failure
        })
      : Promise.resolve(undefined)
    groupLoads.set(path, pending)
  }
  return pending
}

async function addGroups(language: Language, catalogue: Catalogue, groups: Iterable<string>) {
  const files = await Promise.all([...groups].map((group) => groupFile(group, language)))
  // The page-wide instance holds this very catalogue object (behind its reactive view), so the
  // merge in place is all it needs; its own merge would walk every compiled message of the
  // group once more through that view, which costs more than the screen the group comes with.
  const target = holds(i18n.global, language)
    ? (i18n.global.messages.value[language] as Catalogue | undefined)
    : undefined
  const shared = target !== undefined && toRaw(target) === catalogue
  for (const file of files) {
    if (!file) continue
    mergeInto(catalogue, file)
    if (target && !shared) i18n.global.mergeLocaleMessage(language, file as never)
  }
}

/**
 * Fetches text groups (once) into every language loaded so far, and into each language
 * loaded later. An unknown group is an error, so a misspelt name fails where it is used.
 */
export async function loadTextGroups(groups: string | readonly string[]): Promise<void> {
  const wanted = typeof groups === 'string' ? [groups] : groups
  const unknown = wanted.filter((group) => !TEXT_GROUPS.includes(group))
  if (unknown.length) throw new Error(`no text group ${unknown.join(', ')}`)
  for (const group of wanted) askedGroups.add(group)
  await Promise.all(
    Object.entries(loaded).map(([language, catalogue]) =>
      addGroups(language as Language, catalogue, wanted),
    ),
  )
}

/**
 * A screen or dialog loader that brings its text groups along, fetched side by side with its
 * code. A module therefore looks no text up while it loads, only once it runs.
 */
export function withTexts<T>(
  groups: string | readonly string[],
  load: () => Promise<T>,
): () => Promise<T> {
  return () => Promise.all([load(), loadTextGroups(groups)]).then(([module]) => module)
}

/** Fetches one language's files (once) and merges them, with the groups asked for so far. */
export function loadCatalogue(language: Language): Promise<Catalogue> {
  const have = loaded[language]
  if (have) return Promise.resolve(have)
  let pending = loading.get(language)
  if (!pending) {
    pending = laterLoader(language)()
      .then(async (files) => {
        const { catalogue } = mergeCatalogueFiles(files)
        await addGroups(language, catalogue, askedGroups)
        loaded[language] = catalogue
        loading.delete(language)
        // A group asked for while this language was on its way.
        await addGroups(language, catalogue, askedGroups)
        return catalogue
      })
      .catch((failure: unknown) => {
        // A later attempt may succeed: the failed fetch is not remembered.
        loading.delete(language)
        throw failure
      })
    loading.set(language, pending)
  }
  return pending
}

/** Every language's catalogue with every text group, for tests that look at all of them. */
export async function loadAllCatalogues(): Promise<Record<Language, Catalogue>> {
  await loadTextGroups(TEXT_GROUPS)
  await Promise.all(LANGUAGES.map((language) => loadCatalogue(language)))
  return loaded as Record<Language, Catalogue>
}

/**
 * One language's files as they are, unmerged (the text groups' files included), so a check
 * can see which file holds what.
 */
export async function catalogueFiles(language: Language): Promise<CatalogueFiles> {
  const files = language === START_LANGUAGE ? startFiles : await laterLoader(language)()
  const groups: CatalogueFiles = {}
  for (const group of TEXT_GROUPS) {
    const file = await groupFile(group, language)
    if (file) groups[`${GROUP_ROOT}${group}/${language}.json`] = file
  }
  return { ...files, ...groups }
}

/**
 * A catalogue instance over the languages loaded so far. Every page load starts in
 * Hungarian; the choice is never stored.
 */
export function createCatalogues() {
  return createI18n({
    legacy: false,
    globalInjection: true,
    locale: START_LANGUAGE,
    fallbackLocale: FALLBACK_LANGUAGE,
    messages: { ...loaded },
    missingWarn: false,
    fallbackWarn: false,
  })
}

/** The page-wide catalogue instance. */
export const i18n = createCatalogues()

type Texts = Pick<Composer, 'locale' | 'availableLocales' | 'setLocaleMessage'>

function holds(texts: Texts, language: Language): boolean {
  return texts.availableLocales.includes(language)
}

/** Puts a language (fetched if need be) into a catalogue instance. */
export async function ensureLanguage(
  language: Language,
  texts: Texts = i18n.global,
): Promise<void> {
  if (holds(texts, language)) return
  const catalogue = await loadCatalogue(language)
  if (!holds(texts, language)) texts.setLocaleMessage(language, catalogue as never)
}

/**
 * True once the language's texts are in the page-wide instance; starts fetching them.
 * A view that shows texts only another language holds waits for this, so it never
 * shows a bare key.
 */
export function useLanguageReady(language: Language): Ref<boolean> {
  const ready = ref(holds(i18n.global, language))
  if (!ready.value)
    ensureLanguage(language).then(
      () => (ready.value = true),
      () => {},
    )
  return ready
}

let chosen = 0

/**
 * Switches every visible text at once, after the language and the fallback are loaded,
 * so no text shows as its key meanwhile. When two choices overlap, the later one wins.
 */
export function setLanguage(language: Language, texts: Texts = i18n.global): Promise<void> {
  const mine = ++chosen
  const needed = [language, FALLBACK_LANGUAGE].filter((l) => !holds(texts, l))
  if (needed.length === 0) {
    texts.locale.value = language
    return Promise.resolve()
  }
  return Promise.all(needed.map((l) => ensureLanguage(l, texts))).then(() => {
    if (mine === chosen) texts.locale.value = language
  })
}

// The helpers in lib take their texts from here.
provideHelperContext({ translate: t })

/** Lookup for code outside components; sees the one page-wide language. */
export function t(key: string, params?: Record<string, unknown>): string {
  return params ? i18n.global.t(key, params) : i18n.global.t(key)
}

export function currentLanguage(): Language {
  return i18n.global.locale.value as Language
}

export { messageKey } from '@/lib/message-key'

import { createI18n } from 'vue-i18n'
import hu from './locales/hu.json'
import en from './locales/en.json'
import de from './locales/de.json'
import ro from './locales/ro.json'
import pl from './locales/pl.json'

export const LANGUAGES = ['hu', 'en', 'de', 'ro', 'pl'] as const
export type Language = (typeof LANGUAGES)[number]
export const START_LANGUAGE: Language = 'hu'
export const FALLBACK_LANGUAGE: Language = 'en'

export type Catalogue = { [key: string]: string | Catalogue }

/** Adds the keys of a screen group's own catalogue file; existing keys keep their text. */
function withKeys(base: Catalogue, extra: Catalogue): Catalogue {
  const out: Catalogue = { ...base }
  for (const [key, value] of Object.entries(extra)) {
    const have = out[key]
    if (have === undefined) out[key] = value
    else if (typeof have !== 'string' && typeof value !== 'string') out[key] = withKeys(have, value)
  }
  return out
}

// Each screen group keeps its texts in locales/<group>/<language>.json, so groups
// built side by side never edit one shared file.
const groupFiles = import.meta.glob<Catalogue>('./locales/*/*.json', {
  eager: true,
  import: 'default',
})

function withGroups(language: Language, base: Catalogue): Catalogue {
  return Object.keys(groupFiles)
    .filter((path) => path.endsWith(`/${language}.json`))
    .sort()
    .reduce((out, path) => withKeys(out, groupFiles[path]!), base)
}

export const catalogues: Record<Language, Catalogue> = {
  hu: withGroups('hu', hu),
  en: withGroups('en', en),
  de: withGroups('de', de),
  ro: withGroups('ro', ro),
  pl: withGroups('pl', pl),
}

/** The page-wide catalogue instance. Every page load starts in Hungarian; the choice is never stored. */
export function createCatalogues() {
  return createI18n({
    legacy: false,
    globalInjection: true,
    locale: START_LANGUAGE,
    fallbackLocale: FALLBACK_LANGUAGE,
    messages: catalogues,
    missingWarn: false,
    fallbackWarn: false,
  })
}

export const i18n = createCatalogues()

/** Lookup for code outside components; sees the one page-wide language. */
export function t(key: string, params?: Record<string, unknown>): string {
  return params ? i18n.global.t(key, params) : i18n.global.t(key)
}

export function currentLanguage(): Language {
  return i18n.global.locale.value as Language
}

/** Switches every visible text at once. */
export function setLanguage(language: Language): void {
  i18n.global.locale.value = language
}

/** Marks a literal as a message key for code that passes keys around as data. */
export function messageKey<K extends string>(key: K): K {
  return key
}

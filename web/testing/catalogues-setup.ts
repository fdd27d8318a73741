// Every test sees all five languages, as a page does once it has fetched them:
// the instances that tests create, and the page-wide one that code outside
// components uses.
import { ensureLanguage, LANGUAGES, loadAllCatalogues } from '@/core/i18n'

await loadAllCatalogues()
await Promise.all(LANGUAGES.map((language) => ensureLanguage(language)))

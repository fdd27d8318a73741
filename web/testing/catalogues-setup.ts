import { afterAll, vi } from 'vitest'

// Every test that renders sees all five languages, as a page does once it has fetched
// them: the instances that tests create, and the page-wide one that code outside
// components uses. A pure module's test runs without a document (the node environment)
// and gets the start language with every text group, as a logged-in page has it once its
// screens have loaded; the other languages are left out, which is most of the saving.
// The catalogues are kept in their module, so files that share a worker load them once.
export async function loadEveryCatalogue(): Promise<void> {
  const { ensureLanguage, LANGUAGES, loadAllCatalogues } = await import('@/core/i18n')
  await loadAllCatalogues()
  await Promise.all(LANGUAGES.map((language) => ensureLanguage(language)))
}

async function loadStartLanguageTexts(): Promise<void> {
  const { loadTextGroups, TEXT_GROUPS } = await import('@/core/i18n')
  await loadTextGroups(TEXT_GROUPS)
}

if (typeof document !== 'undefined') await loadEveryCatalogue()
else await loadStartLanguageTexts()

// Most files share their worker's module graph and document with the files run before and
// after them (see testing/test-projects.ts), so each file leaves them as it found them.
// Registered first, this runs after the file's own hooks.
afterAll(async () => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
  vi.unstubAllEnvs()
  const { i18n, START_LANGUAGE } = await import('@/core/i18n')
  i18n.global.locale.value = START_LANGUAGE
  if (typeof document === 'undefined') return
  // The automatic unmount may be switched on once per module graph, not once per file.
  const { disableAutoUnmount } = await import('@vue/test-utils')
  disableAutoUnmount()
  localStorage.clear()
  sessionStorage.clear()
  document.body.innerHTML = ''
})

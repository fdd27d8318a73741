// Every test that renders sees all five languages, as a page does once it has fetched
// them: the instances that tests create, and the page-wide one that code outside
// components uses. A pure module's test runs without a document (the node environment)
// and gets the start language with every text group, as a logged-in page has it once its
// screens have loaded; the other languages are left out, which is most of the saving.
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

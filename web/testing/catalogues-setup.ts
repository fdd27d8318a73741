// Every test that renders sees all five languages, as a page does once it has fetched
// them: the instances that tests create, and the page-wide one that code outside
// components uses. A pure module's test runs without a document (the node environment)
// and gets only what its own imports bring, the start language included; loading every
// language and text group for each such file would be most of its run time.
export async function loadEveryCatalogue(): Promise<void> {
  const { ensureLanguage, LANGUAGES, loadAllCatalogues } = await import('@/core/i18n')
  await loadAllCatalogues()
  await Promise.all(LANGUAGES.map((language) => ensureLanguage(language)))
}

if (typeof document !== 'undefined') await loadEveryCatalogue()

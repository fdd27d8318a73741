// The Hungarian files of the core catalogue and of every screen group: one piece to fetch.
import type { CatalogueFiles } from '../catalogue'

export default import.meta.glob(['../locales/hu.json', '../locales/*/hu.json'], {
  eager: true,
  import: 'default',
}) as CatalogueFiles

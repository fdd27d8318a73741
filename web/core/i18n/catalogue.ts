// A language's messages as a tree of texts, and the files one language is read from
// (the core file and one per screen group), keyed by path.
export type Catalogue = { [key: string]: string | Catalogue }
export type CatalogueFiles = Record<string, Catalogue>

import type { Studio } from '@/services/models'

/**
 * The list query of a chosen studio. With none chosen the key is left out altogether: the
 * list service merges this into the query, and an empty `studioId` would filter by it.
 */
export function studioFilter(studio: Studio | null | undefined): { studioId?: string } {
  const id = studio?.id
  return id === undefined || id === null || String(id) === '' ? {} : { studioId: String(id) }
}

// The requests of the documents kept for employees, studios and subcompanies, which no service
// operation makes.
import { apiClient } from '@/services/api-client'
import { seg } from '@/services/api-service'
import type { Id, PagedList } from '@/services/models'
import type { DocumentTarget, DocumentType, OwnedDocument } from './documents'

const WHOLE_LIST = 1000

function itemsOf<T>(body: PagedList<T> | T[] | null | undefined): T[] {
  if (Array.isArray(body)) return body
  return Array.isArray(body?.items) ? body.items : []
}

const allFlag = (all: boolean) => (all ? { all: 'true' } : {})

export async function getDocumentTypesOf(
  target: DocumentTarget,
  all: boolean,
): Promise<DocumentType[]> {
  const answer = await apiClient.get<PagedList<DocumentType>>(
    `/document-types/target/${seg(target)}`,
    { query: { ...allFlag(all), limit: WHOLE_LIST } },
  )
  return itemsOf(answer.body)
}

export async function getDocumentsOf(query: {
  target: DocumentTarget
  entityId: Id
  typeId: Id
  all: boolean
}): Promise<OwnedDocument[]> {
  const { all, ...owner } = query
  const answer = await apiClient.get<OwnedDocument[] | PagedList<OwnedDocument>>('/documents', {
    query: { ...owner, ...allFlag(all), limit: WHOLE_LIST },
  })
  return itemsOf(answer.body)
}

export async function createDocument(body: {
  mediaId: Id
  typeId: Id
  target: DocumentTarget
  entityId: Id
  expiresAt: string
}): Promise<void> {
  await apiClient.post('/documents', body)
}

/** How many documents the back end counts as expiring (the menu tile's badge). */
export async function countExpiringDocuments(): Promise<number> {
  const answer = await apiClient.get<PagedList<unknown> | unknown[]>('/documents/expiring', {
    query: { limit: WHOLE_LIST },
  })
  const body = answer.body
  if (Array.isArray(body)) return body.length
  return Number(body?.meta?.totalItems ?? itemsOf(body).length)
}

/** The stored file's bytes, for the preview. */
export async function getMediaBytes(id: Id): Promise<Uint8Array> {
  const answer = await apiClient.get<Uint8Array>(`/media/${seg(id)}/download`, {
    responseType: 'bytes',
  })
  return answer.body
}

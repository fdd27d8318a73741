// Pictures and documents go to the back end's media store first; the record they
// belong to is then pointed at the stored media by its id.
import { apiClient } from '@/services/api-client'
import type { Id } from '@/services/models'

export interface StoredMedia {
  id: Id
  [field: string]: unknown
}

/** PUT /media with the file as the multipart field `file`; answers the stored media. */
export async function uploadMedia(file: Blob, fileName?: string): Promise<StoredMedia> {
  const form = new FormData()
  if (fileName !== undefined) form.append('file', file, fileName)
  else form.append('file', file)
  const answer = await apiClient.put<StoredMedia>('/media', form)
  const media = answer.body
  if (!media || typeof media !== 'object' || media.id === undefined || media.id === null) {
    throw new Error('the media store answered no id')
  }
  return media
}

/** Uploads the file, then tells `targetUrl` which media it now holds ({`mediaId`}). */
export async function attachMedia(targetUrl: string, file: File): Promise<StoredMedia> {
  const media = await uploadMedia(file, file.name)
  await apiClient.post(targetUrl, { mediaId: media.id })
  return media
}

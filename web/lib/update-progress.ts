// How far an update's download has come, from the updater's progress events. An
// update whose size is not announced shows 0 % until it is installed.
import type { UpdateProgressEvent } from './desktop-framework'

export interface DownloadProgress {
  downloaded: number
  total: number
  /** 0 to 100. */
  percent: number
}

export function noProgress(): DownloadProgress {
  return { downloaded: 0, total: 0, percent: 0 }
}

export function progressAfter(
  progress: DownloadProgress,
  event: UpdateProgressEvent,
): DownloadProgress {
  let { downloaded, total } = progress
  if (event.event === 'Started') total = event.data?.contentLength ?? 0
  else if (event.event === 'Progress') downloaded += event.data?.chunkLength ?? 0
  const percent = total > 0 ? Math.min(100, (downloaded / total) * 100) : 0
  return { downloaded, total, percent }
}

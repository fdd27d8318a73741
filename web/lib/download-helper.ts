// Saving a file: inside the desktop program through its save dialog and file
// write (allowed only in the user's Documents folder), in a plain browser as a
// download.
import { invoke, isDesktop } from './desktop'
import { helperContext } from './helper-context'

export const SAVE_DIALOG = 'plugin:dialog|save'
export const WRITE_FILE = 'plugin:fs|write_file'

export interface MediaRecord {
  id?: string | number | null
  originalFilename?: string | null
  [field: string]: unknown
}

function base64(bytes: Uint8Array): string {
  let binary = ''
  const chunk = 0x8000
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk))
  }
  return btoa(binary)
}

function asBytes(data: Uint8Array | ArrayBuffer | Blob | string): Promise<Uint8Array> | Uint8Array {
  if (data instanceof Uint8Array) return data
  if (data instanceof ArrayBuffer) return new Uint8Array(data)
  if (typeof data === 'string') return new TextEncoder().encode(data)
  return data.arrayBuffer().then((b) => new Uint8Array(b))
}

/** The extension of a file name from its last "." on; empty without one. */
export function extensionOf(fileName: string): string {
  const dot = fileName.lastIndexOf('.')
  return dot < 0 ? '' : fileName.slice(dot)
}

export const DownloadHelper = {
  /** Downloads a media record; a failed request shows nothing. */
  async download(media: MediaRecord): Promise<void> {
    let bytes: Uint8Array
    try {
      bytes = await helperContext().downloadBytes(
        `/media/${encodeURIComponent(String(media.id ?? ''))}/download`,
      )
    } catch {
      return
    }
    await DownloadHelper.downloadFile(media.originalFilename ?? 'download', bytes)
  },

  /** Saves bytes under the file name; fails with the save dialog's or the file write's failure. */
  async downloadFile(
    fileName: string,
    data: Uint8Array | ArrayBuffer | Blob | string,
    mimeType = 'application/pdf',
  ): Promise<void> {
    if (isDesktop()) {
      const extension = extensionOf(fileName)
      const chosen = await invoke<string | null>(SAVE_DIALOG, { defaultPath: fileName })
      if (chosen === null || chosen === undefined || chosen === '') return
      const path = extension !== '' && !chosen.endsWith(extension) ? chosen + extension : chosen
      await invoke(WRITE_FILE, { path, data: base64(await asBytes(data)) })
      return
    }
    const blob =
      data instanceof Blob
        ? data
        : new Blob([(await asBytes(data)) as Uint8Array<ArrayBuffer>], { type: mimeType })
    const url = URL.createObjectURL(blob)
    try {
      const link = document.createElement('a')
      link.href = url
      link.download = fileName
      link.style.display = 'none'
      document.body.appendChild(link)
      link.click()
      link.remove()
    } finally {
      // Let the browser take the download before the address goes away.
      setTimeout(() => URL.revokeObjectURL(url), 0)
    }
  },
}

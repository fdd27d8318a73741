// Kiosk image addresses as the dialog handles them.

/** The stored list: the answer itself when it is a list, else its `imageUrls`, else none. */
export function imageList(answer: unknown): string[] {
  const list = Array.isArray(answer)
    ? answer
    : answer && typeof answer === 'object'
      ? (answer as { imageUrls?: unknown }).imageUrls
      : undefined
  if (!Array.isArray(list)) return []
  return list.map((entry) => (entry === null || entry === undefined ? '' : String(entry)))
}

export function isBlank(address: string): boolean {
  return address.trim() === ''
}

/**
 * Whether an address may be loaded as a preview. Only web addresses are: a
 * stored `javascript:`, `file:` or app-scheme address is never fetched by the page.
 */
export function previewable(address: string): boolean {
  const text = address.trim()
  if (text === '') return false
  try {
    const url = new URL(text)
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.host !== ''
  } catch {
    return false
  }
}

/** What the save sends: every address trimmed, in list order. */
export function imagesBody(addresses: readonly string[]): { imageUrls: string[] } {
  return { imageUrls: addresses.map((a) => a.trim()) }
}

import { sanitizeHtml } from '@/lib/sanitize'

// Markup crosses into and out of the editor only through the sanitiser: the web view
// can run terminal commands on the station, so a stored or pasted script must never
// reach the page nor travel on to the back end.

/** The markup the editor starts from: sanitised, and nothing for a value that is not text. */
export function richTextIn(value: unknown): string {
  return typeof value === 'string' && value !== '' ? sanitizeHtml(value) : ''
}

/**
 * The value the editor hands out. A document without any text is the empty text, not
 * an empty paragraph, so an optional field stays empty and a required one stays unfilled.
 */
export function richTextOut(html: string, text: string): string {
  return text.trim() === '' ? '' : sanitizeHtml(html)
}

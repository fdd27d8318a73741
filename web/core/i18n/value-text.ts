// A value the back end gives (a status, a type, an error code) in words: its text
// from the catalogue, or, for a value no catalogue knows yet, the value itself made
// readable. A list never shows a message key.
import { i18n } from '.'

/** What the text lookup needs: the page-wide instance, or a component's own. */
export interface TextLookup {
  t(key: string, params?: Record<string, unknown>): string
  te(key: string): boolean
}

/** `awaiting_confirmation` reads "awaiting confirmation", `OUT_OF_STOCK` "out of stock". */
export function readableValue(value: string): string {
  const words = value
    .replace(/[_\-.]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
  return words === words.toUpperCase() ? words.toLowerCase() : words
}

/** The catalogue's text under `prefix` for the value, else the value made readable; '' for none. */
export function valueText(
  prefix: string,
  value: unknown,
  texts: TextLookup = i18n.global as unknown as TextLookup,
): string {
  const text = value === null || value === undefined ? '' : String(value).trim()
  if (text === '') return ''
  const key = `${prefix}.${text}`
  if (texts.te(key)) return texts.t(key)
  // A status written in capitals (`PAID`) is the same status.
  const lower = `${prefix}.${text.toLowerCase()}`
  if (texts.te(lower)) return texts.t(lower)
  return readableValue(text)
}

/**
 * An error code's text under `prefix`; a code without one gets the group's
 * `unknown` text naming the code (else the code made readable).
 */
export function codeText(
  prefix: string,
  code: unknown,
  texts: TextLookup = i18n.global as unknown as TextLookup,
): string {
  const text = code === null || code === undefined ? '' : String(code).trim()
  if (text === '') return ''
  if (texts.te(`${prefix}.${text}`)) return texts.t(`${prefix}.${text}`)
  if (texts.te(`${prefix}.unknown`)) return texts.t(`${prefix}.unknown`, { code: text })
  return readableValue(text)
}

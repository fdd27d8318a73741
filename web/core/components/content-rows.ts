// The rows of a label and value list in a detail dialog, and how each value reads.
import type { Component } from 'vue'

export interface ContentRow {
  /** A dot-separated path into the shown record, such as `passType.name`. */
  property: string
  /** Message keys of the label and of the muted line under it. */
  title: string
  description?: string
  icon?: Component
  /** Given the value and the whole record, for values read together with another field. */
  formatter?: (value: unknown, record: unknown) => unknown
  /** The value is stored rich text: shown as its sanitised markup, never as raw markup. */
  richText?: boolean
}

/** The shown form of a value that has none. */
export const NO_CONTENT = '–'

export function valueAt(record: unknown, path: string): unknown {
  let current = record
  for (const step of path.split('.')) {
    if (current === null || typeof current !== 'object') return undefined
    current = (current as Record<string, unknown>)[step]
  }
  return current
}

/**
 * The value of a row as lines of plain text: the record's value at the row's path,
 * through its formatter; "–" for no value, an empty text, 0 or false.
 */
export function contentLines(record: unknown, row: ContentRow): string[] {
  const raw = valueAt(record, row.property)
  const value = row.formatter ? row.formatter(raw, record) : raw
  if (value === undefined || value === null || value === '' || value === 0 || value === false) {
    return [NO_CONTENT]
  }
  const text = value instanceof Date ? value.toISOString() : String(value as string)
  return text.split(/\r?\n/)
}

/** The stored markup of a rich-text row; undefined when the row has none to show. */
export function richTextOf(record: unknown, row: ContentRow): string | undefined {
  if (!row.richText) return undefined
  const value = valueAt(record, row.property)
  return typeof value === 'string' && value.trim() !== '' ? value : undefined
}

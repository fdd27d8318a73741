// What the document dialog and its cards compute: the shown file name, the
// expiry date's year steps and the expiry timestamp sent for a calendar day.
import { getLocalTimeZone, today, type CalendarDate } from '@internationalized/date'
import type { Id } from '@/services/models'

export type DocumentTarget = 'employee' | 'studio' | 'subcompany'

export interface DocumentType {
  id: Id
  name?: string | null
  [field: string]: unknown
}

export interface DocumentMedia {
  id?: Id | null
  originalFilename?: string | null
  [field: string]: unknown
}

export interface OwnedDocument {
  id?: Id | null
  status?: string | null
  media?: DocumentMedia | null
  expiresAt?: string | null
  [field: string]: unknown
}

const NAME_LIMIT = 40
const strictUtf8 = new TextDecoder('utf-8', { fatal: true })

/**
 * Names stored from an upload whose UTF-8 bytes were read one byte per character
 * ("Ã¡rlista.pdf") are decoded again; a name that is no such byte string stays as
 * stored. Beyond 40 characters the name is cut to 39 and "...".
 */
export function shownFileName(stored: string | null | undefined): string {
  const name = stored ?? ''
  let repaired = name
  const codes = Array.from(name, (c) => c.codePointAt(0)!)
  if (codes.every((c) => c <= 0xff)) {
    try {
      repaired = strictUtf8.decode(Uint8Array.from(codes))
    } catch {
      repaired = name
    }
  }
  const chars = Array.from(repaired)
  return chars.length > NAME_LIMIT ? `${chars.slice(0, NAME_LIMIT - 1).join('')}...` : repaired
}

/** The day a year before or after; 29 February becomes 28 February in a common year. */
export function shiftYears(day: CalendarDate, years: number): CalendarDate {
  return day.add({ years })
}

/** The station's today, the expiry date the upload panel starts with. */
export function localToday(): CalendarDate {
  return today(getLocalTimeZone())
}

/** The chosen day's local midnight as the timestamp the back end stores. */
export function expiryTimestamp(day: CalendarDate): string {
  return day.toDate(getLocalTimeZone()).toISOString()
}

export function splitByStatus(documents: OwnedDocument[]): {
  active: OwnedDocument[]
  expired: OwnedDocument[]
} {
  return {
    active: documents.filter((d) => d.status === 'active'),
    expired: documents.filter((d) => d.status === 'expired'),
  }
}

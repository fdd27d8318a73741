// The cleaning mode's pure parts: the employee id of a scanned staff QR code,
// the beds and duties of the closing dialog, and failures written out in full
// for the staff who read them.
import { ApiFailure } from '@/services/api-client'
import { isBed } from '@/core/devices/device-types'

/** How long the heartbeat stays locked after a successful send. */
export const HEARTBEAT_LOCK_MS = 10000

export interface CleaningBed {
  id: string
  name?: string
  placeNumber?: string | number | null
  type?: string
  [field: string]: unknown
}

export interface CleaningDuty {
  id?: string | number
  duty?: { name?: string | null; description?: string | null } | null
  [field: string]: unknown
}

/** The scanned employee id: `userId`, `id` or `user.id` of a JSON object when a text, else the text. */
export function cleaningUserId(scanned: string): string | null {
  const text = scanned.trim()
  let id = text
  try {
    const parsed: unknown = JSON.parse(text)
    if (typeof parsed === 'string') id = parsed
    else if (typeof parsed === 'object' && parsed !== null) {
      const record = parsed as Record<string, unknown>
      const user = record.user as Record<string, unknown> | null | undefined
      const member = record.userId ?? record.id ?? user?.id
      if (typeof member === 'string') id = member
    }
  } catch {
    // Plain text: the id as scanned.
  }
  const result = id.trim()
  return result === '' ? null : result
}

function listOf(body: unknown): unknown[] {
  if (Array.isArray(body)) return body
  const items = (body as { items?: unknown } | null)?.items
  return Array.isArray(items) ? items : []
}

/** Only the four tanning-bed kinds are offered. */
export function bedsOf(body: unknown): CleaningBed[] {
  return listOf(body).filter(
    (d): d is CleaningBed => typeof d === 'object' && d !== null && isBed((d as CleaningBed).type),
  )
}

export function dutiesOf(body: unknown): CleaningDuty[] {
  return Array.isArray(body)
    ? body.filter((d): d is CleaningDuty => typeof d === 'object' && d !== null)
    : []
}

/** A failure as lines: the status, the back end's message and its whole answer. */
export function errorDetails(failure: unknown, fallback: string): string {
  const answer = failure instanceof ApiFailure ? failure.answer : undefined
  const status = answer?.status
  const body = answer?.body
  if (body === undefined || body === null || body === '') {
    if (status !== undefined) return `HTTP ${status}`
    const own = failure instanceof Error ? failure.message : ''
    return own !== '' ? own : fallback
  }
  const message = (body as { message?: unknown }).message
  const lines = [
    status !== undefined ? `HTTP ${status}` : '',
    typeof message === 'string' ? message : Array.isArray(message) ? message.join(', ') : '',
    typeof body === 'string' ? body : JSON.stringify(body, null, 2),
  ]
  return lines.filter((l) => l !== '').join('\n')
}

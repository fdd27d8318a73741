// Pure pieces of the header's side features: live message intake, the badge,
// the music card's text, the socket debugger's entries and the support
// widget's bounds.
import { REDACTED } from '@/services/xhr-log'

export interface BoardUser {
  id?: unknown
  firstName?: string
  lastName?: string
}

export interface LiveMessage {
  id: string
  text: string
  important: boolean
  createdAt: string
  user: BoardUser
}

type Rec = Record<string, unknown>

function isRec(value: unknown): value is Rec {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function asRecord(value: unknown): Rec {
  if (typeof value === 'string') {
    try {
      const parsed: unknown = JSON.parse(value)
      return isRec(parsed) ? parsed : {}
    } catch {
      return {}
    }
  }
  return isRec(value) ? value : {}
}

export const BOARD_EVENTS = ['frontend', 'message_board_message'] as const

/**
 * The message a stream event carries for the board, or null when the event is
 * not about the board, comes from the user themself or was counted before.
 * A counted id is remembered in `counted`.
 */
export function takeLiveMessage(
  eventName: string,
  detail: unknown,
  ownUserId: unknown,
  counted: Set<string>,
  now: () => Date = () => new Date(),
): LiveMessage | null {
  const outer = isRec(detail) ? detail : asRecord(detail)
  const payload = asRecord(outer.data !== undefined && outer.data !== null ? outer.data : detail)
  const kind = typeof payload.type === 'string' ? payload.type.toLowerCase() : ''
  const hasMessageId = payload.messageId !== undefined && payload.messageId !== null
  const isBoardEvent = eventName === 'message_board_message'
  if (
    !isBoardEvent &&
    !hasMessageId &&
    kind !== 'message_board_message' &&
    kind !== 'message-board-message'
  )
    return null
  let message: Rec
  if (isBoardEvent) message = payload.payload !== undefined ? asRecord(payload.payload) : payload
  else if (hasMessageId) message = payload
  else message = asRecord(payload.payload)

  const own = ownUserId === undefined || ownUserId === null ? '' : String(ownUserId)
  if (own !== '' && message.userId !== undefined && String(message.userId) === own) return null
  const messageId =
    message.messageId !== undefined && message.messageId !== null ? String(message.messageId) : ''
  if (messageId !== '' && counted.has(messageId)) return null
  if (messageId !== '') counted.add(messageId)
  const at = now()
  const user: BoardUser = isRec(message.user)
    ? (message.user as BoardUser)
    : {
        id: message.userId,
        firstName: typeof message.userName === 'string' ? message.userName : '',
        lastName: '',
      }
  return {
    id: messageId !== '' ? messageId : `sse-${at.getTime()}`,
    text: typeof message.text === 'string' ? message.text : '',
    important: message.important === true,
    createdAt: typeof message.createdAt === 'string' ? message.createdAt : at.toISOString(),
    user,
  }
}

/** The board button's badge: nothing, a count (99+ above 99), or "!" for an important one. */
export function badgeText(unread: number, important: boolean): string {
  if (unread <= 0) return ''
  if (important) return '!'
  return unread > 99 ? '99+' : String(unread)
}

export const TRACK_TEXT_LIMIT = 20

export function shortTrackText(text: unknown): string {
  const s = typeof text === 'string' ? text : ''
  return s.length > TRACK_TEXT_LIMIT ? `${s.slice(0, TRACK_TEXT_LIMIT - 1)}...` : s
}

// ---- live stream views (the socket debugger, the system logs screen) ----

/** `incoming` or `outgoing` of a directed socket message, the event's name, or `system`. */
export type DebugDirection = string

export interface DebugEntry {
  id: string
  timestamp: string
  direction: DebugDirection
  content: string
}

/** How new entries are placed: first (the list reads newest first) or last. */
export type EntryOrder = 'newest-first' | 'oldest-first'

export const DEBUG_ENTRY_LIMIT = 500
const DIRECTED = /^socket_message:(incoming|outgoing):([\s\S]+)$/

const SECRET_KEY = /token|secret|passw|jwt|authori[sz]ation|api[-_]?key|cookie|credential/i
const JWT_LIKE = /\beyJ[\w-]{4,}\.[\w-]{4,}\.[\w-]*/g
const BEARER = /\b(Bearer|Basic)\s+[\w\-.~+/=]+/gi
const QUOTED_SECRET =
  /("[^"]*(?:token|secret|passw|jwt|authori[sz]ation|api[-_]?key|cookie|credential)[^"]*"\s*:\s*)"(?:[^"\\]|\\.)*"/gi
const PLAIN_SECRET =
  /\b([\w-]*(?:token|secret|passw|jwt|api[-_]?key)[\w-]*)(\s*[=:]\s*)(?!\[REDACTED\])[^\s&,;"'}]+/gi

function maskTree(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(maskTree)
  if (isRec(value)) {
    const out: Rec = {}
    for (const [k, v] of Object.entries(value)) {
      out[k] =
        SECRET_KEY.test(k) && v !== null && v !== undefined && v !== '' ? REDACTED : maskTree(v)
    }
    return out
  }
  return typeof value === 'string' ? maskText(value) : value
}

function maskText(text: string): string {
  return text
    .replace(QUOTED_SECRET, `$1"${REDACTED}"`)
    .replace(BEARER, `$1 ${REDACTED}`)
    .replace(JWT_LIKE, REDACTED)
    .replace(PLAIN_SECRET, `$1$2${REDACTED}`)
}

/**
 * Stream events can carry staff access tokens (`employee_auth`) and device
 * secrets; the debugger is on screen, so they are replaced before listing.
 */
export function maskSecrets(content: string): string {
  const trimmed = content.trim()
  if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
    try {
      return JSON.stringify(maskTree(JSON.parse(trimmed) as unknown))
    } catch {
      // not JSON after all: mask as text
    }
  }
  return maskText(content)
}

export function debugTimestamp(at: Date): string {
  const hms = at.toLocaleTimeString('hu-HU', {
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hour12: false,
  })
  return `${hms}.${String(at.getMilliseconds()).padStart(3, '0')}`
}

export function debugEntry(
  direction: DebugDirection,
  content: string,
  at: Date = new Date(),
): DebugEntry {
  return {
    id: `${at.getTime()}-${Math.random().toString(36).slice(2, 10).padEnd(8, '0')}`,
    timestamp: debugTimestamp(at),
    direction,
    content: maskSecrets(content),
  }
}

/** An event's data as listed: the text, or the JSON text of what the data reads as. */
export function streamEventText(data: unknown): string {
  const raw = typeof data === 'string' ? data : String(data ?? '')
  try {
    const value: unknown = JSON.parse(raw)
    return typeof value === 'string' ? value : JSON.stringify(value)
  } catch {
    return raw
  }
}

/**
 * One stream event as an entry: a directed socket message ("socket_message:incoming:…")
 * by its direction and the rest, anything else by the event's name and the whole data.
 */
export function entryOfStreamEvent(name: string, data: unknown, at: Date = new Date()): DebugEntry {
  const text = streamEventText(data)
  const m = DIRECTED.exec(text)
  if (m && m[2]) return debugEntry(m[1]!, m[2], at)
  return debugEntry(name, text, at)
}

/** Adds an entry in place; beyond the limit the oldest one goes. */
export function addEntry(
  list: DebugEntry[],
  entry: DebugEntry,
  limit: number,
  order: EntryOrder,
): void {
  if (order === 'newest-first') {
    list.unshift(entry)
    if (list.length > limit) list.pop()
  } else {
    list.push(entry)
    if (list.length > limit) list.shift()
  }
}

export const OVERLAY_WIDTH = 560
export const OVERLAY_MARGIN = 12

export function clampOverlay(
  x: number,
  y: number,
  overlayWidth: number,
  viewport: { width: number; height: number },
): { x: number; y: number } {
  const maxX = Math.max(OVERLAY_MARGIN, viewport.width - overlayWidth - OVERLAY_MARGIN)
  const maxY = Math.max(OVERLAY_MARGIN, viewport.height - 372)
  return {
    x: Math.min(Math.max(x, OVERLAY_MARGIN), maxX),
    y: Math.min(Math.max(y, OVERLAY_MARGIN), maxY),
  }
}

// ---- support widget ----

export const SUPPORT_POSITION_KEY = 'orvanta.support-widget.position'
export const SUPPORT_MARGIN = 16
export const SUPPORT_DEFAULT_FROM_BOTTOM = 104
export const SUPPORT_BOTTOM_RESERVE = 64
export const SUPPORT_DRAG_THRESHOLD = 3

export interface Box {
  left: number
  top: number
  width: number
  height: number
}

export interface Bounds {
  minX: number
  minY: number
  maxX: number
  maxY: number
}

export function supportBounds(
  viewport: Box,
  button: { width: number; height: number },
  headerHeightPx: number,
  bannerOffsetPx: number,
): Bounds {
  return {
    minX: viewport.left + SUPPORT_MARGIN,
    minY: viewport.top + headerHeightPx + bannerOffsetPx + SUPPORT_MARGIN,
    maxX: viewport.left + viewport.width - button.width - SUPPORT_MARGIN,
    maxY: viewport.top + viewport.height - button.height - SUPPORT_BOTTOM_RESERVE - SUPPORT_MARGIN,
  }
}

function clampOne(value: number, min: number, max: number): number {
  return Math.min(Math.max(value, min), Math.max(min, max))
}

export function clampSupport(p: { x: number; y: number }, b: Bounds): { x: number; y: number } {
  return { x: clampOne(p.x, b.minX, b.maxX), y: clampOne(p.y, b.minY, b.maxY) }
}

export function defaultSupportPosition(b: Bounds): { x: number; y: number } {
  return {
    x: b.minX,
    y: Math.max(b.minY, b.maxY - SUPPORT_DEFAULT_FROM_BOTTOM + SUPPORT_MARGIN),
  }
}

/** The stored position over the default; a broken or missing coordinate keeps the default. */
export function storedSupportPosition(
  stored: string | null,
  fallback: { x: number; y: number },
): { x: number; y: number } {
  if (stored === null) return fallback
  let parsed: unknown
  try {
    parsed = JSON.parse(stored)
  } catch {
    return fallback
  }
  const r = isRec(parsed) ? parsed : {}
  const pick = (v: unknown, d: number) => (typeof v === 'number' && Number.isFinite(v) ? v : d)
  return { x: pick(r.x, fallback.x), y: pick(r.y, fallback.y) }
}

/** A page style length in pixels ("4rem", "40px"); anything unreadable is 0. */
export function cssLengthPx(value: string, rootFontPx = 16): number {
  const m = /^\s*(-?\d+(?:\.\d+)?)(px|rem)?\s*$/.exec(value)
  if (!m) return 0
  const n = Number(m[1])
  return m[2] === 'rem' ? n * rootFontPx : n
}

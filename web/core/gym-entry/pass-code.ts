// What the gym entry station reads out of a scanned pass code, how a refused
// entry is worded, and the entry log's rows. Plain functions, driven by tables.
import { ApiFailure } from '@/services/api-client'

export interface PassIds {
  userId: string
  passId: string
}

const UUID_G = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/gi

function idText(value: unknown): string | undefined {
  if (value === undefined || value === null) return undefined
  if (typeof value !== 'string' && typeof value !== 'number') return undefined
  const text = String(value).trim()
  return text === '' ? undefined : text
}

function field(record: unknown, key: string): unknown {
  return typeof record === 'object' && record !== null && !Array.isArray(record)
    ? (record as Record<string, unknown>)[key]
    : undefined
}

function decode(text: string): string {
  try {
    return decodeURIComponent(text)
  } catch {
    return text
  }
}

/** The member and pass ids in a code, or null when it holds none. */
export function findPassIds(code: string): PassIds | null {
  let text = code.trim()
  if (text === '') return null

  let parsed: unknown
  let isJson = false
  try {
    parsed = JSON.parse(text)
    isJson = true
  } catch {
    isJson = false
  }
  if (isJson) {
    const userId = idText(field(parsed, 'userId')) ?? idText(field(field(parsed, 'user'), 'id'))
    const passId =
      idText(field(parsed, 'passId')) ??
      idText(field(field(parsed, 'pass'), 'id')) ??
      idText(field(parsed, 'id'))
    if (userId !== undefined && passId !== undefined) return { userId, passId }
  }

  text = text.replace(/^pass:\s*/i, '')

  const path = /users\/([^/]+)\/passes\/([^/?#]+)/i.exec(text)
  if (path) {
    const userId = decode(path[1]!)
    const passId = decode(path[2]!)
    if (userId !== '' && passId !== '') return { userId, passId }
  }

  const user = /\buser(?:id)?[:=]([0-9a-f-]{36})/i.exec(text)
  const pass = /\bpass(?:id)?[:=]([0-9a-f-]{36})/i.exec(text)
  if (user && pass) return { userId: user[1]!, passId: pass[1]! }

  const uuids = text.match(UUID_G) ?? []
  if (uuids.length >= 2) return { userId: uuids[0]!, passId: uuids[1]! }
  return null
}

/** The back-end path that consumes one occasion of the pass. */
export function consumePath(ids: PassIds): string {
  return `/kiosk/users/${encodeURIComponent(ids.userId)}/passes/${encodeURIComponent(ids.passId)}/consume-occasion`
}

/** The member's name in a successful answer. */
export function memberName(body: unknown): string {
  const user = field(body, 'user')
  const full = field(user, 'fullName')
  if (typeof full === 'string' && full.trim() !== '') return full
  const name = field(user, 'name')
  if (typeof name === 'string' && name.trim() !== '') return name
  return '-'
}

/** The message key, or the back end's own text, for a refused consumption. */
export function refusalText(failure: unknown, t: (key: string) => string): string {
  const answer = failure instanceof ApiFailure ? failure.answer : undefined
  const raw = field(answer?.body, 'message')
  const message = Array.isArray(raw)
    ? raw.filter((m) => typeof m === 'string').join(', ')
    : typeof raw === 'string'
      ? raw
      : ''
  switch (answer?.status) {
    case 404:
      return t('auto.fitnessapp.53')
    case 403:
      return t('auto.fitnessapp.54')
    case 400:
      return message !== '' ? message : t('auto.fitnessapp.55')
    default:
      return message !== '' ? message : t('auto.fitnessapp.56')
  }
}

export interface FitnessEntry {
  id: number
  time: string
  name: string
  barcode: string
  allowed: boolean
}

export const ENTRY_LOG_LIMIT = 20

/** A code as the log shows it: never the whole code. */
export function maskBarcode(code: string): string {
  const digits = code.replace(/\D/g, '')
  return `XXXX${digits !== '' ? digits.slice(-4) : code.slice(-4)}`
}

export function entryTime(at: Date): string {
  return at.toLocaleTimeString('hu-HU', { hour: '2-digit', minute: '2-digit' })
}

/** The log with a new attempt in front, cut to its newest rows. */
export function addEntry(
  log: readonly FitnessEntry[],
  at: Date,
  barcode: string,
  name: string,
  allowed: boolean,
): FitnessEntry[] {
  const entry: FitnessEntry = { id: at.getTime(), time: entryTime(at), name, barcode, allowed }
  return [entry, ...log].slice(0, ENTRY_LOG_LIMIT)
}

/** Made-up attempts the log starts with; demonstration only, never sent anywhere. */
export function sampleEntries(now: Date): FitnessEntry[] {
  const rows: Array<[number, string, string, boolean]> = [
    [4, 'Minta Anna', 'TF-10480021', true],
    [11, 'Minta Béla', 'TF-10480157', true],
    [23, '-', 'TF-10479930', false],
    [38, 'Minta Csilla', 'TF-10478812', true],
    [52, 'Minta Dénes', 'TF-10477064', true],
  ]
  return rows.map(([minutesAgo, name, barcode, allowed]) => {
    const at = new Date(now.getTime() - minutesAgo * 60_000)
    return { id: at.getTime(), time: entryTime(at), name, barcode, allowed }
  })
}

// The short list of recent logins on this station: names and addresses only,
// never a password or a token.
import { isRecord, parseJson } from '@/core/stores/storage'

export const SAVED_LOGINS_KEY = 'kestrow_saved_logins'
export const SAVED_LOGINS_LIMIT = 6

export interface SavedLogin {
  name: string
  email: string
  avatar: Record<string, unknown> | null
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : ''
}

/** The drawn-avatar description: an object as it is, a JSON text parsed, anything else none. */
export function parseAvatar(value: unknown): Record<string, unknown> | null {
  if (isRecord(value)) return value
  if (typeof value !== 'string' || value.trim() === '') return null
  const parsed = parseJson(value)
  return parsed.ok && isRecord(parsed.value) ? parsed.value : null
}

export function loadSavedLogins(storage: Storage = localStorage): SavedLogin[] {
  const raw = storage.getItem(SAVED_LOGINS_KEY)
  if (raw === null) return []
  const parsed = parseJson(raw)
  if (!parsed.ok || !Array.isArray(parsed.value)) return []
  return parsed.value
    .filter((e): e is Record<string, unknown> => isRecord(e) && text(e.email) !== '')
    .map((e) => ({ name: text(e.name), email: text(e.email), avatar: parseAvatar(e.avatar) }))
}

export function storeSavedLogins(list: SavedLogin[], storage: Storage = localStorage): void {
  storage.setItem(SAVED_LOGINS_KEY, JSON.stringify(list))
}

/** The entry for a profile; null when neither the profile nor the form gives an address. */
export function entryFromProfile(
  profile: Record<string, unknown> | null | undefined,
  typedEmail: string,
): SavedLogin | null {
  const p = profile ?? {}
  const joined = [text(p.firstName), text(p.lastName)].filter((s) => s !== '').join(' ')
  const email = text(p.email) || text(typedEmail)
  const name = joined || text(p.fullName) || text(p.email) || text(typedEmail)
  if (email === '') return null
  return { name, email, avatar: parseAvatar(p.avatar) }
}

/** The entry first, then the others with other addresses, cut to the limit. */
export function withLogin(list: SavedLogin[], entry: SavedLogin): SavedLogin[] {
  return [entry, ...list.filter((e) => e.email !== entry.email)].slice(0, SAVED_LOGINS_LIMIT)
}

export function withoutLogin(list: SavedLogin[], email: string): SavedLogin[] {
  return list.filter((e) => e.email !== email)
}

/** Up to two upper-case initials; "NA" for an empty name. */
export function initialsOf(name: string): string {
  const parts = name.split(' ').filter((p) => p !== '')
  const initials = parts
    .slice(0, 2)
    .map((p) => p.charAt(0).toUpperCase())
    .join('')
  return initials || 'NA'
}

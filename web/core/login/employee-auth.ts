// The token an employee_auth event carries, when the employee signed in with the
// mobile application at a terminal. The payload comes in several shapes.
import { isRecord, parseJson } from '@/core/stores/storage'

const PREFIX = 'auth:'

function fromObject(value: Record<string, unknown>): string {
  if (typeof value.token === 'string' && value.token.trim() !== '') return value.token.trim()
  if (typeof value.auth === 'string' && value.auth.startsWith(PREFIX)) {
    return value.auth.slice(PREFIX.length).trim()
  }
  return ''
}

/** The token, or an empty text when the payload holds none. */
export function tokenFromEmployeeAuth(payload: unknown): string {
  if (isRecord(payload)) {
    const direct = fromObject(payload)
    if (direct !== '') return direct
  }
  let candidate: unknown = payload
  if (isRecord(payload)) candidate = payload.message ?? payload.content
  if (typeof candidate !== 'string') return ''
  if (candidate.startsWith(PREFIX)) return candidate.slice(PREFIX.length).trim()
  const parsed = parseJson(candidate)
  return parsed.ok && isRecord(parsed.value) ? fromObject(parsed.value) : ''
}

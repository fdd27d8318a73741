// Reading the session token. The page trusts the back end to check the
// signature and the expiry; here the payload is only decoded to learn which
// parts of the screen to show.

function base64UrlToBytes(text: string): Uint8Array | null {
  if (!/^[A-Za-z0-9_-]*={0,2}$/.test(text)) return null
  const plain = text.replace(/=+$/, '').replace(/-/g, '+').replace(/_/g, '/')
  if (plain.length % 4 === 1) return null
  const padded = plain + '='.repeat((4 - (plain.length % 4)) % 4)
  try {
    const binary = atob(padded)
    const bytes = new Uint8Array(binary.length)
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i)
    return bytes
  } catch {
    return null
  }
}

/** The token's payload object, or null when the token does not decode. */
export function decodeTokenPayload(
  token: string | null | undefined,
): Record<string, unknown> | null {
  if (typeof token !== 'string' || token === '') return null
  const parts = token.split('.')
  if (parts.length < 2) return null
  const bytes = base64UrlToBytes(parts[1]!)
  if (!bytes) return null
  try {
    const value: unknown = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes))
    return typeof value === 'object' && value !== null && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null
  } catch {
    return null
  }
}

/** `realm_access.roles` of the token; null when there is no token, it does not decode, or it has no such list. */
export function tokenRoles(token: string | null | undefined): string[] | null {
  const payload = decodeTokenPayload(token)
  const access = payload?.realm_access
  if (typeof access !== 'object' || access === null) return null
  const roles = (access as Record<string, unknown>).roles
  if (!Array.isArray(roles)) return null
  return roles.filter((r): r is string => typeof r === 'string')
}

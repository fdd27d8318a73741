// The one decision behind GroupGuard and RoleGuard.
import { tokenRoles } from './token'

const REALM_PREFIX = 'realm:'

/** Permission values carry a "realm:" prefix that the token's roles do not. */
export function bareRoleName(name: string): string {
  return name.replace(REALM_PREFIX, '')
}

/** True when no role is asked for, or the token holds any of the asked roles (exact, case-sensitive). */
export function allowedByGroups(
  token: string | null | undefined,
  groups: readonly string[] | null | undefined,
): boolean {
  if (!groups || groups.length === 0) return true
  const wanted = groups.map(bareRoleName)
  const roles = tokenRoles(token)
  if (!roles) return false
  return wanted.some((name) => roles.includes(name))
}

/** The same with one role; no role asked for is allowed. */
export function allowedByRole(
  token: string | null | undefined,
  role: string | null | undefined,
): boolean {
  if (role === null || role === undefined || role === '') return true
  return allowedByGroups(token, [role])
}

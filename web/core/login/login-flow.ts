// What happens after the identity server (or a pushed event) gave a token.
import { apiClient } from '@/services/api-client'
import { useAppState } from '@/core/stores/app-state'
import type { Profile } from '@/services/models'
import { setWindowFullscreen } from '@/core/shell/desktop-window'
import {
  entryFromProfile,
  loadSavedLogins,
  storeSavedLogins,
  withLogin,
  type SavedLogin,
} from './saved-logins'
import { requestToken } from './identity'

/**
 * Loads the profile and puts this login first among the saved ones. Any failure
 * here leaves the list as it was: the user is logged in all the same.
 * Returns the new list and entry, or null when nothing changed.
 */
export async function rememberLogin(
  typedEmail: string,
): Promise<{ list: SavedLogin[]; entry: SavedLogin } | null> {
  try {
    const answer = await apiClient.get<Profile>('/profile')
    const profile = (answer.body ?? {}) as Profile
    useAppState().setUser(profile)
    const entry = entryFromProfile(profile, typedEmail)
    if (!entry) return null
    const list = withLogin(loadSavedLogins(), entry)
    storeSavedLogins(list)
    return { list, entry }
  } catch {
    return null
  }
}

/**
 * The desktop window's working layout; nothing in a browser. By now the token is
 * stored and the shell has left the login view, so a window that refuses full
 * screen must not turn the login into a failure the user can no longer see.
 */
export async function enterWorkingLayout(): Promise<void> {
  try {
    await setWindowFullscreen(true)
  } catch {
    // the login stands; the window keeps its size
  }
}

/** Token request, token stored, profile remembered, window laid out. Throws when the login failed. */
export async function passwordLogin(
  email: string,
  password: string,
): Promise<{ list: SavedLogin[]; entry: SavedLogin } | null> {
  const token = await requestToken(email, password)
  useAppState().setMockJwt(token)
  const remembered = await rememberLogin(email)
  await enterWorkingLayout()
  return remembered
}

export async function tokenLogin(
  token: string,
): Promise<{ list: SavedLogin[]; entry: SavedLogin } | null> {
  useAppState().setMockJwt(token)
  const remembered = await rememberLogin('')
  await enterWorkingLayout()
  return remembered
}

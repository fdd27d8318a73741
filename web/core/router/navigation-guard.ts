// Makes sure a staff station always has a studio context before a screen opens.
import type { RouteLocationRaw } from 'vue-router'
import type { AppMode, Studio } from '@/services/models'
import { ROOT_DASHBOARD_PATH } from './routes'

export const ROOT_STUDIO_ID = 'root'

export interface GuardState {
  readonly mode: AppMode
  readonly studio: Studio
  setStudio(studio: Studio): void
}

function hasId(studio: Studio | null | undefined): boolean {
  const id = studio?.id
  return id !== undefined && id !== null && String(id) !== ''
}

/** true lets the navigation through; a location redirects it there. */
export function decideNavigation(state: GuardState): true | RouteLocationRaw {
  if (state.mode === 'kiosk' || state.mode === 'fitness') return true
  if (hasId(state.studio)) return true
  // No studio yet: the company-wide view is the one place that needs none chosen.
  state.setStudio({ id: ROOT_STUDIO_ID })
  return ROOT_DASHBOARD_PATH
}

export interface VisibilityState {
  readonly mode: AppMode
  readonly mockJwt: string | null
}

/**
 * Whether a screen may show: a staff station shows none until someone has logged in; the
 * kiosk and the gym entry have no login.
 */
export function screensVisible(state: VisibilityState): boolean {
  return state.mode !== 'kestrow' || !!state.mockJwt
}

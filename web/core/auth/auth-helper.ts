// Ending the session from anywhere in the interface.
import { useAppState } from '@/core/stores/app-state'
import { isDesktop } from '@/lib/desktop'
import {
  setWindowFullscreen,
  setWindowMaximizable,
  setWindowSize,
} from '@/core/shell/desktop-window'

/** Size of the staff window while nobody is logged in. */
export const LOGGED_OUT_WINDOW = { width: 1120, height: 800 } as const

/**
 * Hooks that belong to screens built elsewhere: the environment settings set the
 * kiosk's display mode, and register how to re-apply it here.
 */
export const authHooks: { applyKioskDisplayMode: () => Promise<void> | void } = {
  applyKioskDisplayMode: () => setWindowFullscreen(true),
}

async function quietly(step: () => Promise<void> | void): Promise<void> {
  try {
    await step()
  } catch {
    // The session is already over; a window that cannot be resized changes nothing about that.
  }
}

export const AuthHelper = {
  /**
   * Forgets the token (an empty text, written to storage at once), drops the activation,
   * returns to the studio the user had left for the company-wide view, and puts the
   * desktop window back into its logged-out layout. The profile, the cart and the saved
   * logins stay; the shell shows the login view as soon as the token is gone.
   */
  async logout(): Promise<void> {
    const app = useAppState()
    app.setMockJwt('')
    app.setActivated(false)
    const prev = app.prevStudio
    if (prev && prev.id !== undefined && prev.id !== null && String(prev.id) !== '') {
      app.setStudio(prev)
      app.setPrevStudio({})
    }
    if (!isDesktop()) return
    if (app.mode === 'kiosk') {
      await quietly(() => authHooks.applyKioskDisplayMode())
      return
    }
    if (app.mode === 'fitness') {
      await quietly(() => setWindowFullscreen(true))
      return
    }
    await quietly(() => setWindowMaximizable(false))
    await quietly(() => setWindowFullscreen(false))
    await quietly(() => setWindowSize(LOGGED_OUT_WINDOW.width, LOGGED_OUT_WINDOW.height))
  },
}

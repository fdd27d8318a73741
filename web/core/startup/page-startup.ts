// Wires the start-up sequence of this page to the real store, clients, desktop
// framework and router. One sequence per page.
import type { Router } from 'vue-router'
import { useAppState } from '@/core/stores/app-state'
import { apiClient } from '@/services/api-client'
import { OfflineDataService } from '@/services/offline-data-service'
import { isDesktop } from '@/lib/desktop'
import { checkForUpdate, downloadAndInstallUpdate, relaunch } from '@/lib/desktop-framework'
import { AuthHelper } from '@/core/auth/auth-helper'
import { setWindowFullscreen } from '@/core/shell/desktop-window'
import { useStackUpdates } from '@/core/stacks/use-stack-updates'
import { setColorMode } from './color-mode'
import { StartupSequence, type StartupDeps } from './startup-sequence'
import { startupHooks } from './startup-hooks'
import type { StackUpdateJobs } from './periodic-jobs'

export { startupHooks }

const setFullscreen = () => setWindowFullscreen(true)

export function stackUpdateJobs(): StackUpdateJobs {
  const { startHourlyCheck, redeployAllPending } = useStackUpdates()
  return { startHourlyCheck, redeployAllPending }
}

let sequence: StartupSequence | null = null

export function createStartupDeps(router: Router): StartupDeps {
  const app = useAppState()
  return {
    app,
    api: apiClient,
    offline: OfflineDataService,
    desktop: {
      isDesktop,
      setFullscreen,
      applyKioskDisplayMode: () => startupHooks.applyKioskDisplayMode(),
      checkForUpdate,
      downloadAndInstallUpdate: () => downloadAndInstallUpdate(),
      relaunch,
    },
    // The cart is the shells' (they have loaded it by the time a company is checked); the
    // login page does not need it.
    async resetCheckoutState() {
      const { useCheckoutState } = await import('@/core/stores/checkout-state')
      await useCheckoutState().resetCheckoutState({ waitForReleases: true })
    },
    async replaceRoute(name) {
      await router.replace({ name })
    },
    preloadRoute(name) {
      const screen = router.getRoutes().find((route) => route.name === name)?.components?.default
      // A screen not loaded yet is its loader; one loaded is its component, with nothing to do.
      if (typeof screen === 'function' && !('__vccOpts' in screen) && !('setup' in screen))
        void (screen as () => Promise<unknown>)().catch(() => {})
    },
    setColorMode,
    logout: () => AuthHelper.logout(),
  }
}

/** The page's start-up sequence (made on first use, inside the root's set-up). */
export function usePageStartup(router: Router): StartupSequence {
  sequence ??= new StartupSequence(createStartupDeps(router))
  return sequence
}

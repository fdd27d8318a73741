// Wires the start-up sequence of this page to the real store, clients, desktop
// framework and router. One sequence per page.
import type { Router } from 'vue-router'
import { useAppState } from '@/core/stores/app-state'
import { useCheckoutState } from '@/core/stores/checkout-state'
import { apiClient } from '@/services/api-client'
import { OfflineDataService } from '@/services/offline-data-service'
import { isDesktop } from '@/lib/desktop'
import { checkForUpdate, downloadAndInstallUpdate, relaunch } from '@/lib/desktop-framework'
import { AuthHelper } from '@/core/auth'
import { setWindowFullscreen } from '@/core/shell/desktop-window'
import { useStackUpdates } from '@/core/stacks/use-stack-updates'
import { setColorMode } from './color-mode'
import { StartupSequence, type StartupDeps } from './startup-sequence'
import type { StackUpdateJobs } from './periodic-jobs'

const setFullscreen = () => setWindowFullscreen(true)

/**
 * The kiosk's stored display mode belongs to the environment settings, which
 * register how to apply it; until then a kiosk window takes its default layout,
 * full screen.
 */
export const startupHooks: { applyKioskDisplayMode: () => Promise<void> } = {
  applyKioskDisplayMode: setFullscreen,
}

export function stackUpdateJobs(): StackUpdateJobs {
  const { startHourlyCheck, redeployAllPending } = useStackUpdates()
  return { startHourlyCheck, redeployAllPending }
}

let sequence: StartupSequence | null = null

export function createStartupDeps(router: Router): StartupDeps {
  const app = useAppState()
  const checkout = useCheckoutState()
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
    resetCheckoutState: () => checkout.resetCheckoutState({ waitForReleases: true }),
    async replaceRoute(name) {
      await router.replace({ name })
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

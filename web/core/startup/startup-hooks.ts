// Hooks of the start-up sequence that the page's entry sets before the sequence itself is
// loaded: the sequence comes with the first login, the entry runs with the page.
import { setWindowFullscreen } from '@/core/shell/desktop-window'

/**
 * The kiosk's stored display mode belongs to the environment settings, which
 * register how to apply it; until then a kiosk window takes its default layout,
 * full screen.
 */
export const startupHooks: { applyKioskDisplayMode: () => Promise<void> } = {
  applyKioskDisplayMode: () => setWindowFullscreen(true),
}

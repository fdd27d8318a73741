// A gym entry station: the desktop program's main window in fitness mode, with the
// barcode reader's listener and the window calls the entry screen makes answered.
import type { Page } from '@playwright/test'
import type { DesktopBridgeFakeOptions } from '../testing/desktop-bridge-fake'

export const GYM_ENTRY_BRIDGE: DesktopBridgeFakeOptions = {
  label: 'main',
  answers: {
    'plugin:window|set_resizable': { result: null },
    'plugin:window|set_maximizable': { result: null },
    'plugin:window|set_fullscreen': { result: null },
    'plugin:app|version': { result: '26.9.9' },
    start_stdin_barcode_listener: { result: null },
    open_aycm_window: { result: null },
  },
}

/** Stores the fitness mode before the page's first script runs. */
export async function prepareGymStation(page: Page): Promise<void> {
  await page.addInitScript(() => localStorage.setItem('kestrow_AppState_mode', 'fitness'))
}

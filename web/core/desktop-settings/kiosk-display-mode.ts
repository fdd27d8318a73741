// How a kiosk's window is laid out: full screen, or a fixed portrait window for
// testing the kiosk screens on a desktop monitor.
import { invoke, isDesktop } from '@/lib/desktop'

export type KioskDisplayMode = 'default' | 'windowed' | 'debug'
export const KIOSK_DISPLAY_MODE_KEY = 'kestrow_KioskDisplayMode'
export const KIOSK_DISPLAY_MODES: readonly KioskDisplayMode[] = ['default', 'windowed', 'debug']

const FIXED_SIZES: Record<'windowed' | 'debug', { width: number; height: number }> = {
  windowed: { width: 900, height: 1600 },
  debug: { width: 1080, height: 1920 },
}

export function getKioskDisplayMode(): KioskDisplayMode {
  const stored = localStorage.getItem(KIOSK_DISPLAY_MODE_KEY)
  return stored === 'debug' || stored === 'windowed' ? stored : 'default'
}

export function setKioskDisplayMode(mode: KioskDisplayMode): void {
  localStorage.setItem(KIOSK_DISPLAY_MODE_KEY, mode)
}

/** Applies the layout to this page's window, one window change after the other. */
export async function applyKioskDisplayMode(
  mode: KioskDisplayMode = getKioskDisplayMode(),
): Promise<void> {
  if (!isDesktop()) return
  if (mode === 'debug' || mode === 'windowed') {
    await invoke('plugin:window|set_fullscreen', { value: false })
    await invoke('plugin:window|set_resizable', { value: false })
    await invoke('plugin:window|set_maximizable', { value: false })
    await invoke('plugin:window|set_size', FIXED_SIZES[mode])
    await invoke('plugin:window|center')
    return
  }
  await invoke('plugin:window|set_resizable', { value: true })
  await invoke('plugin:window|set_maximizable', { value: true })
  await invoke('plugin:window|set_fullscreen', { value: true })
}

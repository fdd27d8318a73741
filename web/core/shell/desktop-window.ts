// The few window changes the shell frames and the login make, through the
// desktop façade. Outside the desktop program there is no window to change, so
// each of them does nothing there.
import { invoke, isDesktop } from '@/lib/desktop'

export async function isWindowFullscreen(): Promise<boolean> {
  if (!isDesktop()) return false
  return (await invoke<boolean>('plugin:window|is_fullscreen')) === true
}

export async function setWindowFullscreen(value: boolean): Promise<void> {
  if (!isDesktop()) return
  await invoke('plugin:window|set_fullscreen', { value })
}

export async function setWindowMaximizable(value: boolean): Promise<void> {
  if (!isDesktop()) return
  await invoke('plugin:window|set_maximizable', { value })
}

/** Logical pixels. */
export async function setWindowSize(width: number, height: number): Promise<void> {
  if (!isDesktop()) return
  await invoke('plugin:window|set_size', { width, height })
}

// Typed access to the desktop program's framework services: the updater, process restart,
// dialogs, Documents-only file writes and opening links. Everything goes through the one
// desktop façade, so a plain browser gets DesktopUnavailableError instead of a crash.
import { invoke, listen } from './desktop'

/** An update offered by the update service. */
export interface AvailableUpdate {
  version: string
  currentVersion: string
  /** Release notes; empty when the service gave none. */
  body: string
  date: string
}

/** Download progress, in the order the native side reports it. */
export type UpdateProgressEvent =
  | { event: 'Started'; data: { contentLength: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' }

export const UPDATE_PROGRESS_EVENT = 'updater-progress'

/** The newer update, or null when this is the latest version. */
export async function checkForUpdate(): Promise<AvailableUpdate | null> {
  return (await invoke<AvailableUpdate | null>('plugin:updater|check')) ?? null
}

/** Downloads the update found by the last check, verifies its signature and installs it. */
export async function downloadAndInstallUpdate(
  onEvent?: (event: UpdateProgressEvent) => void,
): Promise<void> {
  const off = onEvent
    ? listen(UPDATE_PROGRESS_EVENT, (payload) => onEvent(payload as UpdateProgressEvent))
    : () => {}
  try {
    await invoke('plugin:updater|download_and_install')
  } finally {
    off()
  }
}

export async function relaunch(): Promise<void> {
  await invoke('plugin:process|restart')
}

export async function exitApp(code = 0): Promise<void> {
  await invoke('plugin:process|exit', { code })
}

export async function appVersion(): Promise<string> {
  return invoke<string>('plugin:app|version')
}

export type DialogKind = 'info' | 'warning' | 'error'

export interface MessageOptions {
  title?: string
  kind?: DialogKind
  okLabel?: string
  cancelLabel?: string
}

export async function message(text: string, options: MessageOptions = {}): Promise<void> {
  await invoke('plugin:dialog|message', { message: text, ...options })
}

/** A yes/no question; true when the user confirms. */
export async function ask(text: string, options: MessageOptions = {}): Promise<boolean> {
  return (await invoke<boolean>('plugin:dialog|ask', { message: text, ...options })) === true
}

export async function confirm(text: string, options: MessageOptions = {}): Promise<boolean> {
  return (await invoke<boolean>('plugin:dialog|confirm', { message: text, ...options })) === true
}

export interface SaveDialogOptions {
  title?: string
  /** A file name (offered in Documents) or a full path. */
  defaultPath?: string
  filters?: { name: string; extensions: string[] }[]
}

/** The chosen path, or null when the user cancelled. */
export async function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return (await invoke<string | null>('plugin:dialog|save', { ...options })) ?? null
}

function toBase64(bytes: Uint8Array): string {
  let binary = ''
  const chunk = 0x8000
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk))
  }
  return btoa(binary)
}

/** Writes a file directly inside the user's Documents folder (nothing else is allowed). */
export async function writeFile(path: string, data: Uint8Array): Promise<void> {
  await invoke('plugin:fs|write_file', { path, data: toBase64(data) })
}

export async function writeTextFile(path: string, text: string): Promise<void> {
  await invoke('plugin:fs|write_text_file', { path, data: text })
}

/** Opens an http(s), mailto or tel address in the user's default handler. */
export async function openExternal(url: string): Promise<void> {
  await invoke('plugin:shell|open', { path: url })
}

// The kiosk's sound and the customer app's download address.
import { buildSettings } from '@/lib/settings'

export const LOGIN_SOUND = '/sounds/kiosk-user-auth.mp3'
const DOWNLOAD_PATH = '/download/kelbrandt/'

/** The customer app's download page on the cloud API's host. */
export function customerAppDownloadUrl(): string {
  return buildSettings.cloudApiUrl.replace(/\/+$/, '') + DOWNLOAD_PATH
}

/** Plays the login sound; a kiosk without sound logs the customer in all the same. */
export function playLoginSound(): void {
  try {
    void new Audio(LOGIN_SOUND).play().catch(() => undefined)
  } catch {
    // No audio on this platform.
  }
}

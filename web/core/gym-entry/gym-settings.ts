// Values of the gym entry station that belong to the gym, not to the program.
import { buildSettings } from '@/lib/settings'

export const gymEntrySettings = {
  /** The AYCM check-in site; the check-in page's path is fixed. */
  aycmSiteUrl: buildSettings.checkinUrl,
  aycmCheckinPath: '/ebl/index.php/checkpoint/belep',
  /** The cloud API whose mobile-app download address the purchase help shows as a QR code. */
  cloudApiUrl: buildSettings.cloudApiUrl,
  mobileAppPath: '/download/kelbrandt',
  customerServicePhone: '+36 1 555 0100',
  openingHours: '06:00 - 22:00',
  logo: '/tovani-fitness-logo.png',
  /**
   * The staff demonstration pass. Five presses on the scan target consume one
   * occasion of it like any scanned pass; without one configured the gesture
   * shows that the code holds no pass.
   */
  demoPass: null as { userId: string; passId: string } | null,
  demoCode: 'DEMO-BERLET-0001',
}

export type GymEntrySettings = typeof gymEntrySettings

function trimSlash(url: string): string {
  return url.replace(/\/+$/, '')
}

export function aycmCheckinUrl(): string {
  return trimSlash(gymEntrySettings.aycmSiteUrl) + gymEntrySettings.aycmCheckinPath
}

export function mobileAppUrl(): string {
  return trimSlash(gymEntrySettings.cloudApiUrl) + gymEntrySettings.mobileAppPath
}

// A kiosk station of the demo studio against the stand-in, with no staff login,
// on the stand-in's local data service: what every kiosk spec starts from.
import type { Page } from '@playwright/test'
import type { Standin } from './support/fixtures'
import { DEMO_COMPANY, STUDIO } from './startup-station'

export const KIOSK_DEVICE = 'd-kiosk-1'

export interface KioskStationOptions {
  /** Tanning sessions already in the cart. */
  sessions?: unknown[]
  /** New passes already in the cart. */
  passes?: unknown[]
  /** Keep the camera shut (the default: a moving picture would open the login card by itself). */
  camera?: boolean
  /** Fields over the demo studio's record (its minimums, say). */
  studio?: Record<string, unknown>
  /** The logged-in customer; a guest without one. */
  user?: Record<string, unknown> | null
  /** The station's device id, the demo kiosk's unless told. */
  device?: string
}

/** Prepares the page's storage before its first script runs, once per test. */
export async function prepareKioskStation(
  page: Page,
  standin: Standin,
  options: KioskStationOptions = {},
): Promise<void> {
  await standin.control('POST', 'health', { configured: true })
  await page.addInitScript(
    ({ lds, company, studio, device, sessions, passes, camera, user }) => {
      if (!camera) {
        Object.defineProperty(navigator, 'mediaDevices', { value: undefined, configurable: true })
      }
      // Whether the greeting was ever shown: the welcome screen's answer hides it at once.
      new MutationObserver(() => {
        if (document.querySelector('[data-testid="kiosk-greeting"]'))
          (window as unknown as Record<string, unknown>).__greetingSeen = true
      }).observe(document, { childList: true, subtree: true })
      if (sessionStorage.getItem('e2e-kiosk-prepared')) return
      sessionStorage.setItem('e2e-kiosk-prepared', '1')
      localStorage.setItem('kestrow_AppState_mode', 'kiosk')
      localStorage.setItem('kestrow_AppState_env', 'local-data-service')
      localStorage.setItem('kestrow-local-instance-url', lds)
      localStorage.setItem('kestrow_AppState_company', JSON.stringify(company))
      localStorage.setItem('kestrow_AppState', JSON.stringify(studio))
      localStorage.setItem('kestrow_AppState_uuid', device)
      const id = String(studio.id)
      if (sessions)
        localStorage.setItem(`kestrow_CheckoutState_sessions_${id}`, JSON.stringify(sessions))
      if (passes) localStorage.setItem(`kestrow_CheckoutState_passes_${id}`, JSON.stringify(passes))
      if (user) {
        localStorage.setItem(`kestrow_KioskState_user_${id}`, JSON.stringify(user))
        localStorage.setItem(`kestrow_CheckoutState_user_${id}`, JSON.stringify(user))
      }
    },
    {
      lds: standin.lds,
      company: DEMO_COMPANY,
      studio: { ...STUDIO, ...(options.studio ?? {}) },
      device: options.device ?? KIOSK_DEVICE,
      sessions: options.sessions ?? null,
      passes: options.passes ?? null,
      camera: options.camera === true,
      user: options.user ?? null,
    },
  )
}

/** Waits until the page's event stream is open on the stand-in, so pushed events reach it. */
export async function streamOpen(standin: Standin): Promise<void> {
  for (;;) {
    const { clients } = (await standin.control('GET', 'events')) as { clients: number }
    if (clients > 0) return
    await new Promise((r) => setTimeout(r, 100))
  }
}

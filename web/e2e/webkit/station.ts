// A front-desk or kiosk station of the demo studio in WebKitGTK, on the stand-in's local
// data service, stored and started as the Chromium tests' `startStation` and
// `prepareKioskStation` leave it.
import type { Standin } from '../support/fixtures'
import { expect, openWithStorage, type WebKit } from '../support/webkit'
import { DEMO_COMPANY, ROOT_STUDIO, STUDIO } from '../startup-station'
import { KIOSK_DEVICE } from '../kiosk-station'

/** A whole start-up in WebKitGTK, its fixed pause waited out in real time. */
export const STARTED = { timeout: 30_000 }

const stationStorage = (standin: Standin, mode: string): Record<string, string> => ({
  kestrow_AppState_mode: mode,
  kestrow_AppState_env: 'local-data-service',
  'kestrow-local-instance-url': standin.lds,
  kestrow_AppState_company: JSON.stringify(DEMO_COMPANY),
  kestrow_AppState: JSON.stringify(STUDIO),
})

export const shown = (wk: WebKit, selector: string, timeout = STARTED.timeout) =>
  wk.$(selector).waitForDisplayed({ timeout })

export const tid = (id: string) => `[data-testid="${id}"]`

/** Moves the running app to another of its routes, as a link inside it would. */
export async function goToRoute(wk: WebKit, path: string) {
  await wk.execute((to: string) => {
    history.pushState(history.state, '', to)
    dispatchEvent(new PopStateEvent('popstate', { state: history.state }))
  }, path)
}

export async function tokenOf(standin: Standin, username: string) {
  const { access_token } = (await standin.control('POST', 'token', { username })) as {
    access_token: string
  }
  return access_token
}

/** The front desk started with `username` logged in, once its router listens. */
export async function startDesk(wk: WebKit, standin: Standin, username: string) {
  await openWithStorage(wk, '/machines', {
    ...stationStorage(standin, 'kestrow'),
    kestrow_AppState_jwt: await tokenOf(standin, username),
  })
  await routerListens(wk)
}

/**
 * The company-wide back office with `username` logged in, on the cloud API (the built-in
 * hosts, which the browser's proxy sends to the stand-in), past the start-up's choice.
 */
export async function startBackOffice(wk: WebKit, standin: Standin, username: string) {
  await openWithStorage(wk, '/root/dashboard', {
    kestrow_AppState_mode: 'kestrow',
    // No local data service answers here: the start-up offers to go on online.
    'kestrow-local-instance-url': 'http://127.0.0.1:1',
    kestrow_AppState_company: JSON.stringify(DEMO_COMPANY),
    kestrow_AppState: JSON.stringify(ROOT_STUDIO),
    kestrow_AppState_jwt: await tokenOf(standin, username),
  })
  const online = await wk.$('button=Online mód')
  await online.waitForClickable({ timeout: STARTED.timeout })
  await online.click()
  await routerListens(wk)
}

async function routerListens(wk: WebKit) {
  await shown(wk, tid('menu-bar'))
  await expect
    .poll(
      () =>
        wk.execute(() => {
          const root = document.querySelector('[data-v-app]') as {
            __vue_app__?: { config: { globalProperties: Record<string, unknown> } }
          } | null
          const router = root?.__vue_app__?.config.globalProperties.$router as
            { currentRoute: { value: { matched: unknown[]; path: string } } } | undefined
          return (router?.currentRoute.value.matched.length ?? 0) > 0
        }),
      STARTED,
    )
    .toBe(true)
}

/** The demo studio's kiosk with no customer logged in. */
export async function startKiosk(wk: WebKit, standin: Standin, path: string) {
  await standin.control('POST', 'health', { configured: true })
  await openWithStorage(wk, path, {
    ...stationStorage(standin, 'kiosk'),
    kestrow_AppState_uuid: KIOSK_DEVICE,
  })
}

/** Fills a field as a user types into it. */
export async function type(wk: WebKit, selector: string, text: string) {
  const field = await wk.$(selector)
  await field.waitForDisplayed({ timeout: STARTED.timeout })
  // A field the screen fills itself as it loads may take the keys before that: typed again
  // until it holds what was typed.
  await expect(async () => {
    await field.clearValue()
    await field.setValue(text)
    expect(await field.getValue()).toBe(text)
  }).toPass(STARTED)
}

/** Waits until the element's text matches, as Playwright's `toHaveText` does. */
export async function expectText(wk: WebKit, selector: string, text: RegExp) {
  await expect
    .poll(async () => {
      const el = await wk.$(selector)
      return (await el.isExisting()) ? el.getText() : ''
    }, STARTED)
    .toMatch(text)
}

// Puts a station into a known stored state before the page loads: token, mode,
// company group, studio.
import type { Page } from '@playwright/test'
import { expect, type Standin } from './support/fixtures'

export const DEMO_COMPANY = {
  id: 'c0a80001-0000-4000-8000-000000000001',
  name: 'Napfény Stúdiók Kft.',
  primaryColor: '328 93% 46%',
}

/** The demo company's first studio. */
export const STUDIO = { id: 's-1', name: 'Napfény Belváros' }
/** How long a station's whole start-up may take on a busy machine. */
export const STARTED = { timeout: 15000 }

export interface StationState {
  /** Account whose token the station holds; none means logged out. */
  username?: string
  mode?: 'kestrow' | 'kiosk' | 'fitness'
  company?: Record<string, unknown> | null
  studio?: Record<string, unknown> | null
  env?: string
}

export async function prepareStation(page: Page, standin: Standin, state: StationState) {
  let token = ''
  if (state.username) {
    const answer = (await standin.control('POST', 'token', { username: state.username })) as {
      access_token: string
    }
    token = answer.access_token
  }
  await page.addInitScript(
    ({ token, state }) => {
      // Only on the first load of the test: a reload must see what the page stored itself.
      if (sessionStorage.getItem('e2e-station-prepared')) return
      sessionStorage.setItem('e2e-station-prepared', '1')
      if (token) localStorage.setItem('kestrow_AppState_jwt', token)
      if (state.mode) localStorage.setItem('kestrow_AppState_mode', state.mode)
      if (state.env) localStorage.setItem('kestrow_AppState_env', state.env)
      if (state.company)
        localStorage.setItem('kestrow_AppState_company', JSON.stringify(state.company))
      if (state.studio) localStorage.setItem('kestrow_AppState', JSON.stringify(state.studio))
    },
    { token, state },
  )
}

/** Paths the stand-in was asked for on one port, in order. */
export async function askedPaths(standin: Standin, port: string, method?: string) {
  return (await standin.requests())
    .filter((r) => r.port === port && (method === undefined || r.method === method))
    .map((r) => r.path)
}

/** The stored state of a station of the demo studio where `username` is logged in. */
export function prepareDemoStation(page: Page, standin: Standin, username: string) {
  return prepareStation(page, standin, { username, company: DEMO_COMPANY, studio: STUDIO })
}

/** Whether the app's router has ended a first navigation (and so listens to the history). */
function routerHasNavigated() {
  const root = document.querySelector('[data-v-app]') as {
    __vue_app__?: { config: { globalProperties: Record<string, unknown> } }
  } | null
  const router = root?.__vue_app__?.config.globalProperties.$router as
    { currentRoute: { value: { matched: unknown[] } } } | undefined
  return (router?.currentRoute.value.matched.length ?? 0) > 0
}

/**
 * Waits until the start-up has handed the station over. The header and its menu
 * bar already show while the start-up runs, and the start-up ends by moving to
 * its landing route, which would undo a route change made before that. The router
 * hears the history (`goToRoute`) only once a first navigation has ended, which
 * on a busy machine can come after the hand-over.
 */
export async function startedUp(page: Page) {
  await expect(page.locator('[data-station="desktop"]')).toBeAttached(STARTED)
  await expect(page.getByTestId('menu-bar')).toBeVisible(STARTED)
  await expect.poll(() => page.evaluate(routerHasNavigated), STARTED).toBe(true)
}

/**
 * A station of the demo studio (or of `studio`) started with `username` logged
 * in. The start-up always lands on the front desk.
 */
export async function startStation(
  page: Page,
  standin: Standin,
  username: string,
  studio: Record<string, unknown> = STUDIO,
) {
  await prepareStation(page, standin, { username, company: DEMO_COMPANY, studio })
  await page.goto('/machines')
  await startedUp(page)
}

/** The company-wide pseudo studio of the back office. */
export const ROOT_STUDIO = { id: 'root' }

/** Where no local data service answers: the port is refused at once. */
const NO_LOCAL_DATA_SERVICE = 'http://127.0.0.1:1'

/**
 * Points the page's local data service at a refused port, so the start-up finds none
 * whatever else runs on this machine (a demo run or another suite on the default port).
 */
export async function withoutLocalDataService(page: Page) {
  await page.addInitScript((url) => {
    localStorage.setItem('kestrow-local-instance-url', url)
  }, NO_LOCAL_DATA_SERVICE)
}

/**
 * A back-office station (the studio `root`) started with `username` logged in.
 * The local data service keeps one studio's data, so the company-wide back
 * office runs against the cloud API: the test routes the built-in hosts to the
 * stand-in (`useStandinHosts`), and the start-up, finding no local service,
 * goes on online and lands on the dashboard.
 */
export async function startRootStation(page: Page, standin: Standin, username: string) {
  await withoutLocalDataService(page)
  await prepareStation(page, standin, { username, company: DEMO_COMPANY, studio: ROOT_STUDIO })
  await page.goto('/root/dashboard')
  await enterRootStation(page)
}

/** Takes a root station's start-up (again, after a reload) to the dashboard. */
export async function enterRootStation(page: Page) {
  await page.getByRole('button', { name: 'Online mód' }).click(STARTED)
  await startedUp(page)
  await expect(page).toHaveURL(/\/root\/dashboard$/, STARTED)
}

/** Moves the running app to another of its routes, as a link inside it would. */
export async function goToRoute(page: Page, path: string) {
  await page.evaluate((path) => {
    history.pushState(history.state, '', path)
    dispatchEvent(new PopStateEvent('popstate', { state: history.state }))
  }, path)
}

import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { test as base, expect, type Page } from '@playwright/test'
import {
  installDesktopBridgeFake,
  type DesktopBridgeFakeOptions,
} from '../../testing/desktop-bridge-fake'
import { startStandin, type StandinPorts } from './standin'
import { readBuildSettings } from '../../build-settings'
import { ANALYTICS_BASE_URL } from './test-build'

export interface RecordedRequest {
  port: string
  method: string
  path: string
  query: Record<string, string | string[]>
  headers: Record<string, string>
  body: unknown
  /** The status the stand-in answered; absent while the request is open. */
  status?: number
}

export interface Standin {
  ports: StandinPorts
  api: string
  lds: string
  stats: string
  /** Calls the stand-in's test control API (reset, fail, hang, delay, events, requests, ...). */
  control(method: string, path: string, body?: unknown): Promise<unknown>
  requests(): Promise<RecordedRequest[]>
  /**
   * Stops the stand-in and starts it again on the same ports and state folder, as a second
   * demo run does: its records start afresh from the seed, the logins it issued hold.
   */
  restart(): Promise<void>
}

export interface WorkerFixtures {
  /** One stand-in platform per worker, so parallel tests never share its rules or records. */
  workerStandin: Standin
}

export interface Fixtures {
  /**
   * Whether the start-up's fixed pause passes at once (the default); a spec that looks at
   * the start-up while it waits turns this off and sees the pause in real time.
   */
  skipStartupPause: boolean
  /** The worker's stand-in, reset to the demo seed for this test. */
  standin: Standin
  /** Points the page at the stand-in: every back-end request goes to its local data service port. */
  useStandin: (page: Page) => Promise<void>
  /**
   * Sends what the page addresses to the built-in hosts (cloud API, development API, identity
   * server) to the worker's stand-in instead, so tests need not know the ports at build time;
   * the analytics server's frames get a blank page.
   */
  useStandinHosts: (page: Page) => Promise<void>
  /** Injects the desktop-bridge fake before any page script runs. */
  desktopBridge: (page: Page, options?: DesktopBridgeFakeOptions) => Promise<void>
}

/** The start-up's fixed pause before it first asks the local data service. */
export const LOCAL_DATA_SERVICE_PAUSE_MS = 2000
/** The start-up card's title while it waits out that pause (and while the check runs). */
const PAUSE_STEP_TITLE = 'Offline szerver indítás'

/**
 * Runs every page on the test clock, in real time until a test moves or pauses it, and
 * moves it past the start-up's fixed pause the first time a page load shows it, so no
 * test sleeps through it. Later pauses of the same load (a retry) run as they are, and a
 * pause the page is already past is never skipped again.
 */
async function passStartupPauses(page: Page) {
  await page.clock.install()
  const pausing = page.getByTestId('startup-step-title').filter({ hasText: PAUSE_STEP_TITLE })
  await page.addLocatorHandler(
    pausing,
    async () => {
      const first = await page
        .evaluate(() => {
          const w = window as unknown as { __e2ePausePassed?: boolean }
          const seen = w.__e2ePausePassed === true
          w.__e2ePausePassed = true
          return !seen
        })
        .catch(() => false)
      if (first) await page.clock.fastForward(LOCAL_DATA_SERVICE_PAUSE_MS)
    },
    { noWaitAfter: true },
  )
}

/**
 * Stops the app's CSS animations (the TV screen's drifting background, the gym entry's scan
 * line, the kiosk's pulses, spinners, a dialog's zoom): each one redraws the window every
 * frame, which on software compositing costs more CPU than the test itself, and no test looks
 * at the motion. Transitions stay, as some screens are waited on until theirs have ended.
 */
export function stopAnimations() {
  const sheet = new CSSStyleSheet()
  sheet.replaceSync('*, ::before, ::after { animation: none !important; }')
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet]
}

const settings = readBuildSettings(process.env)
/** The origins the app's build addresses the platform at, which the tests send to the stand-in. */
export const BAKED_HOSTS = [
  ...new Set(
    ['ORV_CLOUD_API_URL', 'ORV_DEV_API_URL', 'ORV_IDENTITY_URL']
      .map((k) => settings[k] ?? '')
      .filter((u) => /^https?:\/\//.test(u))
      .map((u) => new URL(u).origin),
  ),
]

export const test = base.extend<Fixtures, WorkerFixtures>({
  // The static server's port is known only once the global set-up has run.
  baseURL: async ({}, use) => {
    await use(process.env.ORV_E2E_APP_URL)
  },
  workerStandin: [
    async ({}, use) => {
      const stateDir = mkdtempSync(join(tmpdir(), 'orv-e2e-standin-'))
      const first = await startStandin({ stateDir })
      const ports = first.ports
      let stop = first.stop
      const api = `http://127.0.0.1:${ports.api}`
      const control = async (method: string, path: string, body?: unknown) => {
        const res = await fetch(`${api}/__control/${path}`, {
          method,
          headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
          body: body === undefined ? undefined : JSON.stringify(body),
        })
        const text = await res.text()
        return text ? (JSON.parse(text) as unknown) : undefined
      }
      await use({
        ports,
        api,
        lds: `http://127.0.0.1:${ports.lds}`,
        stats: `http://127.0.0.1:${ports.stats}`,
        control,
        requests: async () => (await control('GET', 'requests')) as RecordedRequest[],
        restart: async () => {
          await stop()
          stop = (await startStandin({ ports, stateDir })).stop
        },
      })
      await stop()
      rmSync(stateDir, { recursive: true, force: true })
    },
    { scope: 'worker' },
  ],
  context: async ({ context }, use) => {
    await context.addInitScript(stopAnimations)
    await use(context)
  },
  skipStartupPause: [true, { option: true }],
  page: async ({ page, skipStartupPause }, use) => {
    if (skipStartupPause) await passStartupPauses(page)
    await use(page)
  },
  standin: async ({ workerStandin }, use) => {
    await workerStandin.control('POST', 'reset')
    await use(workerStandin)
  },
  useStandin: async ({ standin }, use) => {
    await use(async (page) => {
      await page.addInitScript((lds) => {
        localStorage.setItem('kestrow_AppState_env', 'local-data-service')
        localStorage.setItem('kestrow-local-instance-url', lds)
      }, standin.lds)
    })
  },
  useStandinHosts: async ({ standin }, use) => {
    await use(async (page) => {
      for (const origin of BAKED_HOSTS) {
        await page.route(`${origin}/**`, async (route) => {
          const request = route.request()
          const target = new URL(request.url())
          const url = `${standin.api}${target.pathname}${target.search}`
          if (request.method() === 'OPTIONS') {
            await route.fulfill({
              status: 204,
              headers: {
                'Access-Control-Allow-Origin': '*',
                'Access-Control-Allow-Methods': 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS',
                'Access-Control-Allow-Headers':
                  (await request.headerValue('access-control-request-headers')) ?? '*',
              },
            })
            return
          }
          // A request whose page moved on (a navigation, a reload, the test's end) while it was
          // forwarded cannot be answered any more; it is dropped instead of failing the test.
          try {
            const response = await route.fetch({ url })
            await route.fulfill({ response })
          } catch (failure) {
            await route.abort().catch(() => undefined)
            if (!/disposed|closed|detached/i.test(String(failure))) throw failure
          }
        })
      }
      // The analytics server is no stand-in's: its frames get a blank page, never the network.
      await page.route(`${ANALYTICS_BASE_URL}/**`, (route) =>
        route.fulfill({ contentType: 'text/html', body: '' }),
      )
    })
  },
  desktopBridge: async ({}, use) => {
    await use(async (page, options = {}) => {
      await page.addInitScript(installDesktopBridgeFake, options)
    })
  },
})

/**
 * The checkout whose payment the desk follows: its id once the first poll of its payments
 * has reached the stand-in, so the simulated terminal can report on it.
 */
export async function followedCheckout(standin: Standin, options?: { timeout?: number }) {
  let id = ''
  await expect
    .poll(async () => {
      const poll = (await standin.requests()).find((r) =>
        /^\/checkouts\/[^/]+\/payments$/.test(r.path),
      )
      id = poll?.path.split('/')[2] ?? ''
      return id
    }, options)
    .not.toBe('')
  return id
}

export { expect }

// How fast each station of a built web folder becomes usable, beside a bare page with one
// input measured in the same run: the time to a usable login form (and the JavaScript
// fetched until then), and the time from the login to the first working screen of the front
// desk and the back office; the kiosk and the gym entry, which have no login, to their first
// screen. Each run has a fresh browser context; the figures are medians.
//   tsx scripts/start-bench.ts [--dist DIR] [--runs N] [--only NAME]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { gzipSync } from 'node:zlib'
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core'
import { readBuildSettings } from '../build-settings.ts'
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../e2e/support/chromium.ts'
import { startStandin } from '../e2e/support/standin.ts'
import { serveDist } from '../e2e/support/static-server.ts'
import { WEB_ROOT } from './bundle-report.ts'
import { stationReport, type Sample } from './start-report.ts'

const COMPANY = { id: 'c0a80001-0000-4000-8000-000000000001', primaryColor: '328 93% 46%' }
const LIMIT = { timeout: 60000 }

interface Station {
  name: string
  stored: Record<string, string>
  /** The account that logs in; none for a station without login. */
  user?: string
  /** What shows once the station's first screen works. */
  ready: string
  /**
   * The company-wide back office runs without the local data service (which would ask for one
   * studio): its start-up stops at the local service step and the user goes on online.
   */
  online?: boolean
}

const STATIONS: Station[] = [
  {
    name: 'front desk',
    stored: { kestrow_AppState: JSON.stringify({ id: 's-1' }) },
    user: 'recepcio',
    ready: '[data-testid="bed-card"]',
  },
  {
    name: 'back office',
    stored: { kestrow_AppState: JSON.stringify({ id: 'root' }) },
    user: 'admin',
    ready: '[data-testid="dashboard-view"]',
    online: true,
  },
  {
    name: 'kiosk',
    stored: { kestrow_AppState_mode: 'kiosk', kestrow_AppState: JSON.stringify({ id: 's-1' }) },
    ready: '[data-testid="kiosk-welcome"]',
  },
  {
    name: 'gym entry',
    stored: { kestrow_AppState_mode: 'fitness', kestrow_AppState: JSON.stringify({ id: 's-1' }) },
    ready: '[data-testid="fitness-app"]',
  },
]

/** Sends what the page addresses to the built-in hosts to the stand-in, as the browser tests do. */
async function routeBuiltInHosts(context: BrowserContext, api: string) {
  const settings = readBuildSettings(process.env)
  const origins = new Set(
    ['ORV_CLOUD_API_URL', 'ORV_DEV_API_URL', 'ORV_IDENTITY_URL']
      .map((k) => settings[k] ?? '')
      .filter((u) => /^https?:\/\//.test(u))
      .map((u) => new URL(u).origin),
  )
  for (const origin of origins)
    await context.route(`${origin}/**`, async (route) => {
      const request = route.request()
      if (request.method() === 'OPTIONS')
        return route.fulfill({
          status: 204,
          headers: {
            'Access-Control-Allow-Origin': '*',
            'Access-Control-Allow-Methods': 'GET, HEAD, POST, PUT, PATCH, DELETE, OPTIONS',
            'Access-Control-Allow-Headers': '*',
          },
        })
      const target = new URL(request.url())
      try {
        await route.fulfill({
          response: await route.fetch({ url: `${api}${target.pathname}${target.search}` }),
        })
      } catch {
        await route.abort().catch(() => undefined)
      }
    })
}

/** JavaScript the page fetched from `origin`, gzipped, until `until()` is called. */
function countScripts(page: Page, origin: string) {
  let open = true
  const sizes: Promise<number>[] = []
  page.on('response', (response) => {
    const url = new URL(response.url())
    if (!open || url.origin !== origin || !url.pathname.endsWith('.js')) return
    sizes.push(
      response.body().then(
        (body) => gzipSync(body, { level: 9 }).length,
        () => 0,
      ),
    )
  })
  return async () => {
    open = false
    const all = await Promise.all(sizes)
    return { files: all.length, gzip: all.reduce((n, s) => n + s, 0) }
  }
}

async function timed(run: () => Promise<unknown>): Promise<number> {
  const started = performance.now()
  await run()
  return performance.now() - started
}

async function measure(
  browser: Browser,
  station: Station,
  urls: { app: string; bare: string; api: string; lds: string },
): Promise<Sample> {
  const bareContext = await browser.newContext()
  const barePage = await bareContext.newPage()
  const bare = await timed(async () => {
    await barePage.goto(urls.bare)
    await barePage.locator('input').waitFor({ state: 'visible', ...LIMIT })
  })
  await bareContext.close()

  const context = await browser.newContext()
  await routeBuiltInHosts(context, urls.api)
  await context.addInitScript(
    ({ stored, lds, company }) => {
      if (sessionStorage.getItem('bench-seeded')) return
      sessionStorage.setItem('bench-seeded', '1')
      localStorage.setItem('kestrow_AppState_env', 'local-data-service')
      localStorage.setItem('kestrow-local-instance-url', lds)
      localStorage.setItem('kestrow_AppState_company', JSON.stringify(company))
      for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value)
    },
    {
      stored: station.stored,
      // Nothing listens on the discard port: the local service check fails at once.
      lds: station.online ? 'http://127.0.0.1:9' : urls.lds,
      company: COMPANY,
    },
  )
  const page = await context.newPage()
  try {
    const scripts = countScripts(page, new URL(urls.app).origin)
    if (!station.user) {
      const screen = await timed(async () => {
        await page.goto(urls.app)
        await page
          .locator(station.ready)
          .first()
          .waitFor({ state: 'visible', ...LIMIT })
      })
      return { bare, screen }
    }
    const form = page.getByTestId('login-email')
    const login = await timed(async () => {
      await page.goto(`${urls.app}/machines`)
      await form.waitFor({ state: 'visible', ...LIMIT })
      await page.waitForFunction(
        () => {
          const input = document.querySelector<HTMLInputElement>('[data-testid="login-email"]')
          return !!input && !input.disabled && !input.readOnly
        },
        undefined,
        LIMIT,
      )
    })
    const loginJs = await scripts()
    await form.fill(station.user)
    await page.getByTestId('login-password').fill('demo1234')
    const screen = await timed(async () => {
      await page.getByTestId('login-submit').click()
      if (station.online) await page.getByRole('button', { name: 'Online mód' }).click(LIMIT)
      await page
        .locator(station.ready)
        .first()
        .waitFor({ state: 'visible', ...LIMIT })
    })
    return { bare, login, loginJs, screen }
  } catch (failure) {
    const shown = await page
      .locator('body')
      .innerText()
      .catch(() => '')
    throw new Error(`${station.name}: ${String(failure)}\nthe page shows: ${shown.slice(0, 400)}`)
  } finally {
    await context.close()
  }
}

async function main(args: string[]) {
  const option = (name: string) => {
    const at = args.indexOf(name)
    return at >= 0 ? args[at + 1] : undefined
  }
  const dist = resolve(option('--dist') ?? join(WEB_ROOT, 'dist'))
  const runs = Math.max(1, Number(option('--runs') ?? 5))
  const bareDir = mkdtempSync(join(tmpdir(), 'orv-bare-page-'))
  writeFileSync(join(bareDir, 'index.html'), '<!doctype html><title>bare</title><input>\n')
  const [app, bareSite, standin] = await Promise.all([
    serveDist(dist),
    serveDist(bareDir),
    startStandin(),
  ])
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_FLAGS })
  try {
    const urls = {
      app: app.url,
      bare: bareSite.url,
      api: `http://127.0.0.1:${standin.ports.api}`,
      lds: `http://127.0.0.1:${standin.ports.lds}`,
    }
    console.log(`start times of ${dist}, ${runs} runs each, medians:`)
    const only = option('--only')
    for (const station of STATIONS.filter((s) => !only || s.name === only)) {
      const samples: Sample[] = []
      for (let i = 0; i < runs; i++) {
        await fetch(`${urls.api}/__control/reset`, { method: 'POST' })
        samples.push(await measure(browser, station, urls))
      }
      for (const line of stationReport(station.name, !!station.user, samples)) console.log(line)
    }
  } finally {
    await browser.close()
    await Promise.all([app.close(), bareSite.close(), standin.stop()])
    rmSync(bareDir, { recursive: true, force: true })
  }
}

main(process.argv.slice(2)).catch((failure: unknown) => {
  console.error(failure instanceof Error ? failure.message : failure)
  process.exitCode = 1
})

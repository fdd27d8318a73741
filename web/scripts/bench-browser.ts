// What the web benches share: the stand-in's built-in hosts routed to it, a station's stored
// state seeded before its first load, a page whose processor is slowed as a studio's PC would
// run it, and the JavaScript a page fetched.
import { gzipSync } from 'node:zlib'
import type { Browser, BrowserContext, Page } from 'playwright-core'
import { readBuildSettings } from '../build-settings.ts'

export const COMPANY = { id: 'c0a80001-0000-4000-8000-000000000001', primaryColor: '328 93% 46%' }
export const LIMIT = { timeout: 60000 }

/** Sends what the page addresses to the built-in hosts to the stand-in, as the browser tests do. */
export async function routeBuiltInHosts(context: BrowserContext, api: string) {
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

/**
 * A fresh context and page with the processor slowed `cpuRate` times (Chromium's own
 * throttling; 1 runs at full speed). `stored` goes into the page's storage before its first load.
 */
export async function benchPage(
  browser: Browser,
  cpuRate: number,
  options: {
    api?: string
    stored?: Record<string, string>
    viewport?: { width: number; height: number }
  } = {},
): Promise<{ page: Page; close: () => Promise<void> }> {
  // A studio's till screen unless told.
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1366, height: 768 },
  })
  if (options.api) await routeBuiltInHosts(context, options.api)
  if (options.stored)
    await context.addInitScript((stored) => {
      if (sessionStorage.getItem('bench-seeded')) return
      sessionStorage.setItem('bench-seeded', '1')
      for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value)
    }, options.stored)
  const page = await context.newPage()
  if (cpuRate !== 1) {
    const cdp = await context.newCDPSession(page)
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpuRate })
  }
  return { page, close: () => context.close() }
}

/** The stored state of a staff station of the demo company on the given local service. */
export function stationStorage(lds: string, extra: Record<string, string>) {
  return {
    kestrow_AppState_env: 'local-data-service',
    'kestrow-local-instance-url': lds,
    kestrow_AppState_company: JSON.stringify(COMPANY),
    ...extra,
  }
}

/** JavaScript the page fetched from `origin`, gzipped, until `until()` is called. */
export function countScripts(page: Page, origin: string) {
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

export async function timed(run: () => Promise<unknown>): Promise<number> {
  const started = performance.now()
  await run()
  return performance.now() - started
}

/** Until a page's input can be typed into: shown, enabled and not read-only. */
export async function inputUsable(page: Page, selector: string) {
  await page
    .locator(selector)
    .first()
    .waitFor({ state: 'visible', ...LIMIT })
  await page.waitForFunction(
    (selector) => {
      const input = document.querySelector<HTMLInputElement>(selector)
      return !!input && !input.disabled && !input.readOnly
    },
    selector,
    LIMIT,
  )
}

/**
 * Notes in the page, from its first load on, the time (since the navigation began) of the
 * first frame in which `selector` names a usable input; `frameTime` reads it once there. The
 * page itself looks at every frame, so the figure carries none of the driver's polling.
 */
export async function watchUsable(page: Page, selector: string) {
  await page.addInitScript(`(() => {
    const selector = ${JSON.stringify(selector)}
    const look = () => {
      const input = document.querySelector(selector)
      if (input && !input.disabled && !input.readOnly && input.getClientRects().length > 0) {
        window.__benchUsableAt = performance.now()
        return
      }
      requestAnimationFrame(look)
    }
    requestAnimationFrame(look)
  })()`)
}

export async function frameTime(page: Page): Promise<number> {
  const handle = await page.waitForFunction(
    () => (window as { __benchUsableAt?: number }).__benchUsableAt,
    undefined,
    LIMIT,
  )
  return (await handle.jsonValue()) as number
}

/** A page's time to its first frame with a usable input at `selector`. */
export async function usableTime(
  browser: Browser,
  cpuRate: number,
  url: string,
  selector = 'input',
) {
  const { page, close } = await benchPage(browser, cpuRate)
  try {
    await watchUsable(page, selector)
    await page.goto(url)
    return await frameTime(page)
  } finally {
    await close()
  }
}

/** The bare page's time to a usable input: what no page served here can beat. */
export const bareTime = (browser: Browser, cpuRate: number, url: string) =>
  usableTime(browser, cpuRate, url)

/** `--name value` of a command line. */
export function option(args: string[], name: string) {
  const at = args.indexOf(name)
  return at >= 0 ? args[at + 1] : undefined
}

/** The processor rates to run at: `--cpu 1,4` (the default), each a whole factor from 1. */
export function cpuRates(args: string[]): number[] {
  const rates = (option(args, '--cpu') ?? '1,4').split(',').map(Number)
  if (rates.some((r) => !Number.isFinite(r) || r < 1))
    throw new Error(`--cpu takes slow-down factors of 1 or more, separated by commas`)
  return rates
}

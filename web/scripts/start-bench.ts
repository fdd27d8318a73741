// How fast each station of a built web folder becomes usable, beside reference pages measured
// in the same runs (a bare page with one input, and a page on which Vue alone draws the login
// form): the time to a usable login form (and the JavaScript fetched until then), and the time
// from the login to the first working screen of the front desk and the back office; the kiosk
// and the gym entry, which have no login, to their first screen. Each figure is measured at
// full speed and with the processor slowed (Chromium's throttling, 4× unless told), as a
// studio's PC runs the page. Each run has a fresh browser context.
//   tsx scripts/start-bench.ts [--dist DIR] [--runs N] [--only NAME] [--cpu 1,4]
import { join, resolve } from 'node:path'
import { chromium, type Browser } from 'playwright-core'
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../e2e/support/chromium.ts'
import { startStandin } from '../e2e/support/standin.ts'
import { serveDist } from '../e2e/support/static-server.ts'
import {
  LIMIT,
  bareTime,
  benchPage,
  frameTime,
  countScripts,
  cpuRates,
  inputUsable,
  option,
  stationStorage,
  timed,
  usableTime,
  watchUsable,
} from './bench-browser.ts'
import { WEB_ROOT } from './bundle-report.ts'
import { buildReferencePages } from './reference-pages.ts'
import { stationReport, type Sample } from './start-report.ts'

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

const FORM = '[data-testid="login-email"]'

interface Urls {
  app: string
  bare: string
  vueLogin: string
  api: string
  lds: string
}

async function measure(
  browser: Browser,
  cpuRate: number,
  station: Station,
  urls: Urls,
): Promise<Sample> {
  const bare = await bareTime(browser, cpuRate, urls.bare)
  const vue = station.user ? await usableTime(browser, cpuRate, urls.vueLogin, FORM) : undefined

  const { page, close } = await benchPage(browser, cpuRate, {
    api: urls.api,
    // Nothing listens on the discard port: the local service check fails at once.
    stored: stationStorage(station.online ? 'http://127.0.0.1:9' : urls.lds, station.stored),
  })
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
    await watchUsable(page, FORM)
    await page.goto(`${urls.app}/machines`)
    const login = await frameTime(page)
    await inputUsable(page, FORM)
    const loginJs = await scripts()
    await page.locator(FORM).fill(station.user)
    await page.getByTestId('login-password').fill('demo1234')
    const screen = await timed(async () => {
      await page.getByTestId('login-submit').click()
      if (station.online) await page.getByRole('button', { name: 'Online mód' }).click(LIMIT)
      await page
        .locator(station.ready)
        .first()
        .waitFor({ state: 'visible', ...LIMIT })
    })
    return { bare, vue, login, loginJs, screen }
  } catch (failure) {
    const shown = await page
      .locator('body')
      .innerText()
      .catch(() => '')
    throw new Error(`${station.name}: ${String(failure)}\nthe page shows: ${shown.slice(0, 400)}`)
  } finally {
    await close()
  }
}

async function main(args: string[]) {
  const dist = resolve(option(args, '--dist') ?? join(WEB_ROOT, 'dist'))
  const runs = Math.max(1, Number(option(args, '--runs') ?? 5))
  const rates = cpuRates(args)
  const references = await buildReferencePages(dist)
  const [app, bareSite, vueSite, standin] = await Promise.all([
    serveDist(dist),
    serveDist(references.bare),
    serveDist(references.vueLogin),
    startStandin(),
  ])
  const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, args: CHROMIUM_FLAGS })
  try {
    const urls = {
      app: app.url,
      bare: bareSite.url,
      vueLogin: vueSite.url,
      api: `http://127.0.0.1:${standin.ports.api}`,
      lds: `http://127.0.0.1:${standin.ports.lds}`,
    }
    console.log(`start times of ${dist}, ${runs} runs each, min / median / max:`)
    const only = option(args, '--only')
    for (const rate of rates) {
      console.log(rate === 1 ? 'at full speed:' : `with the processor slowed ${rate}x:`)
      for (const station of STATIONS.filter((s) => !only || s.name === only)) {
        const samples: Sample[] = []
        for (let i = 0; i < runs; i++) {
          await fetch(`${urls.api}/__control/reset`, { method: 'POST' })
          samples.push(await measure(browser, rate, station, urls))
        }
        for (const line of stationReport(station.name, !!station.user, samples)) console.log(line)
      }
    }
  } finally {
    await browser.close()
    await Promise.all([app.close(), bareSite.close(), vueSite.close(), standin.stop()])
    references.remove()
  }
}

main(process.argv.slice(2)).catch((failure: unknown) => {
  console.error(failure instanceof Error ? failure.message : failure)
  process.exitCode = 1
})

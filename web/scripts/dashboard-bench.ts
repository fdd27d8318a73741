// How fast the screens behind the start-up become usable, beside a bare page measured in the
// same runs: a staff station's bed dashboard from the moment a studio is chosen on the start-up
// card, the back office's dashboard with all its panels and charts drawn from the moment it
// shows, and the first rows of a list of 5 000 products from the route change. Each figure at
// full speed and with the processor slowed (Chromium's throttling, 4× unless told), as a
// studio's PC runs the page. Each run has a fresh browser context; the stand-in is reset first.
//   tsx scripts/dashboard-bench.ts [--dist DIR] [--runs N] [--cpu 1,4]
import { join, resolve } from 'node:path'
import { chromium, type Browser, type Page } from 'playwright-core'
import { CHROMIUM_FLAGS, CHROMIUM_PATH } from '../e2e/support/chromium.ts'
import { startStandin } from '../e2e/support/standin.ts'
import { serveDist } from '../e2e/support/static-server.ts'
import {
  LIMIT,
  bareTime,
  benchPage,
  cpuRates,
  option,
  stationStorage,
  timed,
} from './bench-browser.ts'
import { WEB_ROOT } from './bundle-report.ts'
import { buildReferencePages } from './reference-pages.ts'
import { figureLine } from './start-report.ts'

const PRODUCTS = 5000
/** The dashboard's panels are drawn once in view, so its window shows all of them at once. */
const TALL_WINDOW = { width: 1366, height: 4800 }

interface Urls {
  app: string
  bare: string
  api: string
  lds: string
}

interface Sample {
  bare: number
  studioToBeds: number
  dashboardDrawn: number
  panels: number
  charts: number
  productRows: number
}

async function control(api: string, path: string, body?: unknown) {
  const answer = await fetch(`${api}/__control/${path}`, {
    method: 'POST',
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  if (!answer.ok) throw new Error(`stand-in ${path}: ${answer.status} ${await answer.text()}`)
  const text = await answer.text()
  return text ? (JSON.parse(text) as unknown) : undefined
}

async function tokenOf(api: string, username: string) {
  return ((await control(api, 'token', { username })) as { access_token: string }).access_token
}

async function shown(page: Page, what: string) {
  try {
    return (await page.locator('body').innerText()).slice(0, 400)
  } catch {
    return what
  }
}

/** A new station of the company, its manager logged in: the local service asks for a studio. */
async function studioToBeds(browser: Browser, rate: number, urls: Urls) {
  const { page, close } = await benchPage(browser, rate, {
    api: urls.api,
    stored: stationStorage(urls.lds, {
      kestrow_AppState_jwt: await tokenOf(urls.api, 'menedzser'),
    }),
  })
  try {
    await page.goto(urls.app)
    const row = page.getByTestId('startup-studio-row').filter({ hasText: 'Napfény Buda' })
    await row.waitFor({ state: 'visible', ...LIMIT })
    return await timed(async () => {
      await row.click()
      await page
        .locator('[data-testid="bed-card"]')
        .first()
        .waitFor({ state: 'visible', ...LIMIT })
    })
  } catch (failure) {
    throw new Error(`studio choice: ${String(failure)}\nthe page shows: ${await shown(page, '')}`)
  } finally {
    await close()
  }
}

/** The dashboard's first view on the demo seed: seven panels, six of them with a bar chart. */
const PANELS = 7
const CHARTS = 6

/** Whether every panel of the dashboard has its report and every chart of it is drawn. */
function dashboardDrawn(wanted: { panels: number; charts: number }) {
  const view = document.querySelector('[data-testid="dashboard-view"]')
  if (!view) return null
  const panels = view.querySelectorAll('[data-testid="report-panel"]')
  if (panels.length < wanted.panels) return null
  const waiting = view.querySelector(
    '[data-testid="report-panel-placeholder"], [data-testid$="-loading"], [role="status"]',
  )
  if (waiting) return null
  const charts = Array.from(view.querySelectorAll('[data-testid="report-chart"]'))
  const drawn = charts.filter((chart) => chart.querySelector('svg rect, svg path'))
  if (drawn.length < wanted.charts || drawn.length < charts.length) return null
  return { panels: panels.length, charts: charts.length }
}

/** The back office of the company, its administrator logged in, online. */
async function backOffice(browser: Browser, rate: number, urls: Urls) {
  const { page, close } = await benchPage(browser, rate, {
    api: urls.api,
    viewport: TALL_WINDOW,
    stored: stationStorage('http://127.0.0.1:9', {
      kestrow_AppState: JSON.stringify({ id: 'root' }),
      kestrow_AppState_jwt: await tokenOf(urls.api, 'admin'),
    }),
  })
  try {
    await page.goto(`${urls.app}/root/dashboard`)
    await page.getByRole('button', { name: 'Online mód' }).click(LIMIT)
    await page.getByTestId('dashboard-view').waitFor({ state: 'visible', ...LIMIT })
    const started = performance.now()
    const drawn = await page.waitForFunction(
      dashboardDrawn,
      { panels: PANELS, charts: CHARTS },
      LIMIT,
    )
    const dashboard = performance.now() - started
    const counts = (await drawn.jsonValue())!
    const rows = await timed(async () => {
      // As a link inside the app moves it.
      await page.evaluate(() => {
        history.pushState(history.state, '', '/root/products/list')
        dispatchEvent(new PopStateEvent('popstate', { state: history.state }))
      })
      await page
        .getByTestId('data-table-row')
        .first()
        .waitFor({ state: 'visible', ...LIMIT })
    })
    return { dashboard, ...counts, rows }
  } catch (failure) {
    throw new Error(`back office: ${String(failure)}\nthe page shows: ${await shown(page, '')}`)
  } finally {
    await close()
  }
}

function products(count: number) {
  return Array.from({ length: count }, (_, i) => ({
    id: `bench-p-${i + 1}`,
    name: `Termék ${String(i + 1).padStart(4, '0')}`,
    price: 1000 + (i % 50) * 100,
    defaultPrice: 1000 + (i % 50) * 100,
    currency: 'HUF',
    tax: 27,
    partNumber: `B-${i + 1}`,
  }))
}

async function measure(browser: Browser, rate: number, urls: Urls): Promise<Sample> {
  await control(urls.api, 'reset')
  // Today's reports hold the seeded history, as a studio's would after a working day.
  await control(urls.api, 'dashboard', { historyIncludesToday: true })
  await control(urls.api, 'records', { collection: 'products', records: products(PRODUCTS) })
  const bare = await bareTime(browser, rate, urls.bare)
  const beds = await studioToBeds(browser, rate, urls)
  const office = await backOffice(browser, rate, urls)
  return {
    bare,
    studioToBeds: beds,
    dashboardDrawn: office.dashboard,
    panels: office.panels,
    charts: office.charts,
    productRows: office.rows,
  }
}

export function dashboardReport(samples: Sample[]): string[] {
  const bare = { name: 'bare', values: samples.map((s) => s.bare) }
  const counts = `${Math.max(...samples.map((s) => s.panels))} panels, ${Math.max(...samples.map((s) => s.charts))} charts`
  return [
    figureLine('bare page with one input', bare.values),
    figureLine(
      'studio chosen to bed cards usable',
      samples.map((s) => s.studioToBeds),
      bare,
      { ms: 500 },
    ),
    figureLine(
      'dashboard shown to all drawn',
      samples.map((s) => s.dashboardDrawn),
      bare,
      { ms: 1000 },
    ),
    figureLine(
      'route change to first product rows',
      samples.map((s) => s.productRows),
      bare,
      { ms: 500 },
    ),
    `    (the dashboard: ${counts}; the list: ${PRODUCTS} products)`,
  ]
}

async function main(args: string[]) {
  const dist = resolve(option(args, '--dist') ?? join(WEB_ROOT, 'dist'))
  const runs = Math.max(1, Number(option(args, '--runs') ?? 5))
  const rates = cpuRates(args)
  const references = await buildReferencePages(dist)
  const [app, bareSite, standin] = await Promise.all([
    serveDist(dist),
    serveDist(references.bare),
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
    console.log(`screen times of ${dist}, ${runs} runs each, min / median / max:`)
    for (const rate of rates) {
      console.log(rate === 1 ? 'at full speed:' : `with the processor slowed ${rate}x:`)
      const samples: Sample[] = []
      for (let i = 0; i < runs; i++) samples.push(await measure(browser, rate, urls))
      for (const line of dashboardReport(samples)) console.log(line)
    }
  } finally {
    await browser.close()
    await Promise.all([app.close(), bareSite.close(), standin.stop()])
    references.remove()
  }
}

main(process.argv.slice(2)).catch((failure: unknown) => {
  console.error(failure instanceof Error ? failure.message : failure)
  process.exitCode = 1
})

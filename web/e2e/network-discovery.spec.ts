import type { Page, Route } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { STARTED, goToRoute, prepareDemoStation, startedUp } from './startup-station'

const PATH = '/settings/machines/network-discovery'

// Where the seeded studio's devices stand: the kiosk and the staff station share the
// middle row, the beds hang above the station that runs them, the rest below.
const SEEDED_POSITIONS: Record<string, [number, number]> = {
  'd-1': [762, 100],
  'd-2': [989, 100],
  'd-cr-1': [363, 550],
  'd-cr-2': [600, 550],
  'd-safe-1': [802, 550],
  'd-pos-1': [994, 550],
  'd-pos-2': [220, 550],
  'd-kiosk-1': [220, 320],
  'd-app-1': [880, 320],
}

/** Not waiting for the start-up to finish: a test may have to answer one of its steps. */
async function startStation(page: Page, standin: Standin) {
  await prepareDemoStation(page, standin, 'menedzser')
  await page.goto('/machines')
}

/**
 * The start-up lands on the front desk; the map is opened inside the running app once the
 * start-up has handed over, since its move to the landing route would undo an earlier one.
 */
async function showMap(page: Page) {
  await startedUp(page)
  await goToRoute(page, PATH)
  await expect(page.getByTestId('page-header')).toContainText('Hálózati felderítés')
}

const nodes = (page: Page) => page.getByTestId('network-node')
const node = (page: Page, key: string) =>
  page.locator(`[data-testid="network-node"][data-key="${key}"]`)
const pill = (page: Page, key: string) =>
  page.locator(`[data-testid="ping-panel"][data-key="${key}"] [data-testid="ping-pill"]`)
const zoom = (page: Page) => page.getByTestId('network-zoom')
const pings = async (standin: Standin) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === '/devices/ping')

/** Answers the ping of one address as the test says, and lets the others through. */
async function pingAnswers(
  page: Page,
  standin: Standin,
  ip: string,
  answers: Array<() => unknown>,
) {
  await page.route(`${standin.lds}/devices/ping`, async (route: Route) => {
    const body = route.request().postDataJSON() as { ip?: string } | null
    const next = body?.ip === ip ? answers.shift() : undefined
    if (!next) return route.continue()
    await route.fulfill(next() as Parameters<Route['fulfill']>[0])
  })
}

test.beforeEach(() => {
  // Each test runs the station's whole start-up before it reaches the page.
  test.setTimeout(60000)
})

test('draws the seeded network where its layout puts it, pings every device and marks the failed ones', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await pingAnswers(page, standin, '192.168.10.40', [
    () => ({
      status: 504,
      headers: { 'Access-Control-Allow-Origin': '*' },
      json: { message: 'Időtúllépés' },
    }),
  ])
  await startStation(page, standin)
  await showMap(page)
  await expect(nodes(page)).toHaveCount(9)
  const drawn = await nodes(page).evaluateAll((gs) => {
    const svg = gs[0]!.closest('svg')!.getBoundingClientRect()
    const k = Math.min(svg.width / 1100, svg.height / 620)
    const left = svg.left + (svg.width - 1100 * k) / 2
    const top = svg.top + (svg.height - 620 * k) / 2
    return gs.map((g) => {
      const r = g.querySelector('rect')!.getBoundingClientRect()
      const x = (r.left + r.width / 2 - left) / k
      const y = (r.top + r.height / 2 - top) / k
      return [g.getAttribute('data-key'), Math.round(x), Math.round(y)]
    })
  })
  expect(Object.fromEntries(drawn.map(([key, x, y]) => [key, [x, y]]))).toEqual(SEEDED_POSITIONS)
  await expect(node(page, 'd-1').getByTestId('network-node-title')).toHaveText('1')
  await expect(node(page, 'd-1').getByTestId('network-node-label')).toHaveText('Fekvő szoligép')
  await expect(node(page, 'd-app-1').getByTestId('network-node-title')).toHaveText('Recepció gép')
  await expect(page.getByTestId('network-link')).toHaveCount(8)

  await expect(pill(page, 'd-app-1')).toHaveText('Jelenlegi gép')
  for (const key of ['d-1', 'd-2', 'd-kiosk-1'])
    await expect(pill(page, key)).toHaveText('Elérhető')
  await expect(pill(page, 'd-pos-1')).toHaveText('Időtúllépés')
  await expect(pill(page, 'd-pos-2')).toHaveText('Nem elérhető')
  await expect(page.getByTestId('ping-panel')).toHaveCount(6)
  await expect(page.getByTestId('network-node-error')).toHaveCount(2)
  const asked = (await pings(standin)).map((r) => r.body)
  expect(asked).toContainEqual({ ip: '192.168.10.21', port: 8080 })
  expect(asked).toContainEqual({ ip: '192.168.10.10', port: 24015 })
  expect(asked).toHaveLength(5) // the sixth, 192.168.10.40, was answered in the test

  // Its own ping button tries the failed terminal again; the lower row's panels lie
  // below the canvas's edge until the map is zoomed out.
  await page.getByTestId('network-zoom-out').click()
  await page.getByTestId('network-zoom-out').click()
  await page.locator('[data-testid="ping-panel"][data-key="d-pos-1"] button').click()
  await expect(pill(page, 'd-pos-1')).toHaveText('Elérhető')
  await expect(page.getByTestId('network-node-error')).toHaveCount(1)
  await expect(node(page, 'd-pos-2').getByTestId('network-node-error')).toHaveCount(1)

  await node(page, 'd-pos-1').click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByText('Gép adatlap')).toBeVisible()
  await expect(dialog).toContainText('POS 1')
})

test('against the cloud API the map shows only the warning and asks nothing', async ({
  page,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  await useStandin(page)
  await useStandinHosts(page)
  await standin.control('POST', 'fail', { path: '/hc', port: 'lds' })
  await startStation(page, standin)
  await page.getByRole('button', { name: 'Online mód' }).click(STARTED)
  await showMap(page)
  const warning = page.getByTestId('network-unavailable')
  await expect(warning).toContainText('A hálózati felderítéshez szükséges az offline data service')
  await expect(warning.locator('strong')).toHaveText(standin.lds)
  await expect(warning).toContainText('szolgáltatást használja.')
  await expect(page.getByTestId('network-toolbar')).toHaveCount(0)
  const asked = (await standin.requests()).filter(
    (r) => r.path === '/network-discovery' || r.path === '/devices/ping',
  )
  expect(asked).toEqual([])
})

test('zooms between 45 and 250 percent, on the wheel without scrolling the page, and pans', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await startStation(page, standin)
  await showMap(page)
  await expect(nodes(page)).toHaveCount(9)
  await expect(zoom(page)).toHaveText('Zoom: 100%')
  const toolbar = page.getByTestId('network-toolbar').locator(':scope > *')
  expect(await toolbar.evaluateAll((els) => els.map((e) => e.getAttribute('data-testid')))).toEqual(
    [
      'network-zoom',
      'network-zoom-out',
      'network-reset',
      'network-zoom-in',
      'network-refresh',
      'network-raw',
    ],
  )
  await expect(toolbar).toHaveText(['Zoom: 100%', '', 'Alaphelyzet', '', 'Frissítés', 'Raw JSON'])
  for (let i = 0; i < 10; i++) await page.getByTestId('network-zoom-in').click()
  await expect(zoom(page)).toHaveText('Zoom: 250%')
  for (let i = 0; i < 14; i++) await page.getByTestId('network-zoom-out').click()
  await expect(zoom(page)).toHaveText('Zoom: 45%')
  await page.getByTestId('network-reset').click()
  await expect(zoom(page)).toHaveText('Zoom: 100%')

  const svg = page.getByTestId('network-svg')
  const box = (await svg.boundingBox())!
  const scrolled = await page.evaluate(() => document.scrollingElement?.scrollTop ?? 0)
  await page.mouse.move(box.x + 40, box.y + 40)
  await page.mouse.wheel(0, 120)
  await expect(zoom(page)).toHaveText('Zoom: 90%')
  await page.mouse.wheel(0, -120)
  await expect(zoom(page)).toHaveText('Zoom: 99%')
  expect(await page.evaluate(() => document.scrollingElement?.scrollTop ?? 0)).toBe(scrolled)

  // A drag on the empty background moves every node by the pointer's way.
  await page.getByTestId('network-reset').click()
  await expect(zoom(page)).toHaveText('Zoom: 100%')
  // The reset's animation is over once the viewport moves without a transition again.
  await expect(page.getByTestId('network-viewport')).toHaveAttribute('style', /transition: none/)
  const before = (await node(page, 'd-app-1').locator('rect').boundingBox())!
  await page.mouse.move(box.x + 20, box.y + 200)
  await page.mouse.down()
  await page.mouse.move(box.x + 80, box.y + 230, { steps: 4 })
  await page.mouse.up()
  const after = (await node(page, 'd-app-1').locator('rect').boundingBox())!
  expect(Math.round(after.x - before.x)).toBe(60)
  expect(Math.round(after.y - before.y)).toBe(30)
})

test('a failed load says why, "Frissítés" loads again, and "Raw JSON" shows the kept answer', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await standin.control('POST', 'fail', {
    path: '/network-discovery',
    status: 503,
    body: { message: 'A felderítés nem fut' },
    times: 1,
  })
  await startStation(page, standin)
  await showMap(page)
  const error = page.getByTestId('network-error')
  await expect(error).toContainText('Nem sikerült lekérni a hálózati felderítést')
  await expect(error).toContainText('A felderítés nem fut')

  await page.getByTestId('network-refresh').click()
  await expect(nodes(page)).toHaveCount(9)
  await expect(error).toHaveCount(0)

  await page.getByTestId('network-raw').click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByRole('heading', { name: 'Raw JSON' })).toBeVisible()
  await expect(dialog).toContainText('A GET /network-discovery endpoint aktuális válasza.')
  const raw = (await page.getByTestId('network-raw-json').textContent())!
  expect(raw.startsWith('{\n  "devices": [\n    {\n      "id": "d-1",')).toBe(true)
  const kept = JSON.parse(raw) as { devices: unknown[]; connections: unknown[] }
  expect(Object.keys(kept)).toEqual(['devices', 'connections'])
  expect([kept.devices.length, kept.connections.length]).toEqual([9, 8])
})

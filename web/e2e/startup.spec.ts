import type { Page } from '@playwright/test'
import { expect, test } from './support/fixtures'
import { DEMO_COMPANY, STARTED, askedPaths, prepareStation } from './startup-station'
import { STARTUP_ANSWERS, VIEWPORT, openSettings } from './panel-station'
import { STARTUP_PROGRESS as PROGRESS, changesOf, watchFrames } from './support/frame-watch'

// These tests watch the start-up step by step, its pause before the local service included.
test.use({ skipStartupPause: false })

const STUDIO = { id: 's-1', name: 'Napfény Belváros' }

/** The staff shell is shown (the station is activated) on the given path. */
async function landedOn(page: Page, path: string) {
  await expect(page.locator('[data-station="desktop"]')).toHaveCount(1, { timeout: 12000 })
  await expect(page).toHaveURL((url) => url.pathname === path)
}

test('a staff station with a stored company goes full screen, checks for an update, starts against the local service and lands on the sales floor', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    label: 'main',
    answers: {
      'plugin:window|set_fullscreen': { result: null },
      'plugin:updater|check': { result: null },
    },
  })
  await useStandin(page)
  await prepareStation(page, standin, {
    username: 'recepcio',
    company: DEMO_COMPANY,
    studio: STUDIO,
  })
  // The page's load event may come only as the pause ends; the card is watched from the start.
  await page.goto('/', { waitUntil: 'commit' })
  await expect(page.getByTestId('startup-step-title')).toHaveText('Offline szerver indítás')
  await landedOn(page, '/machines')
  const lds = await askedPaths(standin, 'lds')
  expect(lds).toEqual(
    expect.arrayContaining([
      '/hc',
      `/companies/${DEMO_COMPANY.id}`,
      '/offline/incoming/configure',
      '/my/preferences/dark_mode',
    ]),
  )
  const requests = await standin.requests()
  const configure = requests.find((r) => r.path === '/offline/incoming/configure')!
  expect(configure.body).toMatchObject({ companyId: DEMO_COMPANY.id, studioId: 's-1' })
  expect(configure.headers['x-company-id']).toBe('skip')
  const hc = requests.find((r) => r.path === '/hc')!
  expect(hc.headers.authorization).toBeUndefined()
  expect(hc.query['X-Company-Id']).toBe(DEMO_COMPANY.id)
  expect(await page.evaluate(() => localStorage.getItem('kestrow_AppState_env'))).toBe(
    'local-data-service',
  )
  const calls = await page.evaluate(
    () =>
      (
        window as unknown as {
          __ORVANTA_BRIDGE_FAKE__: { calls: { cmd: string; args: unknown }[] }
        }
      ).__ORVANTA_BRIDGE_FAKE__.calls,
  )
  const fullscreen = calls.findIndex((c) => c.cmd === 'plugin:window|set_fullscreen')
  const update = calls.findIndex((c) => c.cmd === 'plugin:updater|check')
  expect(calls[fullscreen]?.args).toEqual({ value: true })
  expect(fullscreen).toBeGreaterThanOrEqual(0)
  expect(fullscreen).toBeLessThan(update)
})

test("the start-up runs and names its step from the login on, while the card's own code is still on its way", async ({
  page,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  await useStandin(page)
  await useStandinHosts(page)
  await prepareStation(page, standin, { company: DEMO_COMPANY, studio: STUDIO })
  let release = () => {}
  const held = new Promise<void>((resolve) => (release = resolve))
  await page.route(/\/assets\/StartupCard-[\w-]+\.js$/, async (route) => {
    await held
    await route.continue()
  })
  await page.goto('/machines')
  await page.getByTestId('login-email').fill('recepcio')
  await page.getByTestId('login-password').fill('demo1234')
  await page.getByTestId('login-submit').click()
  await expect(page.getByTestId('startup-step-title')).toHaveText('Offline szerver indítás')
  await expect(page.getByTestId('startup-card')).toHaveCount(0)
  // The pause before the local service runs out without the card.
  await expect.poll(() => askedPaths(standin, 'lds'), { timeout: 10000 }).toContain('/hc')
  release()
  await landedOn(page, '/machines')
})

test('an unreachable local service stops at "Offline mód nem elérhető"; "Online mód" goes on against the cloud', async ({
  page,
  standin,
  useStandinHosts,
}) => {
  await useStandinHosts(page)
  await page.addInitScript(() => {
    // Nothing listens on port 9 of the loopback.
    localStorage.setItem('kestrow-local-instance-url', 'http://127.0.0.1:9')
  })
  await prepareStation(page, standin, {
    username: 'recepcio',
    company: DEMO_COMPANY,
    studio: STUDIO,
    env: 'local-data-service',
  })
  await page.goto('/')
  const failure = page.getByTestId('startup-failure')
  await expect(failure).toContainText('Offline mód nem elérhető', { timeout: 8000 })
  await expect(failure).toContainText('A folytatáshoz aktív internetkapcsolat szükséges.')
  await expect(page.getByTestId('startup-retry')).toHaveText('Újrapróbálkozás')
  expect(await askedPaths(standin, 'api')).not.toContain(`/companies/${DEMO_COMPANY.id}`)
  await page.getByTestId('startup-online').click()
  await landedOn(page, '/machines')
  const api = await askedPaths(standin, 'api')
  expect(api).toContain(`/companies/${DEMO_COMPANY.id}`)
  expect(api).not.toContain('/offline/incoming/configure')
  expect(await page.evaluate(() => localStorage.getItem('kestrow_AppState_env'))).toBe('st1')
})

test('a health check that hangs fails after its time limit; a retry waits again and succeeds', async ({
  page,
  standin,
  useStandin,
}) => {
  test.setTimeout(30000)
  await standin.control('POST', 'hang', { path: '/hc', port: 'lds', times: 1 })
  await useStandin(page)
  await prepareStation(page, standin, {
    username: 'recepcio',
    company: DEMO_COMPANY,
    studio: STUDIO,
  })
  const started = Date.now()
  await page.goto('/')
  await expect(page.getByTestId('startup-failure')).toContainText('Offline mód nem elérhető', {
    timeout: 15000,
  })
  // two seconds of waiting, then three of the health check
  expect(Date.now() - started).toBeGreaterThanOrEqual(4900)
  await page.getByTestId('startup-retry').click()

  await expect(page.getByTestId('startup-step-title')).toHaveText('Offline szerver indítás')
  await landedOn(page, '/machines')
  expect((await askedPaths(standin, 'lds')).filter((p) => p === '/hc')).toHaveLength(2)
})

test('a first start asks for the company id: a wrong one and a 500 show their texts, the right one starts', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await prepareStation(page, standin, { username: 'recepcio', studio: STUDIO })
  await page.goto('/')
  const entry = page.getByTestId('startup-company-id')
  const submit = page.getByTestId('startup-company-submit')
  await expect(entry).toBeVisible({ timeout: 8000 })
  await expect(page.getByTestId('startup-step-title')).toHaveText('Cégcsoport konfiguráció')
  await expect(page.getByTestId('startup-company-entry')).toContainText(
    'A lenti mezőben add meg a szoftver kiadása során elküldött cégcsoport azonosítód',
  )
  await expect(submit).toBeDisabled()

  await entry.fill('no-such-company')
  await submit.click()
  await expect(page.getByTestId('startup-company-error')).toBeVisible()
  const notFound = (await page.getByTestId('startup-company-error').textContent())!.trim()
  expect(notFound).not.toBe('')

  await standin.control('POST', 'fail', { path: '/companies/broken', status: 500 })
  await entry.fill('broken')
  await submit.click()
  await expect(page.getByTestId('startup-company-error')).toHaveText(
    'Hibás cégcsoport azonosító, próbáld újra!',
  )
  await expect(page.getByTestId('startup-failure')).toHaveCount(0)

  await entry.fill(DEMO_COMPANY.id)
  await submit.click()
  await landedOn(page, '/machines')
  const stored = await page.evaluate(() => localStorage.getItem('kestrow_AppState_company'))
  expect(JSON.parse(stored!)).toMatchObject({ id: DEMO_COMPANY.id })
  const lookup = (await standin.requests()).find((r) => r.path === `/companies/${DEMO_COMPANY.id}`)!
  expect(lookup.headers['x-company-id']).toBe(DEMO_COMPANY.id)
})

/**
 * The horizontal bands the studio list's box is divided into by its own edges and the lines
 * drawn across it, each with whether any text stands in it: a band without text reads as an
 * empty row.
 */
function studioListBands(box: Element) {
  const outer = box.getBoundingClientRect()
  const lines = new Set([Math.round(outer.top), Math.round(outer.bottom)])
  for (const el of Array.from(box.querySelectorAll('*'))) {
    const style = getComputedStyle(el)
    const r = el.getBoundingClientRect()
    if (r.width < outer.width / 2) continue
    if (parseFloat(style.borderTopWidth) > 0) lines.add(Math.round(r.top))
    if (parseFloat(style.borderBottomWidth) > 0) lines.add(Math.round(r.bottom))
  }
  const edges = [...lines].filter((y) => y >= outer.top - 1 && y <= outer.bottom + 1)
  edges.sort((a, b) => a - b)
  const texts: DOMRect[] = []
  const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT)
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent?.trim()) continue
    const range = document.createRange()
    range.selectNodeContents(node)
    texts.push(range.getBoundingClientRect())
  }
  const bands: { from: number; to: number; text: boolean }[] = []
  for (let i = 1; i < edges.length; i++) {
    const [from, to] = [edges[i - 1]!, edges[i]!]
    if (to - from < 4) continue
    bands.push({ from, to, text: texts.some((t) => t.top >= from - 1 && t.bottom <= to + 1) })
  }
  return bands
}

test('the studio choice says once what it asks, and its list draws a row only for a studio', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  // A new station of the company: the local service asks which studio it serves.
  await prepareStation(page, standin, { username: 'menedzser', company: DEMO_COMPANY })
  await page.goto('/')
  const card = page.getByTestId('startup-card')
  await expect(page.getByTestId('startup-step-title')).toHaveText('Stúdió kiválasztása', {
    timeout: 8000,
  })
  const rows = page.getByTestId('startup-studio-row')
  await expect(rows).toHaveText([/Napfény Belváros/, /Napfény Buda/, /Napfény Debrecen/])
  const sentence = 'Válaszd ki, melyik stúdióval konfiguráljuk az offline szervert.'
  const text = (await card.innerText()).replace(/\s+/g, ' ')
  expect(text.split(sentence)).toHaveLength(2)
  const bands = await rows.first().locator('xpath=..').evaluate(studioListBands)
  expect(bands.length).toBeGreaterThanOrEqual(1)
  expect(bands.filter((band) => !band.text)).toEqual([])
  await expect(card.locator('p, h2').filter({ hasText: /^\s*$/ })).toHaveCount(0)
})

test('a configure answer of 400 offers the studios (no INTERNAL_ ones); picking one configures again', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await prepareStation(page, standin, {
    username: 'menedzser',
    company: DEMO_COMPANY,
    studio: { id: 'gone', name: 'Bezárt stúdió' },
  })
  await page.goto('/')
  await expect(page.getByTestId('startup-step-title')).toHaveText('Stúdió kiválasztása', {
    timeout: 8000,
  })
  const rows = page.getByTestId('startup-studio-row')
  await expect(rows).toHaveCount(3)
  await expect(page.getByTestId('startup-studio-selection')).not.toContainText('INTERNAL_')
  await rows.filter({ hasText: 'Napfény Buda' }).click()
  await landedOn(page, '/machines')
  const configures = (await standin.requests()).filter(
    (r) => r.path === '/offline/incoming/configure',
  )
  expect(configures.map((r) => (r.body as { studioId?: string }).studioId)).toEqual(['gone', 's-2'])
  const studios = (await standin.requests()).find((r) => r.path === '/studios')!
  expect(studios.query).toMatchObject({ page: '1', limit: '500' })
})

test('a kiosk shows the start-up card over its shell until the start-up ends, then its welcome screen', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await prepareStation(page, standin, {
    username: 'recepcio',
    mode: 'kiosk',
    company: DEMO_COMPANY,
    studio: STUDIO,
  })
  await page.goto('/')
  // The shell loads and routes under the card, which shows the start-up's progress, no texts.
  await expect(page.locator('[data-station="kiosk"]')).toHaveCount(1)
  await expect(page.getByTestId('startup-card').getByTestId('startup-spinner')).toBeVisible()
  await expect(page.getByTestId('startup-step-title')).toHaveCount(0)
  await expect(page.locator('html')).toHaveClass(/dark/)
  await expect(page).toHaveURL(/\/kiosk\/welcome$/, { timeout: 8000 })
  await expect(page.getByTestId('kiosk-welcome-buttons')).toBeVisible()
  expect(await askedPaths(standin, 'lds')).toContain('/offline/incoming/configure')
  await expect(page.getByTestId('startup-card')).toHaveCount(0)
  await expect(page.locator('body')).toHaveClass(/kiosk-mode/)
})

test('a kiosk started with no back end reachable shows only its progress, then its own screen', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await prepareStation(page, standin, {
    username: 'recepcio',
    mode: 'kiosk',
    company: DEMO_COMPANY,
    studio: STUDIO,
  })
  await standin.control('POST', 'fail', { path: '/*', status: 503 })
  // Every text the card ever showed, however briefly.
  await page.addInitScript(() => {
    const seen: string[] = []
    ;(window as unknown as { __cardTexts: string[] }).__cardTexts = seen
    new MutationObserver(() => {
      for (const card of Array.from(document.querySelectorAll('[data-testid="startup-card"]'))) {
        const text = (card.textContent ?? '').trim()
        if (!seen.includes(text)) seen.push(text)
      }
    }).observe(document, { subtree: true, childList: true, characterData: true })
  })
  await page.goto('/')
  await expect(page.getByTestId('kiosk-offline')).toBeVisible({ timeout: 15000 })
  await expect(page.getByTestId('startup-card')).toHaveCount(0)
  expect(
    await page.evaluate(() => (window as unknown as { __cardTexts: string[] }).__cardTexts),
  ).toEqual([''])
})

test('a gym entry station with a stored local environment starts against the cloud', async ({
  page,
  standin,
  useStandinHosts,
}) => {
  await useStandinHosts(page)
  await prepareStation(page, standin, {
    username: 'recepcio',
    mode: 'fitness',
    company: DEMO_COMPANY,
    studio: STUDIO,
    env: 'local-data-service',
  })
  await page.goto('/')
  await expect(page.locator('[data-station="fitness"]')).toHaveCount(1)
  await expect(page.locator('body')).toHaveClass(/fitness-mode/)
  expect(await askedPaths(standin, 'lds')).not.toContain('/hc')
  expect(await askedPaths(standin, 'api')).toContain(`/companies/${DEMO_COMPANY.id}`)
  expect(await page.evaluate(() => localStorage.getItem('kestrow_AppState_env'))).toBe('st1')
})

test('the TV-screen window shows only the TV screen, even with a stored token', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, { label: 'tv-screen' })
  await useStandin(page)
  await prepareStation(page, standin, {
    username: 'recepcio',
    company: DEMO_COMPANY,
    studio: STUDIO,
  })
  await page.goto('/')
  await expect(page.locator('[data-station="tv-screen"]')).toHaveCount(1)
  await expect(page.getByTestId('sse-handler')).toHaveCount(0)
  // Past the start-up's two-second wait: nothing of the start-up was asked for
  // (the TV screen reads its own health and stream).
  await page.waitForTimeout(2500)
  const asked = await askedPaths(standin, 'lds')
  expect(asked.filter((p) => p.startsWith('/companies'))).toEqual([])
  expect(asked).not.toContain('/offline/incoming/configure')
  expect(asked).not.toContain('/my/preferences/dark_mode')
  const calls = await page.evaluate(
    () =>
      (window as unknown as { __ORVANTA_BRIDGE_FAKE__: { calls: { cmd: string }[] } })
        .__ORVANTA_BRIDGE_FAKE__.calls,
  )
  expect(calls.map((c) => c.cmd)).not.toContain('plugin:updater|check')
})

/** Every script of the app fetched from now on comes this much later, as on a slow machine. */
async function slowScripts(page: Page, ms: number) {
  await page.route(/\/assets\/.+\.js$/, async (route) => {
    await new Promise((resolve) => setTimeout(resolve, ms))
    await route.continue().catch(() => undefined)
  })
}

test.describe('from the start-up to the station there is no empty page', () => {
  test.use({ viewport: VIEWPORT })

  test('choosing a studio keeps the card up until the front desk is drawn', async ({
    page,
    standin,
    useStandin,
  }) => {
    await useStandin(page)
    await page.addInitScript(watchFrames, {
      progress: PROGRESS,
      // The front desk's screen, or its own spinner while it reads its beds.
      screen: '[data-testid="working-area"] > *',
    })
    await prepareStation(page, standin, { username: 'menedzser', company: DEMO_COMPANY })
    await page.goto('/')
    const rows = page.getByTestId('startup-studio-row')
    await expect(rows).toHaveCount(3, { timeout: 8000 })
    await standin.control('POST', 'delay', { path: '/my/preferences/dark_mode', ms: 400 })
    await slowScripts(page, 700)
    await page.evaluate(() => (window.__frames.length = 0))
    await rows.filter({ hasText: 'Napfény Buda' }).click()
    await expect(page.getByTestId('machines-dashboard')).toBeVisible(STARTED)
    await expect(page.getByTestId('startup-card')).toHaveCount(0)
    await expect(page).toHaveURL(/\/machines$/)
    expect(changesOf(await page.evaluate(() => window.__frames))).toEqual(['progress', 'screen'])
  })

  test('switching a station to kiosk shows progress until the welcome screen is drawn', async ({
    page,
    standin,
    desktopBridge,
  }) => {
    await desktopBridge(page, { answers: STARTUP_ANSWERS })
    await standin.control('POST', 'health', { configured: true })
    await page.addInitScript(watchFrames, {
      progress: PROGRESS,
      screen: '[data-testid="kiosk-welcome"]',
    })
    // A logged-out staff station of the demo studio on the local service.
    await page.addInitScript(
      ({ lds, company, studio }) => {
        if (sessionStorage.getItem('e2e-switch-prepared')) return
        sessionStorage.setItem('e2e-switch-prepared', '1')
        localStorage.setItem('kestrow_AppState_env', 'local-data-service')
        localStorage.setItem('kestrow-local-instance-url', lds)
        localStorage.setItem('kestrow_AppState_company', JSON.stringify(company))
        localStorage.setItem('kestrow_AppState', JSON.stringify(studio))
      },
      { lds: standin.lds, company: DEMO_COMPANY, studio: STUDIO },
    )
    await page.goto('/')
    await expect(page.getByTestId('minimal-header')).toBeVisible(STARTED)
    await openSettings(page)
    await slowScripts(page, 700)
    const reloaded = page.waitForEvent('load')
    await page.getByTestId('mode-kiosk').click()
    await reloaded
    await expect(page.getByTestId('kiosk-welcome')).toBeVisible(STARTED)
    await expect(page.getByTestId('kiosk-welcome-buttons')).toBeVisible()
    await expect(page.getByTestId('startup-card')).toHaveCount(0)
    expect(changesOf(await page.evaluate(() => window.__frames))).toEqual(['progress', 'screen'])
  })
})

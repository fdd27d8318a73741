// Walks every route of the router's table that a station shows, in one page, as a user
// reaches them: each screen once loaded, then the dialog its add button opens and the
// dialog (or screen) its first row opens, each opened by keyboard and closed with Escape,
// after which the focus must be back on what opened it. The routes are read from the
// running app's router, so a new screen or dialog is walked without being listed here.
import type { Locator, Page } from '@playwright/test'
import { expect } from './fixtures'
import { expectAccessible as expectAccessibleInBothModes } from './accessibility'
import { settled } from './screen-audit'

const expectAccessible = (page: Page, what: string, within?: string) => {
  const started = Date.now()
  return expectAccessibleInBothModes(page, what, undefined, {
    coloursOnlyInSecondMode: true,
    within,
    kept: true,
  }).finally(() => {
    if (process.env.ORV_WALK_TIMES) console.log(`  axe ${what} ${Date.now() - started} ms`)
  })
}

export interface RouteOfApp {
  path: string
  /** Whether the path takes parameters, so it is only reached from another screen. */
  parameters: boolean
}

/** The routes of the app's router that show a screen, in the table's order. */
export function routesOfApp(page: Page): Promise<RouteOfApp[]> {
  return page.evaluate(() => {
    type Router = { getRoutes(): { path: string; meta: { screen?: string } }[] }
    const app = (document.querySelector('#app') as unknown as { __vue_app__?: unknown })
      ?.__vue_app__ as { config: { globalProperties: { $router: Router } } } | undefined
    if (!app) throw new Error('the app is not mounted')
    return app.config.globalProperties.$router
      .getRoutes()
      .filter((r) => r.meta.screen !== undefined)
      .map((r) => ({ path: r.path, parameters: r.path.includes(':') }))
  })
}

/**
 * Counts the page's requests that are still open (an event stream stays open by design
 * and is left out), so a screen is checked once what it asked for has come.
 */
export function watchRequests(page: Page): () => number {
  const open = new Set<object>()
  const ended = (request: object) => open.delete(request)
  page.on('request', (request) => {
    if (request.resourceType() === 'eventsource' || request.url().includes('/sse')) return
    open.add(request)
  })
  page.on('requestfinished', ended)
  page.on('requestfailed', ended)
  return () => open.size
}

// What a screen shows while it still loads, and a screen or dialog still coming in or going
// out (its colours are half way then).
const LOADING =
  '[data-testid$="-loading"]:visible, [data-testid="loading-view"]:visible, [aria-busy="true"]:visible, ' +
  '[class*="-enter-active"], [class*="-leave-active"], [data-state="closed"][role="dialog"]'

/** Waits until no request is open and nothing says it is loading, then for animations. */
async function screenReady(page: Page, openRequests: () => number) {
  await expect
    .poll(async () => openRequests() + (await page.locator(LOADING).count()), {
      timeout: 15000,
      intervals: [50, 100, 200],
      message: 'the screen finished loading',
    })
    .toBe(0)
  await settled(page)
}

function shownDialog(page: Page): Locator {
  return page.locator('[role="dialog"]:visible, [role="alertdialog"]:visible').last()
}

/**
 * Checks each further tab of `scope` (a screen or a dialog) as chosen by keyboard, and
 * comes back to the tab that was chosen first.
 */
export async function walkTabs(
  page: Page,
  openRequests: () => number,
  scope: Locator,
  what: string,
  within?: string,
) {
  const tabs = scope.locator('[role="tab"]:visible')
  const count = await tabs.count()
  if (count < 2) return
  const chosen = await tabs.evaluateAll((all) =>
    all.findIndex((t) => t.getAttribute('aria-selected') === 'true'),
  )
  for (let i = 0; i < count; i += 1) {
    const tab = tabs.nth(i)
    if ((await tab.getAttribute('aria-selected')) === 'true' || (await tab.isDisabled())) continue
    const name = (await tab.innerText()).trim()
    await tab.focus()
    await page.keyboard.press('Enter')
    await expect(tab, `${what}: the tab "${name}" opens by keyboard`).toHaveAttribute(
      'aria-selected',
      'true',
    )
    await screenReady(page, openRequests)
    await expectAccessible(page, `${what}, tab "${name}"`, within)
  }
  if (chosen >= 0) {
    await tabs.nth(chosen).focus()
    await page.keyboard.press('Enter')
  }
}

async function pathOf(page: Page) {
  return page.evaluate(() => location.pathname)
}

async function goTo(page: Page, path: string) {
  await page.evaluate((path) => {
    history.pushState(history.state, '', path)
    dispatchEvent(new PopStateEvent('popstate', { state: history.state }))
  }, path)
}

/**
 * Opens with Enter what `opener` opens, checks it (a dialog, or the screen it leads
 * to), closes it and checks where the focus went back to. Gives the path of a screen it
 * led to, if any.
 */
async function openByKeyboard(
  page: Page,
  openRequests: () => number,
  opener: Locator,
  what: string,
  from: string,
): Promise<string | null> {
  await opener.focus()
  await expect(opener, `${what}: takes the focus`).toBeFocused()
  await opener.evaluate((el) => el.setAttribute('data-walk-opener', ''))
  await page.keyboard.press('Enter')
  const dialog = shownDialog(page)
  await expect
    .poll(async () => (await dialog.count()) > 0 || (await pathOf(page)) !== from, {
      timeout: 10000,
      message: `${what}: Enter opens it`,
    })
    .toBe(true)
  if ((await dialog.count()) === 0) {
    const to = await pathOf(page)
    await screenReady(page, openRequests)
    await expectAccessible(page, `${what} (${to})`)
    await goTo(page, from)
    await screenReady(page, openRequests)
    return to
  }
  await screenReady(page, openRequests)
  // What lies behind the dialog is inert, and was checked as its screen.
  await dialog.evaluate((el) => el.setAttribute('data-walk-dialog', ''))
  await expectAccessible(page, what, '[data-walk-dialog]')
  await walkTabs(page, openRequests, dialog, what, '[data-walk-dialog]')
  // Escape closes a dialog from any of its fields, a rich-text editor's included.
  const editor = dialog.getByTestId('rich-text-editor').first()
  if ((await editor.count()) > 0) await editor.focus()
  await page.keyboard.press('Escape')
  await expect(dialog, `${what}: Escape closes it`).toHaveCount(0)
  const back = page.locator('[data-walk-opener]')
  if ((await back.count()) > 0) {
    await expect.soft(back, `${what}: the focus is back on what opened it`).toBeFocused()
    await back.evaluate((el) => el.removeAttribute('data-walk-opener'))
  }
  return null
}

// A list's add button, and its first row: the row itself where the row opens its record,
// else the row's first button.
const ADD = '[data-kit="add"]:visible:enabled'
const ROW = '[data-testid="data-table-row"]:visible'

/**
 * Walks `paths` (and every screen with parameters that one of their rows leads to) in
 * the page, as it is, checking each screen and dialog in both colour modes. Gives the
 * paths of the screens it checked.
 */
export async function walkRoutes(
  page: Page,
  openRequests: () => number,
  paths: readonly string[],
): Promise<string[]> {
  const seen: string[] = []
  for (const path of paths) {
    const started = Date.now()
    seen.push(...(await walkRoute(page, openRequests, path)))
    if (process.env.ORV_WALK_TIMES) console.log(`walk ${path} ${Date.now() - started} ms`)
  }
  return seen
}

/** One route: its screen, its add button's dialog, its first row's dialog or screen. */
async function walkRoute(page: Page, openRequests: () => number, path: string): Promise<string[]> {
  await goTo(page, path)
  await screenReady(page, openRequests)
  // A route that only passes the station on (the re-entry after a studio switch) lands on
  // another route, which the walk checks in its own turn.
  if ((await pathOf(page)) !== path) return []
  await expectAccessible(page, path)
  await walkTabs(page, openRequests, page.locator('body'), path)

  const add = page.locator(ADD).first()
  if ((await add.count()) > 0)
    await openByKeyboard(page, openRequests, add, `${path}: the add button's dialog`, path)

  const row = page.locator(ROW).first()
  if ((await row.count()) === 0) return [path]
  // A row drawn to be pressed (the pointer turns into a hand over it) opens its record
  // itself, and so must work by keyboard.
  const pressable = await row.evaluate((el) => getComputedStyle(el).cursor === 'pointer')
  const opener = pressable ? row : row.locator('button').first()
  if ((await opener.count()) === 0) return [path]
  const led = await openByKeyboard(page, openRequests, opener, `${path}: its first row`, path)
  return led === null ? [path] : [path, led]
}

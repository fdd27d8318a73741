// A staff station inside the desktop program (the bridge fake) whose
// environment settings dialog the tests open the way an administrator does:
// five presses in the window's top-right corner, then the settings code (the
// tests' build carries one; see support/test-build.ts).
import type { Locator, Page } from '@playwright/test'
import { expect, type Standin } from './support/fixtures'
import { SETTINGS_CODE } from './support/test-build'
import { STARTED, STUDIO, goToRoute, prepareDemoStation } from './startup-station'
import type { ScriptedAnswer } from '../testing/desktop-bridge-fake'

export { SETTINGS_CODE, STARTED, STUDIO, goToRoute }
/** Large enough on both sides for the corner gesture. */
export const VIEWPORT = { width: 1280, height: 900 }
const STEP_MS = 50

/** What every desktop station is asked at start-up, answered harmlessly. */
export const STARTUP_ANSWERS: Record<string, ScriptedAnswer | ScriptedAnswer[]> = {
  'plugin:window|set_fullscreen': { result: null },
  'plugin:window|is_fullscreen': { result: true },
  'plugin:updater|check': { result: null },
  pull_and_check_image: { result: { hasUpdate: false } },
}

export interface FakeCall {
  cmd: string
  args: Record<string, unknown>
}

interface FakeControl {
  calls: FakeCall[]
  setAnswer(cmd: string, answer: ScriptedAnswer | ScriptedAnswer[]): void
}
type FakeWindow = { __ORVANTA_BRIDGE_FAKE__: FakeControl }

/** The calls the page made to the bridge fake so far, optionally of one command. */
export async function fakeCalls(page: Page, cmd?: string): Promise<FakeCall[]> {
  const calls = await page.evaluate(
    () => (window as unknown as FakeWindow).__ORVANTA_BRIDGE_FAKE__.calls,
  )
  return cmd === undefined ? calls : calls.filter((c) => c.cmd === cmd)
}

export async function setFakeAnswer(
  page: Page,
  cmd: string,
  answer: ScriptedAnswer | ScriptedAnswer[],
) {
  await page.evaluate(
    ({ cmd, answer }) =>
      (window as unknown as FakeWindow).__ORVANTA_BRIDGE_FAKE__.setAnswer(cmd, answer),
    { cmd, answer },
  )
}

/**
 * Answers that replace the fake's script from the second page load of the test on
 * (a reload keeps what the page stored, but the fake starts from its script again).
 */
export async function answersAfterReload(
  page: Page,
  answers: Record<string, ScriptedAnswer | ScriptedAnswer[]>,
) {
  await page.addInitScript((answers) => {
    const loads = Number(sessionStorage.getItem('e2e-panel-loads') ?? '0') + 1
    sessionStorage.setItem('e2e-panel-loads', String(loads))
    if (loads < 2) return
    const fake = (window as unknown as FakeWindow).__ORVANTA_BRIDGE_FAKE__
    for (const [cmd, answer] of Object.entries(answers)) fake.setAnswer(cmd, answer)
  }, answers)
}

/**
 * Waits until the station has landed on its working area; the shared fixtures move the
 * test clock past the start-up's fixed pause meanwhile (support/fixtures.ts).
 */
export async function passStartupPause(page: Page) {
  await expect(page.getByTestId('working-area')).toBeVisible(STARTED)
}

/**
 * A logged-in cashier's station of a concrete studio, on `path` of the app. The
 * test clock is installed and runs; a test pauses it to drive the panels' timers.
 */
export async function openStation(page: Page, standin: Standin, path = '/machines') {
  await prepareDemoStation(page, standin, 'recepcio')
  await page.clock.install()
  await page.goto(path)
  await passStartupPause(page)
}

/**
 * Moves the paused test clock in small steps until `done` holds (a screen
 * change loads its code and is animated); answers how far the clock moved.
 */
export async function stepUntil(page: Page, done: () => Promise<boolean>): Promise<number> {
  let moved = 0
  await expect(async () => {
    if (!(await done())) {
      await page.clock.runFor(STEP_MS)
      moved += STEP_MS
    }
    expect(await done()).toBe(true)
  }).toPass({ timeout: 10_000 })
  return moved
}

export const shown = (target: Locator) => () => target.isVisible()
export const gone = (target: Locator) => async () => (await target.count()) === 0

/** Reloads the station; what the page stored stays, the start-up runs again. */
export async function reloadStation(page: Page) {
  await page.reload()
  await passStartupPause(page)
}

/** Pauses the test clock a moment from now; from there on only the test moves time. */
export async function pauseClock(page: Page) {
  await page.clock.pauseAt((await pageNow(page)) + 1000)
}

/**
 * Counts, in the page, how many of the given commands are outstanding at once;
 * `maxOutstanding` reads the highest count seen.
 */
export async function watchOverlap(page: Page, commands: string[]) {
  await page.addInitScript((commands) => {
    const w = window as unknown as Record<string, unknown>
    const real = w.__ORVANTA_BRIDGE__ as {
      label: string
      invoke(cmd: string, args?: unknown): Promise<unknown>
      listen(event: string, handler: (p: unknown) => void): () => void
    }
    let open = 0
    w.__panelMaxOutstanding = 0
    w.__ORVANTA_BRIDGE__ = Object.freeze({
      label: real.label,
      listen: (event: string, handler: (p: unknown) => void) => real.listen(event, handler),
      invoke(cmd: string, args?: unknown) {
        if (!commands.includes(cmd)) return real.invoke(cmd, args)
        open += 1
        w.__panelMaxOutstanding = Math.max(open, w.__panelMaxOutstanding as number)
        return real.invoke(cmd, args).finally(() => (open -= 1))
      },
    })
  }, commands)
}

export async function maxOutstanding(page: Page): Promise<number> {
  return page.evaluate(
    () => (window as unknown as Record<string, number>).__panelMaxOutstanding ?? 0,
  )
}

/** Opens the environment settings dialog with the administrator's gesture and code. */
export async function openSettings(page: Page) {
  const x = VIEWPORT.width - 5
  for (let i = 0; i < 5; i++) await page.mouse.click(x, 100)
  await expect(page.getByTestId('settings-code-pad')).toBeVisible()
  await page.keyboard.type(SETTINGS_CODE)
  await expect(page.getByTestId('environment-settings')).toBeVisible()
}

/** Shows one tab of the open settings dialog. */
export async function showTab(page: Page, tab: string) {
  await page.getByTestId(`settings-tab-${tab}`).click()
  await expect(page.getByTestId(`settings-pane-${tab}`)).toBeVisible()
}

/** The page's own notion of now (the test clock's, once installed). */
export async function pageNow(page: Page): Promise<number> {
  return page.evaluate(() => Date.now())
}

/** Markup a tool or the back end might send; it must show as these very characters. */
export const MARKUP = '<img src=x onerror="window.__panelXss=1">'

export async function markupNeverRan(page: Page) {
  expect(await page.evaluate(() => (window as unknown as Record<string, unknown>).__panelXss)).toBe(
    undefined,
  )
  await expect(page.locator('img[src="x"]')).toHaveCount(0)
}

// What an accessibility checker (axe-core, WCAG 2.1 A and AA rules) finds on a
// screen, in both colour modes: every critical or serious finding fails.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname } from 'node:path'
import AxeBuilder from '@axe-core/playwright'
import type { Locator, Page } from '@playwright/test'
import { expect } from './fixtures'
import { MODES, settled, showInMode } from './screen-audit'

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']
// The page shell forbids user zoom on purpose: the stations are touch screens a
// customer must not pinch out of shape.
const LEFT_OUT = ['meta-viewport']

// A colour mode changes colours only: in the second mode only the rules that read them run.
const COLOUR_RULES = ['color-contrast', 'link-in-text-block']

interface Scope {
  /** Whether only the rules that read colours run. */
  coloursOnly?: boolean
  /** A selector: only what lies in it is checked (an open dialog, the rest being inert). */
  within?: string
  /** Whether axe stays in the page between checks (see `inPageFindings`). */
  kept?: boolean
}

interface Violation {
  id: string
  impact?: string | null
  nodes: { target: unknown[]; failureSummary?: string }[]
}

// The checker's own build, the one the Playwright binding injects.
const require = createRequire(import.meta.url)
const AXE_SOURCE = readFileSync(
  require.resolve('axe-core/axe.min.js', {
    paths: [dirname(require.resolve('@axe-core/playwright'))],
  }),
  'utf8',
)

/**
 * The same check with axe put into the page once and kept there while the page lives: the
 * binding injects its whole source again for every check, which costs as much as a small
 * screen's check itself. The app's own pages hold no frames to look into.
 */
async function inPageFindings(page: Page, { coloursOnly = false, within }: Scope) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE_SOURCE)
  return page.evaluate(
    async ({ tags, leftOut, rules, within }) => {
      type Axe = { run(context: unknown, options: unknown): Promise<{ violations: Violation[] }> }
      const axe = (window as unknown as { axe: Axe }).axe
      const { violations } = await axe.run(within ? { include: [within] } : document, {
        resultTypes: ['violations'],
        runOnly: rules ? { type: 'rule', values: rules } : { type: 'tag', values: tags },
        rules: Object.fromEntries(leftOut.map((r) => [r, { enabled: false }])),
      })
      return violations.map((v) => ({
        id: v.id,
        impact: v.impact,
        nodes: v.nodes.map((n) => ({ target: n.target, failureSummary: n.failureSummary })),
      }))
    },
    { tags: TAGS, leftOut: LEFT_OUT, rules: coloursOnly ? COLOUR_RULES : null, within },
  )
}

/** Critical and serious findings on the page as it is now, one line each. */
async function findings(page: Page, scope: Scope = {}): Promise<string[]> {
  const { coloursOnly = false, within, kept = false } = scope
  let violations: Violation[]
  if (kept) violations = await inPageFindings(page, scope)
  else {
    // Only the failures are wanted: axe then keeps no list of what passed.
    let builder = new AxeBuilder({ page }).options({ resultTypes: ['violations'] })
    if (within) builder = builder.include(within)
    const rules = coloursOnly
      ? builder.withRules(COLOUR_RULES)
      : builder.withTags(TAGS).disableRules(LEFT_OUT)
    violations = (await rules.analyze()).violations
  }
  return violations
    .filter((v) => v.impact === 'critical' || v.impact === 'serious')
    .flatMap((v) =>
      v.nodes.map(
        (n) => `${v.id}: ${n.target.join(' ')} — ${n.failureSummary?.split('\n')[1]?.trim() ?? ''}`,
      ),
    )
}

export interface AccessibleOptions {
  /**
   * Whether the second mode runs only the rules that read colours: the walk over every
   * route checks so many screens that it saves the rest, which a mode cannot change
   * unless a style shows or hides something by mode.
   */
  coloursOnlyInSecondMode?: boolean
  /** A selector: only what lies in it is checked. */
  within?: string
  /** Whether axe is put into the page once and kept there (many checks of one page). */
  kept?: boolean
}

/**
 * Checks one screen in light and in dark mode, switched as the mode menu does;
 * `ready` waits until the screen shows what it is about.
 */
export async function expectAccessible(
  page: Page,
  screen: string,
  ready: () => Promise<void> = async () => {},
  { coloursOnlyInSecondMode = false, within, kept }: AccessibleOptions = {},
) {
  await ready()
  const found: string[] = []
  const before = await page.evaluate(() => document.documentElement.classList.contains('dark'))
  for (const mode of MODES) {
    await showInMode(page, mode)
    await settled(page)
    const coloursOnly = coloursOnlyInSecondMode && mode !== MODES[0]
    for (const f of await findings(page, { coloursOnly, within, kept })) found.push(`${mode} ${f}`)
  }
  await showInMode(page, before ? 'dark' : 'light')
  expect.soft(found, `${screen}: what axe-core finds critical or serious`).toEqual([])
}

const CONTROLS =
  'button, a[href], input:not([type="hidden"]), select, textarea, [tabindex]:not([tabindex="-1"])'

/**
 * Tabs on from where the focus is until every enabled control inside `scope` has had
 * the focus, each time with a mark a user sees (its outline, ring, edge or fill
 * differs from how it looks unfocused). Fails naming the controls the keyboard never
 * reached or reached with no mark.
 */
export async function expectKeyboardReaches(page: Page, scope: Locator) {
  const total = await scope.evaluate((root, selector) => {
    const look = (el: Element) => {
      const s = getComputedStyle(el)
      return [
        s.outlineStyle === 'none'
          ? 'none'
          : `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor}`,
        s.boxShadow,
        s.borderColor,
        s.backgroundColor,
      ].join('|')
    }
    ;(window as unknown as { __keyboardLook: typeof look }).__keyboardLook = look
    const controls = Array.from(root.querySelectorAll(selector)).filter(
      (el) =>
        el.checkVisibility({ visibilityProperty: true }) &&
        !el.matches(':disabled') &&
        !el.closest('[inert], [aria-hidden="true"]'),
    )
    controls.forEach((el, i) => {
      el.setAttribute('data-keyboard-check', String(i))
      el.setAttribute('data-keyboard-look', look(el))
    })
    return controls.length
  }, CONTROLS)
  const reached = new Map<number, boolean>()
  for (let press = 0; press < total * 3 + 10 && reached.size < total; press += 1) {
    await page.keyboard.press('Tab')
    const at = await page.evaluate(() => {
      const el = document.activeElement
      const index = el?.getAttribute('data-keyboard-check')
      if (!el || index === null || index === undefined) return null
      const now = (window as unknown as { __keyboardLook(el: Element): string }).__keyboardLook(el)
      return { index: Number(index), marked: now !== el.getAttribute('data-keyboard-look') }
    })
    if (at) reached.set(at.index, (reached.get(at.index) ?? false) || at.marked)
  }
  const missed = await scope.evaluate(
    (root, seen) =>
      Array.from(root.querySelectorAll('[data-keyboard-check]')).flatMap((el) => {
        const state = seen.find(([i]) => i === Number(el.getAttribute('data-keyboard-check')))
        const name =
          el.getAttribute('aria-label') ?? el.getAttribute('data-testid') ?? el.textContent?.trim()
        el.removeAttribute('data-keyboard-check')
        el.removeAttribute('data-keyboard-look')
        if (!state) return [`${name}: never reached`]
        return state[1] ? [] : [`${name}: no visible focus`]
      }),
    [...reached.entries()],
  )
  expect(missed, 'what the keyboard alone cannot use').toEqual([])
}

/** Tabs on until the control with the test id `testId` has the focus. */
export async function tabTo(page: Page, testId: string) {
  for (let press = 0; press < 80; press += 1) {
    await page.keyboard.press('Tab')
    const at = await page.evaluate(() => document.activeElement?.getAttribute('data-testid'))
    if (at === testId) return
  }
  throw new Error(`the keyboard never reaches ${testId}`)
}

/**
 * While `dialog` is open it alone is in the keyboard's and the screen reader's reach:
 * it has the focus, `behind` is inert, and Tab and Shift+Tab go round its controls
 * (more presses than it has controls) without leaving it.
 */
export async function expectHoldsTheFocus(page: Page, dialog: Locator, behind: Locator) {
  await expect(dialog).toBeFocused()
  expect(
    await behind.evaluate((el) => el.closest('[inert]') !== null),
    'what lies behind is inert',
  ).toBe(true)
  const presses = (await dialog.locator(CONTROLS).count()) + 2
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let press = 0; press < presses; press += 1) {
      await page.keyboard.press(key)
      expect(
        await dialog.evaluate((el) => el.contains(document.activeElement)),
        `${key} ${press + 1} stays in the dialog`,
      ).toBe(true)
    }
  }
}

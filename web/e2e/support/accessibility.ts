// What an accessibility checker (axe-core, WCAG 2.1 A and AA rules) finds on a
// screen, in both colour modes: every critical or serious finding fails.
import AxeBuilder from '@axe-core/playwright'
import type { Page } from '@playwright/test'
import { expect } from './fixtures'
import { MODES, settled, showInMode } from './screen-audit'

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']
// The page shell forbids user zoom on purpose: the stations are touch screens a
// customer must not pinch out of shape.
const LEFT_OUT = ['meta-viewport']

/** Critical and serious findings on the page as it is now, one line each. */
async function findings(page: Page): Promise<string[]> {
  const { violations } = await new AxeBuilder({ page })
    .withTags(TAGS)
    .disableRules(LEFT_OUT)
    .analyze()
  return violations
    .filter((v) => v.impact === 'critical' || v.impact === 'serious')
    .flatMap((v) =>
      v.nodes.map(
        (n) => `${v.id}: ${n.target.join(' ')} — ${n.failureSummary?.split('\n')[1]?.trim() ?? ''}`,
      ),
    )
}

/**
 * Checks one screen in light and in dark mode, switched as the mode menu does;
 * `ready` waits until the screen shows what it is about.
 */
export async function expectAccessible(
  page: Page,
  screen: string,
  ready: () => Promise<void> = async () => {},
) {
  await ready()
  const found: string[] = []
  const before = await page.evaluate(() => document.documentElement.classList.contains('dark'))
  for (const mode of MODES) {
    await showInMode(page, mode)
    await settled(page)
    for (const f of await findings(page)) found.push(`${mode} ${f}`)
  }
  await showInMode(page, before ? 'dark' : 'light')
  expect.soft(found, `${screen}: what axe-core finds critical or serious`).toEqual([])
}

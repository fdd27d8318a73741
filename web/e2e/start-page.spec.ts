import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { DEMO_COMPANY, prepareStation, STARTED, STUDIO } from './startup-station'

// The login form is the first thing a staff station shows, and nothing else is needed for it:
// the page's own scripts are all that may be fetched until someone has logged in. Screens,
// shells and their texts follow the login; a session loads its own language's texts only.

/** Script paths the page shell names itself: its entry and the preloads of its imports. */
async function startScripts(page: Page): Promise<string[]> {
  const html = await (await page.request.get('/index.html')).text()
  const refs = [
    ...html.matchAll(/<script\b[^>]*\btype="module"[^>]*\bsrc="([^"]+)"/g),
    ...html.matchAll(/<link\b[^>]*\brel="modulepreload"[^>]*\bhref="([^"]+)"/g),
  ].map((m) => m[1]!)
  expect(refs.length).toBeGreaterThan(0)
  return refs
}

/** Every script the page fetches from its own address, by path, in order. */
function recordScripts(page: Page, origin: string): string[] {
  const seen: string[] = []
  page.on('request', (request) => {
    const url = new URL(request.url())
    if (url.origin === origin && url.pathname.endsWith('.js')) seen.push(url.pathname)
  })
  return seen
}

/**
 * The login page at "/machines" of a station of the demo company (with `studio` stored, if
 * any): the scripts the page names itself, and every script it has fetched since.
 */
async function openLoginPage(
  page: Page,
  baseURL: string,
  standin: Standin,
  studio?: Record<string, unknown>,
) {
  await prepareStation(page, standin, { company: DEMO_COMPANY, studio })
  const allowed = await startScripts(page)
  const fetched = recordScripts(page, new URL(baseURL).origin)
  await page.goto('/machines')
  await expect(page.getByTestId('login-email')).toBeEditable()
  return { allowed, fetched }
}

// Catalogue pieces of another language carry its code as their name (the language's own file
// or a group's file for it) and their content hash; a library's locale (en-US) is none of them.
const OTHER_LANGUAGE = /\/assets\/(en|de|ro|pl)-[\w-]{8}\.js$/

test('the login page fetches the start page and nothing more, and a screen follows the login', async ({
  page,
  baseURL,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  await useStandin(page)
  await useStandinHosts(page)
  const { allowed, fetched } = await openLoginPage(page, baseURL!, standin, STUDIO)
  // Give a late fetch (the first navigation's screen, a dialog, a catalogue) its chance.
  await page.waitForLoadState('networkidle')
  expect(fetched.filter((path) => !allowed.includes(path))).toEqual([])

  await page.getByTestId('login-email').fill('recepcio')
  await page.getByTestId('login-password').fill('demo1234')
  await page.getByTestId('login-submit').click()
  await expect(page.getByTestId('machines-dashboard')).toBeVisible(STARTED)
  expect(fetched.filter((path) => !allowed.includes(path)).length).toBeGreaterThan(0)
  // The screen and the header show their texts, not their keys.
  await expect(page.getByTestId('header-user')).toHaveText('Réka Balogh')
  await expect(page.locator('body')).not.toContainText(/\b(auto|mainHeader|devices)\.[\w.]+/)

  // The profile menu names the five languages without fetching another language's texts.
  await page.getByTestId('profile-avatar').click()
  await page.getByTestId('language-menu').hover()
  await page.keyboard.press('ArrowRight')
  await expect(page.getByTestId('language-pl')).toHaveText(/Polish/)
  await page.waitForLoadState('networkidle')
  expect(fetched.filter((path) => OTHER_LANGUAGE.test(path))).toEqual([])
})

test('a station without a studio goes to the company dashboard at once, and fetches it only after the login', async ({
  page,
  baseURL,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  await useStandin(page)
  await useStandinHosts(page)
  const { allowed, fetched } = await openLoginPage(page, baseURL!, standin)
  await expect(page).toHaveURL(/\/root\/dashboard$/)
  expect(await page.evaluate(() => localStorage.getItem('kestrow_AppState'))).toBe('{"id":"root"}')
  await page.waitForLoadState('networkidle')
  expect(fetched.filter((path) => !allowed.includes(path))).toEqual([])
})

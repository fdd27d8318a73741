import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { DEMO_COMPANY, prepareStation } from './startup-station'
import {
  FRONT_DESK_OWN_TEXTS,
  HUNGARIAN_WORDS,
  DOWN_THE_MENU,
  QUICK_HAND,
  SLOW_HAND,
  chooseLanguageByPointer,
  playwrightPointer,
  straightLine,
  textsOf,
} from './support/pointer-roads'
import { SIZES } from './support/screen-audit'

const STUDIO = {
  id: 's-1',
  name: 'Napfény Belváros',
  address: '1052 Budapest, Váci utca 10.',
}
const STARTED = { timeout: 15000 }
// A dialog's first opening fetches its code, which a busy machine parses slowly.
const FIRST_OPENING = { timeout: 15000 }

async function openStation(page: Page, standin: Standin, username: string) {
  await prepareStation(page, standin, { username, company: DEMO_COMPANY, studio: STUDIO })
  await page.goto('/machines')
  await expect(page.getByTestId('working-area')).toBeVisible(STARTED)
  await expect(page.getByTestId('menu-bar')).toBeVisible()
}

const toast = (page: Page, text: string) =>
  page.getByRole('region', { name: /Notifications/ }).getByText(text)

/** Picks the n-th entry (from 0) of a profile submenu with the keyboard. */
async function pickFromSubmenu(page: Page, trigger: string, index: number) {
  await page.getByTestId('profile-avatar').click()
  await page.getByTestId(trigger).hover()
  await page.keyboard.press('ArrowRight')
  for (let i = 0; i < index; i++) await page.keyboard.press('ArrowDown')
  await page.keyboard.press('Enter')
}

/** The back-end endpoints the stand-in does not serve, answered in the test. */
async function fakeHeaderEndpoints(page: Page, standin: Standin) {
  let globalMessage = ''
  await page.route(`${standin.lds}/studio/current/global-message`, async (route) => {
    if (route.request().method() === 'POST') {
      const body = route.request().postDataJSON() as { globalMessage?: string }
      globalMessage = body.globalMessage ?? ''
    }
    await route.fulfill({ json: { globalMessage } })
  })
  await page.route(`${standin.lds}/message-board`, (route) => route.fulfill({ json: [] }))
}

test('a cashier sees the studio menus without the studio list; pushed board messages raise the badge', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await fakeHeaderEndpoints(page, standin)
  await openStation(page, standin, 'recepcio')
  await expect(page.getByTestId('studio-name')).toHaveText('#Napfény Belváros')
  await expect(page.getByTestId('menu-bar').locator('[data-testid^="menu-"]')).toHaveCount(8)
  await expect(page.getByTestId('menu-duties')).toHaveAttribute('data-blocked', 'true')
  await page.getByTestId('menu-duties').click({ force: true })
  await page.getByTestId('menu-users').click()
  await expect(page).toHaveURL(/\/users$/)
  await expect(page.getByTestId('menu-users')).toHaveAttribute('data-active', 'true')
  await page.getByTestId('menu-duties').click({ force: true })
  await expect(page).toHaveURL(/\/users$/)
  await expect(page.getByTestId('global-message-button')).toHaveCount(0)
  await page.getByTestId('studio-button').click()
  await expect(page.getByRole('menu')).toBeVisible()
  await expect(page.getByRole('menu').getByRole('menuitem')).toHaveCount(0)
  await page.keyboard.press('Escape')
  await page.getByTestId('more-menu').click()
  await expect(page.getByRole('dialog').locator('button[data-testid^="more-"]')).toHaveCount(10)

  await page.keyboard.press('Escape')
  const badge = page.getByTestId('message-board-badge')
  await expect(badge).toHaveCount(0)
  const push = (messageId: string, important: boolean) =>
    standin.control('POST', 'events', {
      event: 'message_board_message',
      data: { messageId, text: 'Szia', important, userId: 'someone-else', userName: 'Ede' },
    })
  await expect(async () => {
    await push('m-1', false)
    await expect(badge).toHaveText('1', { timeout: 500 })
  }).toPass({ timeout: 10000 })
  await push('m-1', false)
  await push('m-2', true)
  await expect(badge).toHaveText('!')
  await page.getByTestId('message-board-button').click()
  await expect(page.getByTestId('message-board')).toBeVisible()
  await expect(badge).toHaveCount(0)
})

test('a manager goes to the company view and back, then saves and deletes the global message', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await fakeHeaderEndpoints(page, standin)
  await openStation(page, standin, 'menedzser')
  await page.getByTestId('studio-button').click()
  await expect(page.getByTestId('studio-option').first()).toBeVisible()
  await page.getByTestId('go-to-root').click()
  await expect(page).toHaveURL(/\/root\/dashboard$/)
  await expect(page.getByTestId('studio-name')).toHaveText('Cégcsoport nézet')
  await expect(page.getByTestId('menu-bar').locator('[data-testid^="menu-"]')).toHaveCount(7)
  await expect(page.getByTestId('menu-root_dashboard')).toHaveAttribute('data-active', 'true')
  await expect(page.getByTestId('previous-studio')).toHaveText('#Napfény Belváros')
  await page.getByTestId('previous-studio').click()
  await expect(page).toHaveURL(/\/machines$/)
  await expect(page.getByTestId('studio-name')).toHaveText('#Napfény Belváros')
  await expect(page.getByTestId('previous-studio')).toHaveCount(0)
  await expect(page.getByTestId('global-message-banner')).toHaveCount(0)
  await page.getByTestId('global-message-button').click()
  await page.getByTestId('global-message-text').fill('Ma csak készpénz')
  await page.getByTestId('global-message-save').click()
  await expect(page.getByTestId('global-message-banner')).toHaveText('Ma csak készpénz')
  await expect(toast(page, 'Globális üzenet mentve')).toBeVisible()
  expect(
    await page.evaluate(() =>
      document.documentElement.style.getPropertyValue('--main-header-extra-offset'),
    ),
  ).toBe('40px')

  await page.getByTestId('global-message-button').click()
  await expect(page.getByTestId('global-message-text')).toHaveValue('Ma csak készpénz')
  await page.getByTestId('global-message-delete').click()
  await expect(page.getByTestId('global-message-banner')).toHaveCount(0)
  await expect(toast(page, 'Globális üzenet törölve')).toBeVisible()
})

test('the header dialogs, fetched on first use, open on the first click with their texts', async ({
  page,
  standin,
  useStandin,
}) => {
  // A whole start-up, then three dialogs opened for the first time.
  test.slow()
  await useStandin(page)
  await fakeHeaderEndpoints(page, standin)
  let linkChecks = 0
  await page.route(`${standin.lds}/spotify/connected`, (route) => {
    linkChecks += 1
    return route.fulfill({ json: { connected: true } })
  })
  await openStation(page, standin, 'recepcio')
  // The music card asks for the link when it is created, not when its dialog opens.
  await expect.poll(() => linkChecks).toBe(1)

  await page.getByTestId('contract-button').click()
  await expect(page.getByRole('dialog')).toContainText('Szerződésem menü', FIRST_OPENING)
  await expect(page.getByTestId('labor-inspection')).toContainText(/\S/)
  await page.keyboard.press('Escape')
  await expect(page.getByRole('dialog')).toHaveCount(0)

  await page.getByTestId('music-settings').click()
  await expect(page.getByRole('dialog')).toContainText('Zene beállítások', FIRST_OPENING)
  await expect(page.getByTestId('music-connected')).toHaveText('összekapcsolva')
  expect(linkChecks).toBe(1)
  await page.keyboard.press('Escape')
  await expect(page.getByRole('dialog')).toHaveCount(0)

  await page.getByTestId('profile-avatar').click()
  await page.getByTestId('menu-profile').click()
  const profile = page.getByRole('dialog')
  await expect(profile).toContainText('Profil', FIRST_OPENING)
  await expect(profile).toContainText('Ezen az oldalon szerkesztheted a saját profilod adatait.')
  await expect(profile.locator('input').first()).toHaveValue('Réka')
})

test('a studio chosen in the studio list opens on its own start screen', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await fakeHeaderEndpoints(page, standin)
  await openStation(page, standin, 'menedzser')
  await page.getByTestId('studio-button').click()
  await page.getByTestId('studio-option').filter({ hasText: '#Napfény Buda' }).click()
  await expect(page).toHaveURL(/\/machines$/)
  await expect(page.getByTestId('studio-name')).toHaveText('#Napfény Buda')
  await expect(page.getByTestId('menu-bar')).toBeVisible()
  // Not the header alone: the start screen is there, built afresh for the new studio.
  const area = page.getByTestId('working-area')
  await expect(area).toBeVisible()
  await expect(area.locator(':scope > *').first()).toBeVisible()
  await expect(page.getByTestId('sync-screen')).toHaveCount(0)
  // The station works for the new studio from here on.
  const lastSessionAsk = async () =>
    (await standin.requests()).filter((r) => r.path === '/cashier-sessions').at(-1)?.headers[
      'x-studio-id'
    ]
  await expect.poll(lastSessionAsk).toBe('s-2')
})

test('the profile menu starts the TV screen, and keeps colour mode but not language', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    label: 'main',
    answers: {
      is_tv_screen_open: { result: false },
      open_tv_screen: { result: null },
      'plugin:window|is_fullscreen': { result: false },
    },
  })
  await useStandin(page)
  await openStation(page, standin, 'recepcio')
  await expect(page.getByTestId('header-user')).toHaveText('Réka Balogh')
  await page.getByTestId('profile-avatar').click()
  await page.getByTestId('tv-start').click()
  const commands = () =>
    page.evaluate(() =>
      (
        window as unknown as { __ORVANTA_BRIDGE_FAKE__: { calls: { cmd: string }[] } }
      ).__ORVANTA_BRIDGE_FAKE__.calls.map((c) => c.cmd),
    )
  await expect.poll(commands).toContain('open_tv_screen')

  await pickFromSubmenu(page, 'color-mode-menu', 1)
  await expect(page.locator('html')).toHaveClass(/dark/)
  await pickFromSubmenu(page, 'language-menu', 1)
  await page.getByTestId('profile-avatar').click()
  await page.getByTestId('language-menu').hover()
  await page.keyboard.press('ArrowRight')
  await expect(page.getByTestId('language-en')).toHaveAttribute('data-current', 'true')
  await expect(page.locator('html')).toHaveAttribute('lang', 'en')
  await page.keyboard.press('Escape')
  await page.keyboard.press('Escape')
  await expect(page.getByTestId('menu-machines')).toContainText('Front desk')

  await page.reload()
  await expect(page.getByTestId('menu-bar')).toBeVisible(STARTED)
  await expect(page.locator('html')).toHaveClass(/dark/)
  await page.getByTestId('profile-avatar').click()
  await page.getByTestId('language-menu').hover()
  await page.keyboard.press('ArrowRight')
  await expect(page.getByTestId('language-hu')).toHaveAttribute('data-current', 'true')
  await expect(page.locator('html')).toHaveAttribute('lang', 'hu')
  const prefs = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/my/preferences',
  )
  expect(prefs.map((r) => r.body)).toContainEqual({ name: 'dark_mode', value: 'dark' })
})

// The profile menu sits at the window's right edge, so its language list opens to the left
// of it: the hand leaves "Nyelv" towards that side and must find the list still there.
test.describe('the language chosen by one click of the mouse', () => {
  for (const size of SIZES)
    test(`at ${size.width}×${size.height}: English by a quick hand, Magyar by a slow one, English by one going down the menu`, async ({
      page,
      standin,
      useStandin,
    }) => {
      await page.setViewportSize(size)
      await useStandin(page)
      await openStation(page, standin, 'recepcio')
      const pointer = playwrightPointer(page)
      await chooseLanguageByPointer(pointer, 'en', QUICK_HAND)
      await expect(page.locator('html')).toHaveAttribute('lang', 'en')
      await expect(page.getByTestId('menu-machines')).toContainText('Front desk')
      await chooseLanguageByPointer(pointer, 'hu', SLOW_HAND)
      await expect(page.locator('html')).toHaveAttribute('lang', 'hu')
      await expect(page.getByTestId('menu-machines')).toContainText('Kassza')
      await chooseLanguageByPointer(pointer, 'en', DOWN_THE_MENU)
      await expect(page.locator('html')).toHaveAttribute('lang', 'en')
    })
})

test('a hand that goes on from "Nyelv" down to "Kijelentkezés" closes the language list', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await openStation(page, standin, 'recepcio')
  const pointer = playwrightPointer(page)
  const avatar = await pointer.centreOf('profile-avatar')
  await pointer.moveThrough([avatar])
  await pointer.press()
  const languages = await pointer.centreOf('language-menu')
  await pointer.moveThrough(straightLine(avatar, languages, 4))
  await expect(page.getByTestId('language-en')).toBeVisible()
  const logout = await pointer.centreOf('logout')
  await pointer.moveThrough(straightLine(languages, logout, 3))
  await expect(page.getByTestId('language-en')).toBeHidden()
  await expect(page.getByTestId('logout')).toHaveAttribute('data-highlighted', '')
})

test('in English the front desk shows no Hungarian word of its own', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await openStation(page, standin, 'recepcio')
  await expect(page.getByTestId('bed-card')).toHaveCount(3, STARTED)
  await chooseLanguageByPointer(playwrightPointer(page), 'en', QUICK_HAND)
  await expect(page.locator('html')).toHaveAttribute('lang', 'en')
  const own = await page.evaluate(textsOf, FRONT_DESK_OWN_TEXTS)
  expect(own.length).toBeGreaterThan(FRONT_DESK_OWN_TEXTS.length)
  for (const text of own) expect(text).not.toMatch(HUNGARIAN_WORDS)
  await expect(page.getByTestId('bed-intensity').first()).toContainText('/5')
})

import type { Page } from '@playwright/test'
import { expect, test } from './support/fixtures'
import { DEMO_COMPANY, withoutLocalDataService } from './startup-station'

const JWT_KEY = 'kestrow_AppState_jwt'

async function logIn(page: Page, user: string, password = 'demo1234') {
  await page.getByTestId('login-email').fill(user)
  await page.getByTestId('login-password').fill(password)
  await page.getByTestId('login-submit').click()
}

const storedToken = (page: Page) => page.evaluate((k) => localStorage.getItem(k), JWT_KEY)

// A staff station runs its start-up after login; with its company group stored it goes
// straight through to the screen (after the local service step's wait).
const STARTED = { timeout: 15000 }

async function storeCompany(page: Page, studio?: Record<string, unknown>) {
  await page.addInitScript(
    ([company, studio]) => {
      if (!sessionStorage.getItem('company-seeded')) {
        sessionStorage.setItem('company-seeded', '1')
        localStorage.setItem('kestrow_AppState_company', JSON.stringify(company))
        if (studio) localStorage.setItem('kestrow_AppState', JSON.stringify(studio))
      }
    },
    [DEMO_COMPANY, studio] as const,
  )
}

test('a cashier logs in, lands on the studio screen and is remembered', async ({
  page,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  await useStandin(page)
  await useStandinHosts(page)
  await storeCompany(page)
  await page.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1')
      localStorage.setItem(
        'kestrow_AppState',
        JSON.stringify({ id: 's-1', name: 'Napfény Belváros' }),
      )
    }
  })
  await page.goto('/machines')
  await expect(page.getByTestId('login-view')).toBeVisible()
  await expect(page.getByTestId('login-submit')).toBeDisabled()
  await logIn(page, 'recepcio')

  await expect(page.getByTestId('machines-dashboard')).toBeVisible(STARTED)
  await expect(page.getByTestId('header-user')).toHaveText('Réka Balogh')
  const token = await storedToken(page)
  expect(token).toMatch(/^[\w-]+\.[\w-]+\.[\w-]+$/)

  const requests = await standin.requests()
  const grant = requests.find((r) => r.path.endsWith('/openid-connect/token'))
  expect(grant?.port).toBe('api')
  expect(grant?.headers['content-type']).toContain('application/x-www-form-urlencoded')
  expect(Object.keys(grant?.body as object)).toEqual([
    'client_id',
    'client_secret',
    'grant_type',
    'username',
    'password',
  ])
  const profile = requests.find((r) => r.path === '/profile')
  expect(profile?.port).toBe('lds')
  expect(profile?.headers.authorization).toBe(`Bearer ${token}`)
  expect(profile?.headers['x-device-type']).toBe('kestrow')

  // A restarted interface keeps the session and the saved login.
  await page.reload()
  await expect(page.getByTestId('machines-dashboard')).toBeVisible(STARTED)
  const saved = await page.evaluate(() => localStorage.getItem('kestrow_saved_logins'))
  expect(JSON.parse(saved!)).toEqual([
    { name: 'Réka Balogh', email: 'recepcio@orvanta.example', avatar: null },
  ])
})

test('a wrong password keeps the user on the form with the typed values', async ({
  page,
  useStandin,
  useStandinHosts,
}) => {
  await useStandin(page)
  await useStandinHosts(page)
  await storeCompany(page)
  await page.goto('/')
  await logIn(page, 'menedzser', 'rossz-jelszo')
  await expect(page.getByTestId('login-error')).toHaveText(
    'Hibás e-mail cím vagy jelszó, próbáld újra!',
  )
  await expect(page.getByTestId('login-email')).toHaveValue('menedzser')
  await expect(page.getByTestId('login-password')).toHaveValue('rossz-jelszo')
  expect(await storedToken(page)).toBeNull()
})

test('a warm start after the back end restarted goes straight to the studio: the login it issued still holds', async ({
  page,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  await useStandin(page)
  await useStandinHosts(page)
  await storeCompany(page, { id: 's-1', name: 'Napfény Belváros' })
  await page.goto('/')
  await logIn(page, 'recepcio')
  await expect(page.getByTestId('machines-dashboard')).toBeVisible(STARTED)
  const token = await storedToken(page)

  // The whole demo starts again: the stand-in first, then the window on its stored login.
  await standin.restart()
  await page.reload()
  await expect(page.getByTestId('machines-dashboard')).toBeVisible(STARTED)
  await expect(page.getByTestId('header-user')).toHaveText('Réka Balogh')
  await expect(page.getByTestId('startup-failure')).toHaveCount(0)
  expect(await storedToken(page)).toBe(token)
  const profiles = (await standin.requests()).filter((r) => r.path === '/profile')
  expect(profiles.length).toBeGreaterThan(0)
  expect(profiles.every((r) => r.status === 200)).toBe(true)
})

test('an expired token stays in force until logout; the next login gets a fresh one', async ({
  page,
  standin,
  useStandin,
  useStandinHosts,
}) => {
  await useStandin(page)
  await useStandinHosts(page)
  await storeCompany(page, { id: 's-1', name: 'Napfény Belváros' })
  await page.goto('/')
  await logIn(page, 'admin')
  await expect(page.getByTestId('working-area')).toBeVisible(STARTED)
  const first = await storedToken(page)

  await standin.control('POST', 'clock', { advanceSeconds: 7200 })
  await page.reload()
  // The page never reads the expiry: the token stays stored and the back end refuses it,
  // so the start-up says so and offers the logout.
  await expect(page.getByTestId('startup-failure')).toContainText(
    'Bejelentkezés szükséges.',
    STARTED,
  )
  expect(await storedToken(page)).toBe(first)
  const refused = await fetch(`${standin.lds}/profile`, {
    headers: { Authorization: `Bearer ${first}` },
  })
  expect(refused.status).toBe(401)

  await page.getByRole('button', { name: 'Kijelentkezés' }).click()
  await expect(page.getByTestId('login-view')).toBeVisible()
  expect(await storedToken(page)).toBe('')
  // The remembered login needs only the password.
  await page.getByTestId('saved-login').first().click()
  await expect(page.getByTestId('login-email')).toHaveCount(0)
  await page.getByTestId('login-password').fill('demo1234')
  await page.getByTestId('login-submit').click()
  await expect(page.getByTestId('working-area')).toBeVisible(STARTED)
  const second = await storedToken(page)
  expect(second).not.toBe(first)
  const accepted = await fetch(`${standin.lds}/profile`, {
    headers: { Authorization: `Bearer ${second}` },
  })
  expect(accepted.status).toBe(200)
})

test('logout in the desktop program shrinks the window and restores the previous studio', async ({
  page,
  useStandinHosts,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    label: 'main',
    answers: {
      'plugin:window|is_fullscreen': { result: false },
      'plugin:window|set_fullscreen': { result: null },
      'plugin:window|set_maximizable': { result: null },
      'plugin:window|set_size': { result: null },
    },
  })
  await useStandinHosts(page)
  await withoutLocalDataService(page)
  await storeCompany(page)
  await page.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1')
      localStorage.setItem('kestrow_AppState', JSON.stringify({ id: 'root' }))
      localStorage.setItem('kestrow_AppState_prevStudio', JSON.stringify({ id: 's-2' }))
    }
  })
  await page.goto('/')
  await expect(page.getByTestId('mobile-login')).toBeVisible()
  // No service hands the station a login QR code: the column says so instead of spinning.
  await expect(page.getByTestId('mobile-login').getByRole('status')).toHaveText(
    'A QR-kód most nem tölthető be.',
  )
  await expect(page.getByTestId('mobile-login').locator('.animate-spin')).toHaveCount(0)
  await logIn(page, 'menedzser')
  // No local data service here: the station goes on online.
  await page.getByRole('button', { name: 'Online mód' }).click(STARTED)
  await expect(page.getByTestId('not-implemented-view')).toHaveCount(0)
  await expect(page).toHaveURL(/\/root\/dashboard$/, STARTED)
  // Logout sits in the profile menu of the main header.
  await page.getByTestId('profile-avatar').click(STARTED)
  await page.getByTestId('logout').click()
  await expect(page.getByTestId('login-view')).toBeVisible()

  const state = await page.evaluate(() => ({
    studio: localStorage.getItem('kestrow_AppState'),
    calls: (
      window as unknown as { __ORVANTA_BRIDGE_FAKE__: { calls: { cmd: string; args: unknown }[] } }
    ).__ORVANTA_BRIDGE_FAKE__.calls.filter((c) => c.cmd.startsWith('plugin:window|set')),
  }))
  expect(JSON.parse(state.studio!)).toEqual({ id: 's-2' })
  // The start-up's own window calls come first; logout's are the last three.
  expect(state.calls.slice(-3)).toEqual([
    { cmd: 'plugin:window|set_maximizable', args: { value: false } },
    { cmd: 'plugin:window|set_fullscreen', args: { value: false } },
    { cmd: 'plugin:window|set_size', args: { width: 1120, height: 800 } },
  ])
})

import type { OrvantaBridge } from '../lib/desktop'
import { expect, test } from './support/fixtures'
import { DEMO_COMPANY, withoutLocalDataService } from './startup-station'

test('the page shell carries its title, icons, manifest and mount point', async ({
  page,
  request,
}) => {
  await page.goto('/')
  await expect(page).toHaveTitle('Orvanta Desktop')
  // The shell declares its own language; the running interface declares the one it shows.
  expect(await (await request.get('/')).text()).toContain('<html lang="en">')
  await expect(page.locator('html')).toHaveAttribute('lang', 'hu')
  await expect(page.locator('body > #app.app')).toHaveCount(1)
  await expect(page.locator('link[rel="manifest"]')).toHaveAttribute('href', '/manifest.json')
  const manifest = await (await request.get('/manifest.json')).json()
  expect(manifest).toMatchObject({ name: 'Orvanta Desktop', short_name: 'Orvanta', start_url: '/' })
  for (const path of ['/page-icon.svg', '/logo.png', '/huf/500.png', '/flags/hu.png']) {
    const res = await request.get(path)
    expect(res.status(), path).toBe(200)
    expect(res.headers()['content-type'], path).toMatch(/^image\//)
  }
})

test('a deep route opens the login first; after a reload with a token the start-up lands on the studio’s home', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await page.goto('/root/dashboard')
  await expect(page.getByTestId('login-view')).toBeVisible()
  const { access_token: token } = (await standin.control('POST', 'token', {
    username: 'menedzser',
  })) as { access_token: string }
  await page.evaluate(
    ({ t, company }) => {
      localStorage.setItem('kestrow_AppState_jwt', t)
      localStorage.setItem('kestrow_AppState_company', company)
      localStorage.setItem(
        'kestrow_AppState',
        JSON.stringify({ id: 's-1', name: 'Napfény Belváros' }),
      )
    },
    { t: token, company: JSON.stringify(DEMO_COMPANY) },
  )
  await page.reload()
  // Start-up always ends on the home of the stored studio, whatever route the page was on.
  await expect(page.getByTestId('machines-dashboard')).toBeVisible({ timeout: 15000 })
  await expect(page).toHaveURL(/\/machines$/)
})

test('inside the desktop program the page sees its window label and native events', async ({
  page,
  desktopBridge,
  useStandin,
}) => {
  await desktopBridge(page, { label: 'main', answers: { get_platform: { result: 'linux' } } })
  await useStandin(page)
  await page.goto('/')
  await expect(page.getByTestId('mobile-login')).toBeVisible()
  const seen = await page.evaluate(async () => {
    const bridge = (window as unknown as { __ORVANTA_BRIDGE__: OrvantaBridge }).__ORVANTA_BRIDGE__
    const got: unknown[] = []
    bridge.listen('stdin-barcode', (p) => got.push(p))
    const fake = (
      window as unknown as { __ORVANTA_BRIDGE_FAKE__: { emit(e: string, p: unknown): void } }
    ).__ORVANTA_BRIDGE_FAKE__
    fake.emit('stdin-barcode', '5990000000011')
    return { platform: await bridge.invoke('get_platform'), got }
  })
  expect(seen).toEqual({ platform: 'linux', got: ['5990000000011'] })
})

test('requests to the built-in hosts reach the stand-in', async ({
  page,
  standin,
  useStandinHosts,
}) => {
  await useStandinHosts(page)
  await withoutLocalDataService(page)
  await page.addInitScript((company) => {
    localStorage.setItem('kestrow_AppState_company', company)
  }, JSON.stringify(DEMO_COMPANY))
  await page.goto('/')
  await page.getByTestId('login-email').fill('recepcio')
  await page.getByTestId('login-password').fill('demo1234')
  await page.getByTestId('login-submit').click()
  // No local data service here: the station offers to go on online.
  await page.getByRole('button', { name: 'Online mód' }).click({ timeout: 15000 })
  // Without a studio the station is the company's back office, whose dashboard a cashier sees blank.
  await expect(page).toHaveURL(/\/root\/dashboard$/, { timeout: 15000 })
  await expect(page.getByTestId('menu-bar')).toBeVisible({ timeout: 15000 })
  const asked = (await standin.requests()).find((r) => r.path === '/profile')
  expect(asked?.port).toBe('api')
})

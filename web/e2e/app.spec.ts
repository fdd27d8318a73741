import type { OrvantaBridge } from '../lib/desktop'
import { expect, test } from './support/fixtures'

test('the page shell carries its title, icons, manifest and mount point', async ({
  page,
  request,
}) => {
  await page.goto('/')
  await expect(page).toHaveTitle('Orvanta Desktop')
  await expect(page.locator('html')).toHaveAttribute('lang', 'en')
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

test('the app opens on the stand-in and reads its demo data', async ({
  page,
  standin,
  useStandin,
}) => {
  await useStandin(page)
  await page.goto('/')
  await expect(page.getByTestId('studio-list')).toContainText('Napfény Belváros')
  const asked = (await standin.requests()).find((r) => r.path === '/public/studios')
  expect(asked?.port).toBe('lds')
  expect(asked?.headers['x-device-type']).toBe('kestrow')
  expect(asked?.headers['x-device-id']).toMatch(/^[0-9a-f-]{36}$/)
})

test('a deep route reloads into the page shell', async ({ page, useStandin }) => {
  await useStandin(page)
  await page.goto('/root/dashboard')
  await expect(page.getByTestId('start-view')).toBeVisible()
  await page.reload()
  await expect(page.getByTestId('studio-list')).toBeVisible()
})

test('a back-end failure shows the answer’s message', async ({ page, standin, useStandin }) => {
  await standin.control('POST', 'fail', {
    path: '/public/studios',
    status: 503,
    body: { message: ['Karbantartás', 'próbáld később'] },
  })
  await useStandin(page)
  await page.goto('/')
  await expect(page.getByTestId('start-failure')).toHaveText('Karbantartás, próbáld később')
})

test('inside the desktop program the page sees its window label and native events', async ({
  page,
  desktopBridge,
  useStandin,
}) => {
  await desktopBridge(page, { label: 'main', answers: { get_platform: { result: 'linux' } } })
  await useStandin(page)
  await page.goto('/')
  await expect(page.getByTestId('window-label')).toHaveText('main')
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
  await page.goto('/')
  await expect(page.getByTestId('studio-list')).toContainText('Napfény Buda')
  const asked = (await standin.requests()).find((r) => r.path === '/public/studios')
  expect(asked?.port).toBe('api')
})

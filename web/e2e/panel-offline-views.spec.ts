// The offline mode and USB key views (their own routes), driven through the
// bridge fake and the stand-in's local data service; the test clock stands in
// for their 10-second and 5-second timers.
import type { Page } from '@playwright/test'
import { readBuildSettings } from '../build-settings'
import { expect, test } from './support/fixtures'
import {
  MARKUP,
  STARTUP_ANSWERS,
  VIEWPORT,
  fakeCalls,
  goToRoute,
  gone,
  shown,
  stepUntil,
  markupNeverRan,
  openStation,
  pauseClock,
} from './panel-station'

test.describe.configure({ timeout: 40_000 })
test.use({ viewport: VIEWPORT })

const settings = readBuildSettings(process.env)

function container(name: string, over: Record<string, string> = {}) {
  return {
    id: '3c9e1f2a7b44',
    name,
    image: 'registry.example/brenmoor/brenmoor-api:develop',
    imageName: 'brenmoor-api',
    imageTag: 'develop',
    imageHash: 'sha256:9f86d081884c',
    status: 'Up 2 hours',
    state: 'running',
    createdAt: '2026-03-01 08:00:00 +0100 CET',
    ports: '0.0.0.0:24015->3000/tcp',
    cpuPercent: '1.25%',
    memUsage: '210MiB / 7.6GiB',
    memPercent: '2.70%',
    netIo: '3.4MB / 1.1MB',
    blockIo: '0B / 0B',
    pids: '17',
    ...over,
  }
}

const header = (page: Page) => page.getByTestId('page-header')
const containerCalls = async (page: Page) =>
  (await fakeCalls(page, 'get_orvanta_containers')).length

test('offline mode: without the container engine it offers the download and a re-check, then lists the containers every 10 s', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      check_docker_available: [{ result: false }, { result: true }],
      open_url: { result: null },
      get_orvanta_containers: [
        { result: [] },
        {
          result: [
            container('orvanta-api_orvanta-api.1.k3j'),
            container('orvanta-db_postgres.1.z9q', {
              state: 'exited',
              imageName: 'postgres',
              imageTag: '16',
              ports: '',
              imageHash: '',
            }),
            container('orvanta-replication_worker.1.p2', { state: 'created' }),
          ],
        },
        { error: `Error response from daemon: ${MARKUP}`, delayMs: 500 },
      ],
    },
  })
  await useStandin(page)
  await openStation(page, standin)
  await goToRoute(page, '/offline-mode')
  await expect(header(page).locator('h3')).toHaveText('Offline mód')
  await expect(header(page)).toContainText(
    'A helyi Docker-alapú offline adatszolgáltatás állapota.',
  )

  await expect(page.getByText('Docker nem elérhető')).toBeVisible()
  await expect(
    page.getByText(
      'Az offline mód működéséhez Docker szükséges. Töltsd le és telepítsd a Docker Desktop alkalmazást.',
    ),
  ).toBeVisible()
  await page.getByRole('button', { name: 'Docker Desktop letöltése' }).click()
  await expect
    .poll(async () => (await fakeCalls(page, 'open_url')).map((c) => c.args))
    .toEqual([{ url: settings.ORV_CONTAINER_ENGINE_DOWNLOAD_URL }])
  await pauseClock(page)
  await page.getByRole('button', { name: 'Újraellenőrzés' }).click()

  const view = page.getByTestId('offline-mode-view')
  await expect(view).toContainText('0 futó Orvanta konténer')
  await expect(view).toContainText('Nincs futó Orvanta konténer')
  await expect(view).toContainText('Indíts el legalább egy orvanta-* nevű Docker konténert.')

  await page.clock.runFor(10_000)
  await expect(view).toContainText('3 futó Orvanta konténer')
  const cards = view.locator('.rounded-lg.border.p-4')
  await expect(cards).toHaveCount(3)
  const api = cards.nth(0)
  for (const text of [
    'orvanta-api_orvanta-api.1.k3j',
    'running',
    'brenmoor-api:develop',
    '3c9e1f2a7b44',
    'CPU1.25%',
    'Memória210MiB / 7.6GiB2.70%',
    'Hálózat I/O3.4MB / 1.1MB',
    'Portok0.0.0.0:24015->3000/tcp',
    'sha256:9f86d081884c',
  ])
    await expect(api).toContainText(text)
  await expect(api.getByText('running', { exact: true })).toHaveClass(/bg-green-700/)
  await expect(cards.nth(1).getByText('exited', { exact: true })).toHaveClass(/bg-red-600/)
  await expect(cards.nth(1)).toContainText('Portok—')
  await expect(cards.nth(1)).not.toContainText('sha256')
  await expect(cards.nth(2).getByText('created', { exact: true })).not.toHaveClass(/bg-(red|green)/)

  // While a refresh loads, a spinner stands in for the list; a failure keeps the last list.
  await page.clock.runFor(10_000)
  await expect(cards).toHaveCount(0)
  await expect(page.getByRole('button', { name: 'Frissítés' })).toBeDisabled()
  await page.clock.runFor(500)
  await expect(cards).toHaveCount(3)
  await expect(view.locator('p.text-red-700')).toHaveText(`Error response from daemon: ${MARKUP}`)
  await markupNeverRan(page)

  // Leaving the view ends the refresh.
  const loads = await containerCalls(page)
  await page.evaluate(() => history.back())
  await stepUntil(page, gone(view))
  await page.clock.runFor(60_000)
  expect(await containerCalls(page)).toBe(loads)
})

test('USB key: "Ellenőrzés..." for the first 5 s, then the key as the local data service reports it, and the serial ports', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      get_usb_devices: [{ result: ['/dev/ttyUSB0'] }, { result: ['/dev/ttyUSB0', '/dev/ttyACM0'] }],
    },
  })
  await useStandin(page)
  await standin.control('POST', 'health', { usbPort: '/dev/ttyUSB0' })
  await openStation(page, standin)
  await pauseClock(page)
  await goToRoute(page, '/usb-key')
  const view = page.getByTestId('usb-key-view')
  // The view starts its timer somewhere within this much of the test clock.
  const opened = await stepUntil(page, shown(view))
  await expect(header(page).locator('h3')).toHaveText('USB kulcs')
  await expect(header(page)).toContainText(
    'A helyi adatszolgáltatáshoz szükséges USB kulcs állapota.',
  )
  await expect(view).toContainText('USB port állapota')
  await expect(view).toContainText('USB kulcs állapota')
  const state = page.getByTestId('usb-key-state')
  await expect(state).toHaveText('Ellenőrzés...')
  await expect(page.getByTestId('usb-key-ports')).toContainText('Csatlakoztatott eszközök')
  await expect(page.getByTestId('usb-key-ports').locator('li')).toHaveText(['/dev/ttyUSB0'])
  const hcBefore = (await standin.requests()).filter((r) => r.path === '/hc').length

  await page.clock.runFor(4900 - opened)
  await expect(state).toHaveText('Ellenőrzés...')
  expect((await standin.requests()).filter((r) => r.path === '/hc').length).toBe(hcBefore)
  await page.clock.runFor(opened + 100)
  await expect(state).toHaveText('USB kulcs csatlakoztatva')
  await expect(page.getByTestId('usb-key-ports').locator('li')).toHaveText([
    '/dev/ttyUSB0',
    '/dev/ttyACM0',
  ])

  await standin.control('POST', 'health', { usbPort: null })
  await page.clock.runFor(5000)
  await expect(state).toHaveText('USB kulcs nem található')

  await standin.control('POST', 'health', { usbPort: 'COM3' })
  await page.clock.runFor(5000)
  await expect(state).toHaveText('USB kulcs csatlakoztatva')
  await standin.control('POST', 'fail', { path: '/hc', status: 503 })
  await page.clock.runFor(5000)
  await expect(state).toHaveText('USB kulcs nem található')
  await expect
    .poll(async () => (await standin.requests()).filter((r) => r.path === '/hc').length)
    .toBe(hcBefore + 4)

  await page.evaluate(() => history.back())
  await stepUntil(page, gone(view))
  await page.clock.runFor(30_000)
  expect((await standin.requests()).filter((r) => r.path === '/hc').length).toBe(hcBefore + 4)
})

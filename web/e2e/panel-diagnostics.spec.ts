// The beacon programmer, replication statistics and request log tabs of the
// environment settings dialog; the back end's and the replication service's
// answers are written by the tests, and what they carry shows as text.
import type { Page, Route } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import {
  MARKUP,
  STARTUP_ANSWERS,
  STUDIO,
  VIEWPORT,
  markupNeverRan,
  openSettings,
  openStation,
  pauseClock,
  showTab,
} from './panel-station'

test.describe.configure({ timeout: 40_000 })
test.use({ viewport: VIEWPORT, timezoneId: 'Europe/Budapest' })

/** A response the test lets go when it chooses. */
function gate() {
  let open!: () => void
  const opened = new Promise<void>((resolve) => (open = resolve))
  return { opened, open }
}

async function desktopStation(
  page: Page,
  standin: Standin,
  useStandin: (page: Page) => Promise<void>,
  desktopBridge: (page: Page, options: { answers: typeof STARTUP_ANSWERS }) => Promise<void>,
) {
  await desktopBridge(page, { answers: STARTUP_ANSWERS })
  await useStandin(page)
  await openStation(page, standin)
  await openSettings(page)
}

const BEACONS = [
  {
    port: '/dev/ttyUSB0',
    status: {
      ble_active: true,
      ap_ssid: MARKUP,
      ip: '192.168.4.1',
      version: '2.3.1',
      wifi_connected: false,
      ap_mode: true,
      ota_status: 'idle',
    },
  },
  {
    port: '/dev/ttyUSB1',
    status: {
      ble_active: false,
      ap_ssid: 'Beacon-B',
      ip: '10.0.0.7',
      version: '2.4.0',
      wifi_connected: true,
      ap_mode: false,
      ota_status: 'done',
    },
  },
]
const UUID = 'e2c56db5-dffb-48d2-b060-d0f5a71096e0'

test('the beacon programmer lists the beacons, programs the chosen one for this studio and shows the back end’s messages as text', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  const firstSearch = gate()
  const searches: Array<(route: Route) => Promise<void>> = [
    async (route) => {
      await firstSearch.opened
      await route.fulfill({ json: BEACONS })
    },
    (route) =>
      route.fulfill({ status: 500, json: { statusCode: 500, message: 'Serial port <b>busy</b>' } }),
    (route) => route.fulfill({ json: { beacons: BEACONS } }),
  ]
  await page.route(`${standin.lds}/beacon-programmer/beacons`, (route) => searches.shift()!(route))
  const programmed: unknown[] = []
  const programs: Array<(route: Route) => Promise<void>> = [
    (route) =>
      route.fulfill({
        status: 400,
        json: {
          statusCode: 400,
          message: ['port must be one of the scanned ports', 'beacon did not answer'],
        },
      }),
    (route) => route.fulfill({ status: 201, json: { uuid: UUID } }),
  ]
  await page.route(`${standin.lds}/beacon-programmer/program`, (route) => {
    programmed.push(route.request().postDataJSON())
    return programs.shift()!(route)
  })
  await desktopStation(page, standin, useStandin, desktopBridge)
  await showTab(page, 'beacon')

  const panel = page.getByTestId('beacon-panel')
  const search = page.getByTestId('beacon-search')
  const program = page.getByTestId('beacon-program')
  await expect(panel).toContainText('A kiválasztott beacon UUID-ja erre a stúdióra lesz állítva:')
  await expect(page.getByTestId('beacon-studio')).toHaveText(STUDIO.id)
  await expect(search).toHaveText('Beaconok keresése...')
  await expect(search).toBeDisabled()
  await expect(panel).toContainText(
    'A soros portok ellenőrzése portonként legfeljebb 5 másodpercig tarthat.',
  )
  firstSearch.open()

  const cards = page.getByTestId('beacon-card')
  await expect(cards).toHaveCount(2)
  await expect(search).toHaveText('Beaconok újrakeresése')
  for (const text of [
    '/dev/ttyUSB0',
    'BLE aktív',
    `SSID: ${MARKUP}`,
    'IP: 192.168.4.1',
    'Verzió: 2.3.1',
    'Wi-Fi: nincs kapcsolat',
    'AP mód: aktív',
    'OTA: idle',
  ])
    await expect(cards.nth(0)).toContainText(text)
  for (const text of ['BLE inaktív', 'Wi-Fi: kapcsolódva', 'AP mód: inaktív', 'OTA: done'])
    await expect(cards.nth(1)).toContainText(text)
  await markupNeverRan(page)

  await expect(program).toHaveText('Kiválasztott beacon programozása')
  await expect(program).toBeDisabled()
  await cards.nth(1).click()
  await expect(cards.nth(1)).toHaveClass(/ring-primary/)
  await program.click()
  // A validation answer lists its messages; the selection stays for another try.
  await expect(page.getByTestId('beacon-error')).toHaveText(
    'port must be one of the scanned ports, beacon did not answer',
  )
  await expect(cards.nth(1)).toHaveClass(/ring-primary/)
  await program.click()
  await expect(page.getByTestId('beacon-success')).toHaveText(
    `A beacon UUID-ja sikeresen frissült és vissza lett ellenőrizve: ${UUID}`,
  )
  await expect(page.getByTestId('beacon-error')).toHaveCount(0)
  expect(programmed).toEqual([{ port: '/dev/ttyUSB1' }, { port: '/dev/ttyUSB1' }])

  // A failed search empties the list and shows the back end's message as it came.
  await search.click()
  await expect(page.getByTestId('beacon-error')).toHaveText('Serial port <b>busy</b>')
  await expect(cards).toHaveCount(0)
  await expect(page.getByTestId('beacon-success')).toHaveCount(0)
  await expect(page.getByTestId('beacon-empty')).toHaveCount(0)
  await expect(program).toBeDisabled()
  // An answer that is not a list counts as no beacons.
  await search.click()
  await expect(page.getByTestId('beacon-empty')).toHaveText(
    'Nem található programozható beacon. Ellenőrizd az USB-kábelt és hogy nincs-e megnyitva másik serial monitor.',
  )
})

const STATS = 'http://127.0.0.1:24016/api/stats'

interface StatsAnswer {
  status?: number
  body?: unknown
  text?: string
  hold?: Promise<void>
}

/** Answers the replication service's statistics; `answer` decides per requested period. */
async function serveStats(page: Page, answer: (hours: string) => StatsAnswer | undefined) {
  const asked: string[] = []
  await page.route(`${STATS}?*`, async (route) => {
    const hours = new URL(route.request().url()).searchParams.get('hours') ?? ''
    asked.push(hours)
    const a = answer(hours)
    if (!a) return // never answered
    if (a.hold) await a.hold
    await route
      .fulfill({
        status: a.status ?? 200,
        headers: { 'Access-Control-Allow-Origin': '*' },
        contentType: 'application/json',
        body: a.text ?? JSON.stringify(a.body),
      })
      .catch(() => {}) // the page gave up on it meanwhile
  })
  return asked
}

const statsBody = (schemas: unknown[]) => ({
  generatedAt: '2026-03-02T09:15:00Z',
  since: '2026-03-01T09:15:00Z',
  schemas,
})

test('replication statistics: every schema with its counters in Hungarian digit grouping, exact beyond 2^53', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  const asked = await serveStats(page, () => ({
    body: statsBody([
      {
        schema: 'public',
        local: {
          cursor: '0/16B3740',
          created: '9007199254740993',
          periodCreated: 12,
          changes: 1234567,
          periodChanges: '31',
          uploaded: 330,
          periodUploaded: 29,
          pending: 10,
          lastChangeAt: '2026-03-02T08:59:30Z',
        },
        cloud: { processed: 50000, periodProcessed: 50, pending: 0 },
      },
      {
        schema: 'sales <b>eu</b>',
        local: { cursor: null, created: 1, changes: 2, uploaded: 2, pending: 0 },
        cloud: null,
      },
      { schema: 'audit', local: null, cloud: { processed: 1, pending: 0 } },
    ]),
  }))
  await desktopStation(page, standin, useStandin, desktopBridge)
  await showTab(page, 'replication')

  const panel = page.getByTestId('replication-panel')
  await expect(panel.getByRole('heading', { name: 'Replikációs statisztikák' })).toBeVisible()
  await expect(page.getByTestId('replication-endpoint')).toHaveText(STATS)
  await expect(page.getByTestId('replication-generated')).toHaveText(
    'Lekérés: 2026. 03. 02. 10:15:00 · Időszak kezdete: 2026. 03. 01. 10:15:00',
  )
  expect(asked).toEqual(['24'])
  await expect(page.getByTestId('replication-period')).toHaveValue('24')
  await expect(panel).toContainText(
    'A számok naplózott változásokat jelentenek, nem az adatbázis jelenlegi rekordszámát.',
  )

  const [pub, sales, audit] = [0, 1, 2].map((i) => page.getByTestId('replication-schema').nth(i))
  await expect(pub!.getByRole('heading')).toHaveText('public')
  await expect(pub!).toContainText('Feldolgozott felhőnapló-pozíció: 0/16B3740')
  await expect(pub!.locator('thead th')).toHaveText([
    'Metrika',
    'Összesen',
    'Időszakban keletkezett',
  ])
  await expect(pub!.locator('tbody tr')).toHaveText([
    /^Helyben létrehozott rekordok9\s007\s199\s254\s740\s99312$/,
    /^Összes helyi változás1\s234\s56731$/,
    /^Felhőbe feltöltött helyi változások33029$/,
    /^Feltöltésre váró helyi változások10$/,
    /^Felhőből feldolgozott események50\s00050$/,
    /^Felhőből feldolgozásra váró események0$/,
  ])
  await expect(pub!).toContainText('Utolsó helyi változás: 2026. 03. 02. 9:59:30')
  await expect(pub!).not.toContainText('A felhő adatai nem érhetők el.')

  await expect(sales!.getByRole('heading')).toHaveText('sales <b>eu</b>')
  await expect(sales!).toContainText('Kezdeti adatletöltés még nem fejeződött be.')
  await expect(sales!.locator('tbody tr').nth(4)).toHaveText(/^Felhőből feldolgozott események——$/)
  await expect(sales!).toContainText('Utolsó helyi változás: —')
  await expect(sales!).toContainText(
    'A felhő adatai nem érhetők el. A helyi számlálók továbbra is láthatók.',
  )
  await expect(audit!).toHaveText(/^audit\s*A helyi replikációs adatok még nem érhetők el\.$/)
  await expect(panel).toContainText(
    'A felhőből feldolgozott események a kezdeti adatletöltés által lefedett naplóbejegyzéseket is tartalmazzák',
  )
  await markupNeverRan(page)
})

test('replication statistics: only the newest period’s answer is shown; a failure or a minute without answer shows the one fixed text', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  const oneHour = gate()
  const answers: Record<string, StatsAnswer[]> = {
    '24': [
      { body: statsBody([{ schema: 'first-day', local: null, cloud: null }]) },
      { status: 500, body: { message: 'boom' } },
      { text: '<html>not json</html>' },
      { body: { schemas: 'public' } },
    ],
    '1': [
      { body: statsBody([{ schema: 'one-hour', local: null, cloud: null }]), hold: oneHour.opened },
    ],
    '168': [{ body: statsBody([{ schema: 'seven-days', local: null, cloud: null }]) }],
  }
  const asked = await serveStats(page, (hours) => answers[hours]?.shift())
  await desktopStation(page, standin, useStandin, desktopBridge)
  await showTab(page, 'replication')

  const schemas = page.getByTestId('replication-schema')
  const error = page.getByTestId('replication-error')
  const refresh = page.getByTestId('replication-refresh')
  await expect(schemas.getByRole('heading')).toHaveText(['first-day'])

  const period = page.getByTestId('replication-period')
  await period.selectOption({ label: 'Utolsó 1 óra' })
  await expect(page.getByTestId('replication-loading')).toHaveText('Statisztikák lekérése…')
  await expect(refresh).toBeDisabled()
  await expect(schemas).toHaveCount(0)
  await period.selectOption({ label: 'Utolsó 7 nap' })
  await expect(schemas.getByRole('heading')).toHaveText(['seven-days'])
  oneHour.open()
  await expect(page.getByTestId('replication-loading')).toHaveCount(0)
  await expect(schemas.getByRole('heading')).toHaveText(['seven-days'])
  expect(asked).toEqual(['24', '1', '168'])

  const FIXED =
    'A replikációs API nem érhető el. Ellenőrizd, hogy a replikációs szolgáltatás fut-e, és a 24016-os port elérhető-e a beállított helyi gépen.'
  await period.selectOption({ label: 'Utolsó 24 óra' })
  for (let i = 0; i < 3; i++) {
    // a 500 status, an answer that is not JSON, one without a schema list
    await expect(error).toHaveText(FIXED)
    await expect(schemas).toHaveCount(0)
    if (i < 2) await refresh.click()
  }

  // An answer that never comes is given up after 60 seconds.
  await pauseClock(page)
  await refresh.click()
  await expect(error).toHaveCount(0)
  await expect(page.getByTestId('replication-loading')).toBeVisible()
  await page.clock.runFor(59_000)
  await expect(page.getByTestId('replication-loading')).toBeVisible()
  await page.clock.runFor(1000)
  await expect(error).toHaveText(FIXED)
  await expect(page.getByTestId('replication-loading')).toHaveCount(0)
})

test('the request log lists the latest requests live, newest first, with secrets masked and bodies as text', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  const programGate = gate()
  const searches: Array<(route: Route) => Promise<void>> = [
    (route) =>
      route.fulfill({
        json: [
          { port: '/dev/ttyUSB0', status: { ble_active: true }, token: 'tok-123', note: MARKUP },
        ],
      }),
    (route) => route.abort('connectionrefused'),
  ]
  await page.route(`${standin.lds}/beacon-programmer/beacons`, (route) => searches.shift()!(route))
  await page.route(`${standin.lds}/beacon-programmer/program`, async (route) => {
    await programGate.opened
    await route.fulfill({ status: 500, json: { statusCode: 500, message: 'write failed' } })
  })
  await desktopStation(page, standin, useStandin, desktopBridge)
  // No timer of the page adds requests of its own from here on.
  await pauseClock(page)
  await showTab(page, 'xhr-log')

  const panel = page.getByTestId('xhr-log-panel')
  await expect(panel.getByRole('heading', { name: 'XHR napló' })).toBeVisible()
  await expect(panel).toContainText(
    'Az utolsó 50 API-kérés request és response adatai. Az érzékeny mezők maszkolva jelennek meg.',
  )
  const clear = page.getByTestId('xhr-clear')
  await expect(page.getByTestId('xhr-entry').first()).toBeVisible()
  await clear.click()
  await expect(page.getByTestId('xhr-empty')).toHaveText('Még nincs naplózott kérés.')
  await expect(clear).toBeDisabled()

  await showTab(page, 'beacon')
  await page.getByTestId('beacon-card').click()
  await page.getByTestId('beacon-program').click()
  await expect(page.getByTestId('beacon-program')).toContainText('Programozás...')
  await showTab(page, 'xhr-log')

  const rows = page.getByTestId('xhr-entry')
  await expect(rows).toHaveCount(2)
  const [post, get] = [rows.nth(0), rows.nth(1)]
  await expect(post.getByTestId('xhr-row')).toContainText('POST')
  await expect(post.getByTestId('xhr-row')).toContainText(
    `${standin.lds}/beacon-programmer/program`,
  )
  await expect(post.getByTestId('xhr-badge')).toHaveText('Folyamatban')
  await expect(post.getByTestId('xhr-badge')).toHaveClass(/bg-amber-500/)
  await expect(post.getByTestId('xhr-duration')).toHaveText('…')
  await post.getByTestId('xhr-row').click()
  const postDetail = post.getByTestId('xhr-detail')
  await expect(postDetail).toContainText('Request')
  await expect(postDetail).toContainText(JSON.stringify({ port: '/dev/ttyUSB0' }, null, 2))
  await expect(postDetail).toContainText('"Authorization": "[REDACTED]"')
  await expect(postDetail.locator('pre').nth(4)).toHaveText('Folyamatban')

  await expect(get.getByTestId('xhr-row')).toContainText('GET')
  await expect(get.getByTestId('xhr-row').locator('[title]')).toHaveAttribute(
    'title',
    `${standin.lds}/beacon-programmer/beacons`,
  )
  await expect(get.getByTestId('xhr-badge')).toHaveText('200')
  await expect(get.getByTestId('xhr-badge')).toHaveClass(/bg-green-700/)
  await expect(get.getByTestId('xhr-duration')).toHaveText(/^\d+ ms$/)
  await get.getByTestId('xhr-row').click()
  const getDetail = get.getByTestId('xhr-detail')
  await expect(getDetail.locator('pre').nth(3)).toHaveText('—')
  await expect(getDetail.locator('pre').nth(4)).toHaveText('200 OK')
  await expect(getDetail).toContainText('"token": "[REDACTED]"')
  await expect(getDetail).toContainText(`"note": ${JSON.stringify(MARKUP)}`)
  await expect(getDetail).not.toContainText('tok-123')
  await markupNeverRan(page)

  // The answer arrives while the log is shown.
  programGate.open()
  await expect(post.getByTestId('xhr-badge')).toHaveText('500')
  await expect(post.getByTestId('xhr-badge')).toHaveClass(/bg-red-600/)
  await expect(postDetail.locator('pre').nth(4)).toHaveText('500 Internal Server Error')
  await expect(postDetail).toContainText('write failed')

  // A request that got no answer at all shows the transport's own word for it.
  await showTab(page, 'beacon')
  await expect(page.getByTestId('beacon-error')).toBeVisible()
  await showTab(page, 'xhr-log')
  await expect(rows).toHaveCount(3)
  await expect(rows.nth(0).getByTestId('xhr-badge')).toHaveText('Hiba')
  await rows.nth(0).getByTestId('xhr-row').click()
  await expect(rows.nth(0).getByTestId('xhr-detail').locator('pre').nth(4)).toHaveText(
    'Failed to fetch',
  )
})

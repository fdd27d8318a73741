import type { Page } from '@playwright/test'
import { expect, test, type RecordedRequest, type Standin } from './support/fixtures'
import { goToRoute, startStation } from './startup-station'

// The device dialogs as a manager reaches them: from the machine list of the
// back-office settings. What they asked for is read from the stand-in's record.

test.beforeEach(async ({ page, useStandin }) => {
  test.setTimeout(60000)
  await useStandin(page)
})

/** The start-up lands on the front desk; the settings page is opened inside the running app. */
async function openList(page: Page, standin: Standin) {
  await startStation(page, standin, 'menedzser')
  await goToRoute(page, '/settings/machines')
  await expect(page.getByTestId('data-table-row').first()).toBeVisible()
  // Only what the dialogs ask for counts from here on.
  await standin.control('DELETE', 'requests')
}

// Dialogs by their role attribute: an open sub-dialog hides the detail behind it from
// the accessibility tree, not from the page.
const dialogs = (page: Page) => page.locator('[role="dialog"]')
const detail = (page: Page) => dialogs(page).filter({ has: page.getByTestId('device-details') })
/** The dialog opened over the detail dialog. */
const sub = (page: Page) => dialogs(page).nth(1)
const subClosed = (page: Page) => expect(dialogs(page)).toHaveCount(1)

/** Opens the detail dialog of a listed device and waits for its record. */
async function openDevice(page: Page, id: string, loaded = true) {
  await page.getByTestId('data-table-row').filter({ hasText: id }).click()
  await expect(page.getByTestId('device-details')).toBeVisible()
  if (loaded) await expect(page.getByTestId('device-rows')).toBeVisible()
}

async function closeDevice(page: Page) {
  await detail(page).getByRole('button', { name: 'Bezárás', exact: true }).last().click()
  await expect(page.getByTestId('device-details')).toHaveCount(0)
}

/** Opens one of the creation dialogs of the "Új eszköz" menu. */
async function create(page: Page, item: string) {
  await page.getByTestId('machines-new').click()
  await page.getByTestId(item).click()
}

/** The action bar's buttons in order, by the action each one opens. */
async function actionBar(page: Page) {
  return detail(page)
    .locator('[data-action]')
    .evaluateAll((icons) =>
      icons.map((icon) => {
        const button = icon.closest('button')!
        return `${icon.getAttribute('data-action')}${button.disabled ? ' (disabled)' : ''}`
      }),
    )
}

/** What the dialogs changed: every request but reads, with its path and body. */
async function changes(standin: Standin): Promise<Array<[string, string, unknown]>> {
  return (await standin.requests())
    .filter((r) => r.method !== 'GET')
    .map((r) => [r.method, r.path, r.body ?? null])
}
const reads = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'GET' && r.path === path)

const row = (page: Page, property: string) =>
  detail(page).locator(`[data-row="${property}"] [data-testid="device-row-value"]`)
const submit = (page: Page) => page.getByTestId('modal-form-submit').click()
// The toasts sit outside the open dialogs, which hide them from the accessibility tree.
const toast = (page: Page, text: string) => page.getByTestId('toast').filter({ hasText: text })

const BED = [
  'configure',
  'edit',
  'pricing',
  'electrical',
  'measure (disabled)',
  'set_running_seconds',
  'maintenance',
  'test_run (disabled)',
  'reset',
  'delete',
]

test('each kind of device shows its own rows and actions', async ({ page, standin }) => {
  await openList(page, standin)
  const cases: Array<[string, string[], string[]]> = [
    ['d-1', ['flash', ...BED], ['Futási idő (óra)', 'Elektromos bekötések', 'Utolsó csőcsere']],
    ['d-2', ['flash', ...BED], ['Futási idő (óra)']],
    ['d-3', BED, ['Futási idő (óra)']],
    [
      'd-cr-1',
      ['toggle_tax_included', 'default_cash_register (disabled)', 'delete'],
      ['Kassza nullázása nyitáskor', 'ÁFA kalkuláció'],
    ],
    ['d-cr-2', ['toggle_tax_included', 'default_cash_register', 'delete'], ['ÁFA kalkuláció']],
    ['d-safe-1', ['delete'], ['Kassza nullázása nyitáskor']],
    ['d-fcr-1', ['pos_edit', 'delete'], ['Dolgozók']],
    [
      'd-pos-1',
      ['pos_terminal_developer_mode', 'payment_test', 'pos_edit', 'delete'],
      ['IP cím', 'Port', 'AP azonosító', 'Cég', 'Dolgozók'],
    ],
    ['d-kiosk-1', ['default_terminal', 'images', 'delete'], []],
    ['d-app-1', ['default_terminal', 'delete'], []],
    ['d-fit-1', ['delete'], []],
    ['d-fire-1', ['set_expiration', 'delete'], ['Lejárati idő']],
  ]
  for (const [id, actions, rows] of cases) {
    await openDevice(page, id)
    await expect(row(page, 'id')).toHaveText(id)
    expect(await actionBar(page), id).toEqual(actions)
    for (const label of rows)
      await expect(
        detail(page).getByTestId('device-rows').getByText(label, { exact: true }),
        id,
      ).toBeVisible()
    if (id === 'd-safe-1')
      await expect(detail(page).getByText('ÁFA kalkuláció', { exact: true })).toHaveCount(0)
    if (id === 'd-cr-1')
      await expect(
        detail(page).getByRole('button', { name: 'ÁFA kalkuláció kikapcsolása' }),
      ).toBeVisible()
    if (id === 'd-fcr-1') {
      await expect(detail(page).getByRole('button', { name: 'Dolgozók' })).toBeVisible()
      await expect(row(page, 'employees')).toHaveText('Réka Balogh')
    }
    if (id === 'd-pos-1') {
      await expect(detail(page).getByRole('button', { name: 'POS beállítások' })).toBeVisible()
      await expect(row(page, 'subcompanyId')).toHaveText('Napfény Belváros Kft.')
    }
    await closeDevice(page)
  }
  expect(await changes(standin)).toEqual([])

  // A device whose record cannot be read offers only delete and close.
  await standin.control('POST', 'fail', { method: 'GET', path: '/devices/d-fit-1', status: 500 })
  await openDevice(page, 'd-fit-1', false)
  await expect.poll(() => reads(standin, '/devices/d-fit-1').then((r) => r.length)).toBe(2)
  await expect(detail(page).getByText('Gép adatlap')).toBeVisible()
  expect(await actionBar(page)).toEqual(['delete'])
  await expect(page.getByTestId('device-rows')).toHaveCount(0)
  await closeDevice(page)
})

test('a bed’s detail opens on its close button; each icon-only action shows its text as a tooltip', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await openDevice(page, 'd-1')
  await expect(detail(page).getByTestId('content-modal-close')).toBeFocused()
  for (const name of ['Konfiguráció', 'Árazás', 'Törlés']) {
    await detail(page).getByRole('button', { name, exact: true }).hover()
    await expect(page.getByRole('tooltip')).toHaveText(name)
    // Away from the bar first, as a hand on the mouse would go, so the tooltip closes.
    await page.mouse.move(1, 1, { steps: 3 })
    await expect(page.getByRole('tooltip')).toHaveCount(0)
  }
  // The always-disabled measurement is reached by the keyboard and names itself the same way.
  await detail(page).getByRole('button', { name: 'Mérés' }).locator('..').focus()
  await expect(page.getByRole('tooltip')).toHaveText('Mérés')
  await page.keyboard.press('Escape')
})

test('a bed is described, configured, priced, corrected and reset through its own requests; a refused save keeps its form', async ({
  page,
  standin,
}) => {
  let alerts = 0
  page.on('dialog', (d) => {
    alerts += 1
    void d.dismiss()
  })
  await openList(page, standin)
  await openDevice(page, 'd-1')
  await expect(row(page, 'runningSeconds')).toHaveText('342 óra 56 perc')

  await detail(page).getByRole('button', { name: 'Alapadatok' }).click()
  const edit = sub(page)
  await expect(edit.getByLabel('Sorozatszám')).toHaveValue('SB-2024-0001')
  await edit.getByLabel('Sorozatszám').fill('SB-2024-0099')
  await submit(page)
  await subClosed(page)

  await detail(page).getByRole('button', { name: 'Konfiguráció' }).click()
  const configure = sub(page)
  await expect(configure.getByLabel('Erősség')).toHaveValue('4')
  await configure.getByLabel('Erősség').fill('6')
  await submit(page)
  await expect(
    configure.getByText('Kevesebbnek kell lennie, mint 5 (vagy egyenlőnek kell lennie)'),
  ).toBeVisible()
  await configure.getByLabel('Erősség').fill('5')
  await submit(page)
  await subClosed(page)

  // A refused save keeps the form open with the answer as a toast.
  await standin.control('POST', 'fail', {
    method: 'POST',
    path: '/devices/d-1/pricing',
    status: 400,
    body: { statusCode: 400, message: ['minutePrice túl nagy', 'próbáld újra'] },
    times: 1,
  })
  await detail(page).getByRole('button', { name: 'Árazás' }).click()
  const pricing = sub(page)
  await pricing.getByLabel('Percdíj').fill('99999')
  await submit(page)
  await expect(toast(page, 'minutePrice túl nagy and próbáld újra')).toBeVisible()
  await expect(pricing.getByLabel('Percdíj')).toHaveValue('99999')
  await pricing.getByLabel('Percdíj').fill('-1')
  await submit(page)
  await expect(pricing.getByText(/Többnek kell lennie, mint 0/)).toBeVisible()
  await pricing.getByLabel('Percdíj').fill('300')
  await submit(page)
  await subClosed(page)

  await detail(page).getByRole('button', { name: 'Futási idő korrekció' }).click()
  const running = sub(page)
  await running.getByLabel('Üzemóra korrekció (órában megadva)').fill('-2')
  await submit(page)
  await subClosed(page)
  await expect(row(page, 'runningSeconds')).toHaveText('340 óra 56 perc')

  await detail(page).getByRole('button', { name: 'Alaphelyzetbe állítás' }).click()
  await page.getByTestId('device-reset-send').click()
  await expect(page.getByTestId('device-reset')).toHaveCount(0)

  expect(await changes(standin)).toEqual([
    [
      'POST',
      '/devices/d-1/info',
      {
        serialNumber: 'SB-2024-0099',
        manufacturer: 'Ergoline',
        model: 'Prestige 1400',
        lampManufacturer: 'Cosmedico',
        lampModel: 'Cosmofit+',
      },
    ],
    [
      'POST',
      '/devices/d-1/configure',
      {
        name: 'Szolárium 1',
        description: '<p>Fekvő gép <strong>arcbarnítóval</strong></p>',
        placeNumber: 1,
        tanningBedType: 'Ergoline Prestige',
        intensity: 5,
        preparationSeconds: 120,
        coolingSeconds: 180,
        cleaningSeconds: 300,
        legacyCommunicationType: 'network',
        legacyIp: '192.168.10.21',
        legacyPort: '8080',
        id: 'd-1',
      },
    ],
    ['POST', '/devices/d-1/pricing', { minutePrice: 99999 }],
    ['POST', '/devices/d-1/pricing', { minutePrice: 300 }],
    ['POST', '/devices/d-1/set-running-seconds', { runningHours: -2, id: 'd-1' }],
    ['POST', '/devices/commands', { deviceId: 'd-1', type: 'reset' }],
  ])
  // Read at opening, by the three dialogs that load it, and after each of the five closed.
  expect((await reads(standin, '/devices/d-1')).length).toBe(1 + 3 + 5)
  const asked = (await standin.requests()).filter((r: RecordedRequest) =>
    r.path.startsWith('/devices'),
  )
  expect(asked.every((r) => r.headers['x-studio-id'] === 's-1')).toBe(true)
  expect(alerts).toBe(0)
})

test('a bed description is written in the rich-text editor and saved as markup; stored script never runs', async ({
  page,
  standin,
}) => {
  // A record whose stored description carries script, as only another writer could leave it.
  const stored =
    '<p>Régi <strong>leírás</strong><img src="x" onerror="window.__hit=1"></p><script>window.__hit=2</script>'
  await page.route(
    (url) => url.pathname === '/devices/d-1',
    async (route) => {
      if (route.request().method() !== 'GET') return route.fallback()
      const response = await route.fetch()
      const record = (await response.json()) as Record<string, unknown>
      await route.fulfill({ response, json: { ...record, description: stored } })
    },
  )
  await openList(page, standin)
  await openDevice(page, 'd-1')
  await detail(page).getByRole('button', { name: 'Konfiguráció' }).click()
  const configure = sub(page)
  const editor = configure.getByRole('textbox', { name: 'Eszköz leírása' })
  await expect(editor.locator('strong')).toHaveText('leírás')
  expect(await editor.innerHTML()).not.toMatch(/script|onerror|<img/)

  await editor.click()
  await page.keyboard.press('ControlOrMeta+a')
  await page.keyboard.type('Új gép erős')
  for (let i = 0; i < 'erős'.length; i++) await page.keyboard.press('Shift+ArrowLeft')
  const bold = configure.getByRole('button', { name: 'Félkövér' })
  await bold.click()
  await expect(bold).toHaveAttribute('aria-pressed', 'true')
  await page.keyboard.press('End')
  await bold.click()
  await page.keyboard.type(' csövekkel')
  await expect(editor.locator('strong')).toHaveText('erős')
  await submit(page)
  await subClosed(page)

  expect(await changes(standin)).toEqual([
    [
      'POST',
      '/devices/d-1/configure',
      {
        name: 'Szolárium 1',
        description: '<p>Új gép <strong>erős</strong> csövekkel</p>',
        placeNumber: 1,
        tanningBedType: 'Ergoline Prestige',
        intensity: 4,
        preparationSeconds: 120,
        coolingSeconds: 180,
        cleaningSeconds: 300,
        legacyCommunicationType: 'network',
        legacyIp: '192.168.10.21',
        legacyPort: '8080',
        id: 'd-1',
      },
    ],
  ])
  expect(await page.evaluate(() => (window as { __hit?: number }).__hit)).toBeUndefined()
  // The detail dialog reloads the record once the form closes; the test may end meanwhile.
  await page.unrouteAll({ behavior: 'ignoreErrors' })
})

test('the cash register confirmations and the delete send their request; labels follow the new record', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await openDevice(page, 'd-cr-2')
  await expect(row(page, 'taxIncluded')).toHaveText('kikapcsolva')
  await detail(page).getByRole('button', { name: 'ÁFA kalkuláció bekapcsolása' }).click()
  await expect(
    page.getByText('Biztosan módosítani szeretnéd a kassza ÁFA kalkulációját?'),
  ).toBeVisible()
  await page.getByRole('button', { name: 'Módosítás' }).click()
  await expect(toast(page, 'Sikeres rögzítés')).toBeVisible()
  await expect(
    detail(page).getByRole('button', { name: 'ÁFA kalkuláció kikapcsolása' }),
  ).toBeVisible()
  await expect(row(page, 'taxIncluded')).toHaveText('bekapcsolva')

  await detail(page).getByRole('button', { name: 'Legyen alapértelmezett' }).click()
  await expect(page.getByText('Biztos ez legyen az alapértelmezett kassza?')).toBeVisible()
  await page.getByTestId('delete-action-confirm').click()
  await expect(detail(page).getByRole('button', { name: 'Legyen alapértelmezett' })).toBeDisabled()

  await closeDevice(page)

  // A deleted device leaves the list, its dialog closes and it is not read again.
  await openDevice(page, 'd-safe-1')
  await detail(page).getByRole('button', { name: 'Törlés' }).click()
  await page.getByRole('button', { name: 'Végleges törlés' }).click()
  await expect(page.getByTestId('device-details')).toHaveCount(0)
  await expect(page.getByTestId('data-table-row').filter({ hasText: 'd-safe-1' })).toHaveCount(0)
  expect((await reads(standin, '/devices/d-safe-1')).length).toBe(1)

  expect(await changes(standin)).toEqual([
    ['POST', '/devices/d-cr-2/tax-included', null],
    ['POST', '/devices/d-cr-2/default', null],
    ['DELETE', '/devices/d-safe-1', null],
  ])
})

test('a kiosk is bound to the terminal chosen from the POS terminals', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await openDevice(page, 'd-kiosk-1')
  await detail(page).getByRole('button', { name: 'Alapértelmezett terminál' }).click()
  const picker = page.getByTestId('lookup-terminalId').getByRole('combobox')
  await expect(picker).toHaveText('POS 2')
  await picker.click()
  await page.getByRole('option', { name: 'POS 1' }).click()
  await submit(page)
  await subClosed(page)
  expect((await reads(standin, '/devices')).map((r) => r.query.limit)).toContain('1000')
  expect(await changes(standin)).toEqual([
    ['POST', '/devices/d-kiosk-1/terminal', { terminalId: 'd-pos-1' }],
  ])
})

test.describe('in winter in Budapest', () => {
  test.use({ timezoneId: 'Europe/Budapest' })

  test('the 90-day pick at 00:30 stores the UTC day; a reopened dialog starts from it', async ({
    page,
    standin,
  }) => {
    // 00:30 on 10 January, local time.
    await page.clock.setFixedTime(new Date('2025-01-09T23:30:00Z'))
    await openList(page, standin)
    await openDevice(page, 'd-fire-1')
    await expect(row(page, 'expiresAt')).toHaveText('2027-03-31')
    const open = () => detail(page).getByRole('button', { name: 'Lejárati idő megadása' }).click()
    await open()
    const quickPicks = page.getByTestId('expiry-quick-picks')
    await quickPicks.getByRole('button', { name: '90 nap' }).click()
    await expect(page.getByTestId('modal-form').getByText('2025. április 9.')).toBeVisible()
    await page.getByTestId('modal-form-close').click()
    await expect(quickPicks).toHaveCount(0)
    await open()
    await expect(page.getByTestId('modal-form').getByText('2025. április 9.')).toBeVisible()
    await submit(page)
    await expect(quickPicks).toHaveCount(0)
    await expect(row(page, 'expiresAt')).toHaveText('2025-04-09')
    expect(await changes(standin)).toEqual([
      ['POST', '/devices/d-fire-1/expiration', { expiresAt: '2025-04-09T00:00:00.000Z' }],
    ])
  })
})

test('a bed name must have 2 to 50 characters before anything is sent', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  await create(page, 'machines-new-tanning-bed')
  const form = page.getByTestId('modal-form')
  await form.getByRole('combobox').click()
  await page.getByRole('option', { name: 'álló szoli (L)' }).click()
  for (const [name, message] of [
    ['a', 'String must contain at least 2 character(s)'],
    ['x'.repeat(51), 'String must contain at most 50 character(s)'],
  ] as const) {
    await form.getByLabel('Eszköz név').fill(name)
    await submit(page)
    await expect(form.getByText(message)).toBeVisible()
  }
  expect(await changes(standin)).toEqual([])
  await form.getByLabel('Eszköz név').fill('x'.repeat(50))
  await submit(page)
  await expect(form).toHaveCount(0)

  await create(page, 'machines-new-tanning-bed')
  await form.getByRole('combobox').click()
  await page.getByRole('option', { name: 'fekvő szolárium' }).click()
  await form.getByLabel('Eszköz név').fill('Q7')
  await submit(page)
  await expect(form).toHaveCount(0)
  await expect(page.getByTestId('data-table-row').filter({ hasText: 'Q7' })).toHaveCount(1)
  expect(await changes(standin)).toEqual([
    ['POST', '/devices', { name: 'x'.repeat(50), type: 'legacy_stand_up_tanning_bed' }],
    ['POST', '/devices', { name: 'Q7', type: 'lay_down_tanning_bed' }],
  ])
})

test('a cash register, a safe and a fire extinguisher are created through their own requests', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  const form = page.getByTestId('modal-form')
  await create(page, 'machines-new-cash-register')
  await expect(page.getByText('Kassza adatlap')).toBeVisible()
  await expect(form.getByRole('combobox')).toHaveText('kassza')
  await form.getByLabel('Eszköz név').fill('Kassza 3')
  await submit(page)
  await expect(form).toHaveCount(0)

  await create(page, 'machines-new-cash-register')
  await form.getByRole('combobox').click()
  await page.getByRole('option', { name: 'széf' }).click()
  await form.getByLabel('Eszköz név').fill('Széf 2')
  await form.getByLabel('Kassza nullázása nyitáskor').check()
  await submit(page)
  await expect(form).toHaveCount(0)

  await create(page, 'machines-new-fire-extinguisher')
  await expect(page.getByText('Poroltó adatlap')).toBeVisible()
  await submit(page)
  await expect(form.getByText('Kötelező')).toBeVisible()
  await form.getByLabel('Eszköz név').fill('Poroltó az udvaron')
  await submit(page)
  await expect(form).toHaveCount(0)

  expect(await changes(standin)).toEqual([
    [
      'POST',
      '/devices/cash-register',
      { name: 'Kassza 3', type: 'cash_register', resetCashBalanceEachMorning: false },
    ],
    [
      'POST',
      '/devices/cash-register',
      { name: 'Széf 2', type: 'safe', resetCashBalanceEachMorning: true },
    ],
    ['POST', '/devices', { name: 'Poroltó az udvaron', type: 'fire_extinguisher' }],
  ])
})

test('the firmware, electrical, image, maintenance and POS dialogs open over the detail and reload it when closed', async ({
  page,
  standin,
}) => {
  await openList(page, standin)
  const opens: Array<[string, string, string]> = [
    ['d-1', 'Firmware írása', 'ESP programozása'],
    ['d-1', 'Elektromos beállítás', 'Elektromos beállítás'],
    ['d-1', 'Karbantartás', 'Karbantartás'],
    ['d-kiosk-1', 'Képek', 'Kiosk képek'],
    ['d-pos-1', 'POS beállítások', 'POS beállítások'],
    ['d-pos-1', 'Developer mode', 'POS Developer mode kézikönyv'],
    ['d-pos-1', 'Teszt fizetés indítása', 'Teszt fizetés'],
    ['d-fcr-1', 'Dolgozók', 'Dolgozó hozzárendelés'],
  ]
  for (const [id, action, title] of opens) {
    await openDevice(page, id)
    await detail(page).getByRole('button', { name: action, exact: true }).click()
    await expect(sub(page), `${id} ${action}`).toContainText(title)
    // The dialogs that read the device too have done so before the count is taken.
    await expect(page.getByTestId('device-electrical-loading')).toHaveCount(0)
    await expect(page.getByTestId('pos-edit-loading')).toHaveCount(0)
    const opened = (await reads(standin, `/devices/${id}`)).length
    await page.keyboard.press('Escape')
    await subClosed(page)
    await expect(page.getByTestId('device-details')).toBeVisible()
    await expect
      .poll(async () => (await reads(standin, `/devices/${id}`)).length, { message: action })
      .toBe(opened + 1)
    await closeDevice(page)
  }
})

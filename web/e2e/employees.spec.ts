import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation } from './startup-station'
import { STARTUP_ANSWERS, fakeCalls } from './panel-station'

const MENU = '/root/employees'
const LIST = '/root/employees/list'
const CONTRACT = 'munkaszerzodes_balogh_reka.pdf'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })
// Expiry days are Budapest days, as the station shows them.
test.use({ timezoneId: 'Europe/Budapest' })

const rows = (page: Page) => page.getByTestId('data-table-row')
const details = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('employee-details') })
const documents = (page: Page) => page.getByTestId('document-modal')

async function openScreen(page: Page, standin: Standin, path: string) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, path)
}

async function openEmployee(page: Page, standin: Standin, name: string) {
  await openScreen(page, standin, LIST)
  await rows(page).filter({ hasText: name }).click()
  await expect(details(page).getByTestId('content-manager')).toBeVisible()
}

test.beforeEach(async ({ page, useStandinHosts }) => {
  await useStandinHosts(page)
})

for (const [name, answer, badge] of [
  ['three expiring documents give the badge 3', { items: [{}, {}, {}] }, '3'],
  ['no expiring document gives no badge', { items: [] }, null],
  ['a failed count still shows the ten tiles, without badge', null, null],
] as const) {
  test(`employee menu: ${name}`, async ({ page, standin }) => {
    if (answer === null)
      await standin.control('POST', 'fail', { path: '/documents/expiring', status: 500 })
    else await standin.control('POST', 'answer', { path: '/documents/expiring', body: answer })
    await openScreen(page, standin, MENU)
    const tiles = page.getByTestId('sub-menu-tile')
    await expect(tiles).toHaveCount(10)
    await expect(tiles.nth(4)).toContainText('Lejáró dokumentumok')
    await expect(tiles.nth(5)).toContainText('Hírek és információk a munkavállalók számára')
    await expect(tiles.nth(9)).toContainText(
      'Határozz meg teljesítmény célokat és jutalmazd érte a munkavállalókat.',
    )
    const badges = page.getByTestId('sub-menu-badge')
    if (badge === null) await expect(badges).toHaveCount(0)
    else {
      await expect(badges).toHaveCount(1)
      await expect(tiles.nth(4).getByTestId('sub-menu-badge')).toHaveText(badge)
    }
    const [count] = (await standin.requests()).filter((r) => r.path === '/documents/expiring')
    expect(count!.query).toEqual({ limit: '1000' })
  })
}

test('the list joins studios, names internal stores, and writes the hours with their unit', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'records', {
    collection: 'employees',
    records: [
      {
        id: 'e-int',
        user: { firstName: 'Kovács', lastName: 'Béla', email: 'bela@pelda.example' },
        studio: { id: 's-2', name: 'Napfény Buda' },
        studios: [
          { id: 's-main', name: 'INTERNAL_MAIN_STORE' },
          { id: 's-buda', name: 'Buda' },
        ],
        weeklyWorkingHours: 40,
        type: 'studio_manager',
      },
      {
        id: 'e-zero',
        user: { firstName: 'Nagy', lastName: 'Ilona', email: 'ilona@pelda.example' },
        studio: { id: 's-main', name: 'INTERNAL_MAIN_STORE' },
        studios: [],
        weeklyWorkingHours: 0,
        type: 'sales',
      },
    ],
  })
  await openScreen(page, standin, LIST)
  const cells = (name: string) => rows(page).filter({ hasText: name }).getByRole('cell')
  await expect(cells('bela@pelda.example')).toHaveText([
    '',
    'Kovács',
    'Béla',
    'bela@pelda.example',
    '-',
    '40óra',
    'Központi raktár, Buda',
    '',
    'üzletvezető',
    // the row buttons' cell
    '',
  ])
  await expect(cells('ilona@pelda.example').nth(5)).toHaveText('-')
  await expect(cells('ilona@pelda.example').nth(6)).toHaveText('Központi raktár')
  await expect(cells('ilona@pelda.example').nth(8)).toHaveText('értékesítő')
  const [first] = (await standin.requests()).filter((r) => r.path === '/employees')
  expect(first!.query).toMatchObject({ page: '1', limit: '20' })
})

test('choosing "menedzser" sends the role alone, and the list reloads', async ({
  page,
  standin,
}) => {
  await openEmployee(page, standin, 'recepcio@orvanta.example')
  const reads = async () =>
    (await standin.requests()).filter((r) => r.method === 'GET' && r.path === '/employees').length
  const before = await reads()
  await details(page).getByRole('button', { name: 'Jogosultságok' }).click()
  const form = page.getByRole('dialog').filter({ hasText: 'Munkavállalói jogosultságok' })
  await form.getByRole('combobox').click()
  await page.getByRole('option', { name: 'menedzser' }).click()
  await form.getByTestId('modal-form-submit').click()
  await expect(form).toHaveCount(0)
  const [sent] = (await standin.requests()).filter(
    (r) => r.path === '/employees/e-1/set-employee-type',
  )
  expect(sent!.body).toEqual({ type: 'manager' })
  await expect.poll(reads).toBeGreaterThan(before)
  await expect(rows(page).filter({ hasText: 'recepcio@orvanta.example' })).toContainText(
    'menedzser',
  )
})

test('a document uploaded for 15 March stores the file, then the document, and its card reads the day', async ({
  page,
  standin,
}) => {
  await openEmployee(page, standin, 'recepcio@orvanta.example')
  await details(page).getByRole('button', { name: 'Dokumentumok' }).click()
  const dialog = documents(page)
  await expect(dialog.getByTestId('document-card-name')).toHaveText(CONTRACT)
  await dialog.getByTestId('documents-upload-open').click()
  await dialog.getByTestId('document-upload-file').setInputFiles({
    name: 'szerzodes_2.pdf',
    mimeType: 'application/pdf',
    buffer: Buffer.from('%PDF-1.4\n%%EOF\n'),
  })
  // 15 March of the coming year, so the new document is a current one.
  const now = new Date()
  const year = now.getFullYear() + 1
  const calendar = dialog.getByTestId('document-upload-calendar')
  for (let i = 0; i < 12 - now.getMonth() + 2; i++)
    await calendar.getByRole('button', { name: /next/i }).click()
  await calendar.locator(`[data-value="${year}-03-15"]:not([data-outside-view])`).click()
  await dialog.getByTestId('document-upload-send').click()
  await expect(dialog.getByTestId('document-upload')).toHaveCount(0)

  const writes = (await standin.requests())
    .filter((r) => r.method !== 'GET')
    .map((r) => `${r.method} ${r.path}`)
  expect(writes).toEqual(['PUT /media', 'POST /documents'])
  const [created] = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/documents',
  )
  // Budapest's midnight of that day.
  expect(created!.body).toMatchObject({
    target: 'employee',
    entityId: 'e-1',
    typeId: 'dt-1',
    expiresAt: `${year}-03-14T23:00:00.000Z`,
  })
  const card = dialog.getByTestId('document-card').filter({ hasText: 'szerzodes_2.pdf' })
  await expect(card.getByTestId('document-card-expiry')).toHaveText(`Lejárati idő: ${year}-03-15`)

  // In a plain browser the card's file comes as a download under its stored name.
  const download = page.waitForEvent('download')
  await dialog
    .getByTestId('document-card')
    .filter({ hasText: CONTRACT })
    .getByTestId('document-card-download')
    .click()
  expect((await download).suggestedFilename()).toBe(CONTRACT)
})

test('inside the desktop program a download goes through the save dialog and the file write', async ({
  page,
  standin,
  desktopBridge,
}) => {
  const chosen = '/home/recepcio/Documents/szerzodes'
  await desktopBridge(page, {
    answers: {
      ...STARTUP_ANSWERS,
      'plugin:dialog|save': { result: chosen },
      'plugin:fs|write_file': { result: null },
    },
  })
  await openEmployee(page, standin, 'recepcio@orvanta.example')
  await details(page).getByRole('button', { name: 'Dokumentumok' }).click()
  await documents(page).getByTestId('document-card-download').click()
  await expect.poll(async () => (await fakeCalls(page, 'plugin:fs|write_file')).length).toBe(1)
  const [save] = await fakeCalls(page, 'plugin:dialog|save')
  expect(save!.args).toMatchObject({ defaultPath: CONTRACT })
  const [write] = await fakeCalls(page, 'plugin:fs|write_file')
  expect(write!.args.path).toBe(`${chosen}.pdf`)
  expect(Buffer.from(String(write!.args.data), 'base64').toString('latin1')).toMatch(/^%PDF-1\.4/)
})

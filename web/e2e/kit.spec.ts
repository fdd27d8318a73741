import { createServer, type ViteDevServer } from 'vite'
import { fileURLToPath } from 'node:url'
import { expect, test } from './support/fixtures'

// The kit page is a development entry, so these tests serve it from Vite's own server.
const WEB = fileURLToPath(new URL('..', import.meta.url))
let vite: ViteDevServer
let kitUrl = ''

// Served by Vite's development server, each page load takes seconds; the run is opt-in.
test.skip(process.env.ORV_E2E_KIT !== '1', 'set ORV_E2E_KIT=1 to run the kit page tests')

test.beforeAll(async () => {
  vite = await createServer({
    root: WEB,
    configFile: `${WEB}vite.config.ts`,
    logLevel: 'silent',
    server: { port: 0, strictPort: false, host: '127.0.0.1', hmr: false },
  })
  await vite.listen()
  const address = vite.httpServer?.address()
  if (!address || typeof address === 'string') throw new Error('no address')
  kitUrl = `http://127.0.0.1:${address.port}/kit.html`
})

test.afterAll(async () => {
  await vite?.close()
})

test.beforeEach(async ({ page, standin, useStandin }) => {
  test.setTimeout(60000)
  await standin.control('POST', 'auth', { required: false })
  await useStandin(page)
  await page.goto(kitUrl)
  await expect(page.getByTestId('kit-page')).toBeVisible({ timeout: 30000 })
})

test('a select opened inside a dialog lies above it, and Escape closes the dialog', async ({
  page,
}) => {
  await page.getByTestId('kit-dialog-open').click()
  const dialog = page.getByTestId('kit-dialog')
  await expect(dialog).toBeVisible()
  await page.getByTestId('kit-select').click()
  const options = page.getByRole('listbox')
  await expect(options).toBeVisible()
  const z = await options.evaluate((el) => {
    let node: Element | null = el
    while (node && getComputedStyle(node).zIndex === 'auto') node = node.parentElement
    return node ? Number(getComputedStyle(node).zIndex) : 0
  })
  expect(z).toBe(600)
  expect(await dialog.evaluate((el) => Number(getComputedStyle(el).zIndex))).toBe(500)
  await page.getByRole('option', { name: 'Two' }).click()
  await expect(page.getByTestId('kit-picked')).toHaveText('two')
  await page.keyboard.press('Escape')
  await expect(dialog).toBeHidden()
  await expect(page.getByTestId('kit-dialog-open')).toBeFocused()
})

test('the table pages and searches through the service', async ({ page, standin }) => {
  const rows = page.getByTestId('data-table-row')
  await expect(rows.first()).toBeVisible()
  await expect(page.getByTestId('data-table-page')).toContainText('oldal: 1')
  await page.getByTestId('data-table-search').fill('Belváros')
  await expect(rows).toHaveCount(1)
  await expect(rows.first()).toContainText('Napfény Belváros')
  const asked = (await standin.requests()).filter((r) => r.path === '/studios')
  const last = asked.at(-1)
  expect(last?.query).toMatchObject({ page: '1', limit: '20', query: 'Belváros' })
  // One burst of typing sends one search, not one per key.
  expect(asked.filter((r) => r.query.query === 'Belváros').length).toBe(1)
})

test('a failed list load says so instead of showing rows', async ({ page, standin }) => {
  await standin.control('POST', 'fail', { path: '/studios', method: 'GET', status: 500 })
  await page.reload()
  await expect(page.getByTestId('data-table-failed')).toContainText('A lista betöltése sikertelen.')
  await expect(page.getByTestId('data-table-row')).toHaveCount(0)
})

test('the save button is locked while its request runs, so a double click saves once', async ({
  page,
  standin,
}) => {
  await standin.control('POST', 'delay', { path: '/studios', method: 'POST', ms: 800 })
  await page.getByTestId('kit-form-open').click()
  const form = page.getByTestId('modal-form')
  await expect(form).toBeVisible()
  const submit = page.getByTestId('modal-form-submit')
  await submit.click()
  await expect(form).toContainText('Kötelező')
  await form.locator('input').first().fill('Kit Studio')
  await submit.dblclick()
  await expect(submit).toBeDisabled()
  await expect(page.getByTestId('toast')).toContainText('Sikeres rögzítés')
  await expect(form).toBeHidden()
  const posts = (await standin.requests()).filter(
    (r) => r.method === 'POST' && r.path === '/studios',
  )
  expect(posts).toHaveLength(1)
  expect(posts[0]?.body).toMatchObject({ name: 'Kit Studio' })
})

test('the delete confirmation is locked while its request runs', async ({ page, standin }) => {
  await standin.control('POST', 'delay', { path: '/studios/1', method: 'DELETE', ms: 800 })
  await page.getByTestId('kit-delete-open').click()
  const confirm = page.getByTestId('delete-action-confirm')
  await confirm.dblclick()
  await expect(confirm).toBeDisabled()
  await expect(page.getByTestId('delete-action-modal')).toBeHidden()
  const deletes = (await standin.requests()).filter((r) => r.method === 'DELETE')
  expect(deletes).toHaveLength(1)
})

import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { goToRoute, startRootStation, startStation } from './startup-station'

// Each test runs the station's whole start-up before it reaches the page.
test.describe.configure({ timeout: 60000 })
test.use({ timezoneId: 'Europe/Budapest' })

const MARKUP = '<img src=x onerror=alert(1)>'

const posts = async (standin: Standin, path: string) =>
  (await standin.requests()).filter((r) => r.method === 'POST' && r.path === path)

async function openIncidents(page: Page, standin: Standin) {
  await startRootStation(page, standin, 'admin')
  await goToRoute(page, '/root/incidents')
  await page.getByTestId('incident-tab-incidents').click()
  await expect(page.getByTestId('data-table-row')).toHaveCount(4)
}

const details = (page: Page) =>
  page.getByRole('dialog').filter({ has: page.getByTestId('incident-details') })

async function openIncident(page: Page, text: string) {
  await page.getByTestId('data-table-row').filter({ hasText: text }).click()
  await expect(details(page).getByTestId('content-manager')).toBeVisible()
}

test.describe('incidents', () => {
  // The company-wide back office runs against the cloud API.
  test.beforeEach(async ({ page, useStandinHosts }) => {
    await useStandinHosts(page)
  })

  test('a resolved incident is read only and shows its photo; an open one can be edited and resolved', async ({
    page,
    standin,
  }) => {
    await openIncidents(page, standin)
    await openIncident(page, 'A kassza nem nyílt meg')
    const dialog = details(page)
    await expect(dialog.getByRole('button', { name: 'Szerkesztés' })).toHaveCount(0)
    await expect(dialog.getByRole('button', { name: 'Megoldva' })).toHaveCount(0)
    await expect(dialog.locator('[data-property="resolvedBy"]')).toContainText('Zsófia Papp')
    await dialog.getByRole('button', { name: 'Kép' }).click()
    const photo = page.getByTestId('incident-photo')
    await expect(photo).toHaveAttribute('src', /\/media\/m-incident-1\/download\?X-Company-Id=/)
    await expect(page.getByRole('dialog', { name: 'Incidens fénykép előnézet' })).toBeVisible()
    await page.getByTestId('modal-close').click()
    await dialog.getByTestId('content-modal-close').click()

    await openIncident(page, 'Nem indul a 2-es gép')
    await expect(dialog.getByRole('button', { name: 'Kép' })).toHaveCount(0)
    await expect(dialog.locator('[data-property="resolvedAt"]')).toContainText('–')
    await dialog.getByRole('button', { name: 'Megoldva' }).click()
    const form = page.getByRole('dialog', { name: 'Incidens megoldása' })
    await form.getByRole('textbox').fill('Ventilátor cserélve')
    await form.getByRole('button', { name: 'Rögzítés' }).click()
    await expect(form).toHaveCount(0)
    // The details read the incident again: it is resolved now.
    await expect(dialog.locator('[data-property="status"]')).toContainText('resolved')
    await expect(dialog.getByRole('button', { name: 'Megoldva' })).toHaveCount(0)
    await expect(dialog.getByRole('button', { name: 'Szerkesztés' })).toHaveCount(0)
    const [resolve] = await posts(standin, '/incidents/inc-1/resolve')
    expect(resolve!.body).toEqual({ resolveMessage: 'Ventilátor cserélve' })
    await dialog.getByTestId('content-modal-close').click()
    await expect(
      page.getByTestId('data-table-row').filter({ hasText: 'Nem indul' }).getByRole('cell').nth(1),
    ).toHaveText('megoldott')
  })

  test('a kiosk message with markup is shown as its text and runs nothing', async ({
    page,
    standin,
  }) => {
    const dialogs: string[] = []
    page.on('dialog', (d) => {
      dialogs.push(d.message())
      void d.dismiss()
    })
    await openIncidents(page, standin)
    const row = page.getByTestId('data-table-row').filter({ hasText: MARKUP })
    await expect(row.getByRole('cell').nth(4)).toHaveText(MARKUP)
    await expect(page.locator('img[src="x"]')).toHaveCount(0)
    await openIncident(page, MARKUP)
    await expect(details(page).locator('[data-property="message"]')).toContainText(MARKUP)
    await expect(details(page).locator('[data-property="createdBy"]')).toContainText('Vendég')
    await expect(page.locator('img[src="x"]')).toHaveCount(0)
    await expect(page.locator('b', { hasText: 'Nem' })).toHaveCount(0)
    expect(dialogs).toEqual([])
  })
})

test.describe('the header at a studio', () => {
  // A studio's station talks to its local data service.
  test.beforeEach(async ({ page, useStandin }) => {
    await useStandin(page)
  })

  test('"Hibajelentés" opens the incident form, medium unless changed', async ({
    page,
    standin,
  }) => {
    await startStation(page, standin, 'recepcio')
    await page.getByTestId('incident-button').click()
    const form = page.getByRole('dialog', { name: 'Incidens kezelése' })
    await expect(form.getByRole('combobox')).toHaveText('fontos')
    await form.getByRole('textbox').fill('Beázik a mennyezet')
    await form.getByRole('button', { name: 'Rögzítés' }).click()
    await expect(form).toHaveCount(0)
    const [created] = await posts(standin, '/incidents')
    expect(created!.body).toEqual({ severity: 'medium', message: 'Beázik a mennyezet' })
  })

  test('the help widget starts and continues a request with trimmed texts of at least 2 characters', async ({
    page,
    standin,
  }) => {
    await startStation(page, standin, 'recepcio')
    await page.getByTestId('support-widget').click()
    const panel = page.getByTestId('support-panel')
    await expect(panel.getByTestId('support-thread')).toHaveCount(3)
    await panel.getByTestId('support-new').click()
    const submit = panel.getByTestId('support-create-submit')
    await panel.getByTestId('support-create-text').fill(' a ')
    await expect(submit).toBeDisabled()
    await panel.getByTestId('support-create-text').fill('  ok  ')
    await submit.click()
    await expect(panel.getByTestId('support-message')).toHaveCount(1)
    const [created] = await posts(standin, '/my/support/threads')
    expect(created!.body).toEqual({ type: 'cashier_problem', text: 'ok' })
    await expect(panel.getByTestId('support-thread')).toHaveCount(4)

    const send = panel.getByTestId('support-send')
    await panel.getByTestId('support-reply').fill('a')
    await expect(send).toBeDisabled()
    await panel.getByTestId('support-reply').fill('   ')
    await expect(send).toBeDisabled()
    await panel.getByTestId('support-reply').fill('  még valami  ')
    await send.click()
    await expect(panel.getByTestId('support-message')).toHaveCount(2)
    await expect(panel.getByTestId('support-message').nth(1)).toContainText('még valami')
    const replies = (await standin.requests()).filter(
      (r) => r.method === 'POST' && /^\/my\/support\/threads\/[^/]+\/messages$/.test(r.path),
    )
    expect(replies.map((r) => r.body)).toEqual([{ text: 'még valami' }])
  })
})

test.describe('help requests in the back office', () => {
  // The company-wide back office runs against the cloud API.
  test.beforeEach(async ({ page, useStandinHosts }) => {
    await useStandinHosts(page)
  })

  async function openSupport(page: Page, standin: Standin) {
    await startRootStation(page, standin, 'admin')
    await goToRoute(page, '/root/incidents')
    return page.getByTestId('support-panel')
  }

  test('answers and closes threads, never offering or sending a new request', async ({
    page,
    standin,
  }) => {
    const panel = await openSupport(page, standin)
    const threads = panel.getByTestId('support-thread')
    await expect(threads).toHaveCount(3)
    await expect(panel.getByText('Threadek')).toBeVisible()
    await expect(panel.getByTestId('support-new')).toHaveCount(0)
    await expect(panel.getByTestId('support-assignment')).toHaveText([
      'Szabad feladat',
      'Felvéve',
      'Felvett thread',
    ])
    await expect(threads.nth(0)).toContainText('Dolgozó: Balogh Réka (recepcio@orvanta.example)')
    // A thread without a studio shows no studio line.
    await expect(threads.nth(2)).not.toContainText('Napfény')

    await threads.nth(0).click()
    const detail = panel.getByTestId('support-detail')
    await expect(panel.getByTestId('support-message')).toHaveCount(1)
    await expect(panel.getByTestId('support-message').first()).toContainText('hibakód: E12')
    await panel.getByTestId('support-reply').fill('Máris nézem')
    await panel.getByTestId('support-send').click()
    await expect(panel.getByTestId('support-message')).toHaveCount(2)
    await expect(panel.getByTestId('support-detail-assignment')).toHaveText('Felvéve')
    await detail.getByTestId('support-resolve').click()
    await expect(panel.getByTestId('support-detail-status')).toHaveText('Megoldott')
    await expect(detail.getByTestId('support-resolve')).toHaveCount(0)
    // A closed thread still takes replies.
    await panel.getByTestId('support-reply').fill('Lezártam')
    await panel.getByTestId('support-send').click()
    await expect(panel.getByTestId('support-message')).toHaveCount(3)
    expect(await posts(standin, '/support/threads')).toEqual([])
    expect((await posts(standin, '/support/threads/st-1/messages')).map((r) => r.body)).toEqual([
      { text: 'Máris nézem' },
      { text: 'Lezártam' },
    ])
  })

  test('a thread that fails to load returns to the list', async ({ page, standin }) => {
    await standin.control('POST', 'fail', {
      path: '/support/threads/st-2',
      method: 'GET',
      times: 1,
    })
    const panel = await openSupport(page, standin)
    await panel.getByTestId('support-thread').nth(1).click()
    await expect(
      page.getByTestId('toast').getByText('Nem sikerült betölteni a threadet'),
    ).toBeVisible()
    await expect(
      panel.getByText('Válassz ki egy threadet a részletekhez és válaszadáshoz.'),
    ).toBeVisible()
    await expect(panel.getByTestId('support-detail')).toHaveCount(0)
  })

  for (const [total, pager] of [
    [11, true],
    [10, false],
  ] as const) {
    test(`${total} threads ${pager ? 'show' : 'hide'} the pager`, async ({ page, standin }) => {
      await standin.control('POST', 'records', {
        collection: 'support-threads',
        records: Array.from({ length: total - 3 }, (_, i) => ({
          id: `st-x${i}`,
          type: 'other_problem',
          status: 'open',
          lastMessageAt: `2026-10-0${1 + (i % 9)}T10:00:00.000Z`,
          user: { id: 'a-1', fullName: 'Balogh Réka', email: 'recepcio@orvanta.example' },
          admin: null,
          messages: [],
        })),
      })
      const panel = await openSupport(page, standin)
      await expect(panel.getByTestId('support-thread')).toHaveCount(10)
      if (!pager) {
        await expect(panel.getByTestId('support-pager')).toHaveCount(0)
        return
      }
      const bar = panel.getByTestId('support-pager')
      await expect(bar).toContainText('1 / 2')
      await expect(bar.getByRole('button', { name: 'Előző' })).toBeDisabled()
      await bar.getByRole('button', { name: 'Következő' }).click()
      await expect(bar).toContainText('2 / 2')
      await expect(panel.getByTestId('support-thread')).toHaveCount(1)
      const pages = (await standin.requests())
        .filter((r) => r.method === 'GET' && r.path === '/support/threads')
        .map((r) => r.query)
      expect(pages).toEqual([
        { page: '1', limit: '10' },
        { page: '2', limit: '10' },
      ])
    })
  }
})

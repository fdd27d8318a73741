import type { Page } from '@playwright/test'
import { expect, test, type Standin } from './support/fixtures'
import { startStation } from './startup-station'

/** Starts a cashier's station and opens the release notes from the profile menu. */
async function openReleases(page: Page, standin: Standin) {
  await startStation(page, standin, 'recepcio')
  await showReleases(page)
}

async function showReleases(page: Page) {
  await page.getByTestId('profile-avatar').click()
  await page.getByTestId('menu-releases').click()
  await expect(page).toHaveURL(/\/releases$/)
  await expect(page.getByTestId('release-card')).toHaveCount(10)
}

const card = (page: Page, version: string) =>
  page.locator(`[data-testid="release-card"][data-version="${version}"]`)

const toast = (page: Page, text: string) =>
  page.getByRole('region', { name: /Notifications/ }).getByText(text)

async function expectCurrent(page: Page, versions: string[]) {
  const marked = page.locator('[data-testid="release-card"][data-current="true"]')
  await expect(marked).toHaveCount(versions.length)
  for (const version of versions) {
    await expect(card(page, version)).toHaveAttribute('data-open', 'true')
    await expect(card(page, version).getByTestId('release-current')).toHaveText('jelenlegi')
  }
  await expect(page.locator('[data-testid="release-card"][data-open="true"]')).toHaveCount(
    versions.length,
  )
}

test('in a browser the newest release is latest, current and open; its summary is copied', async ({
  page,
  context,
  standin,
  useStandin,
}) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write'])
  await useStandin(page)
  await openReleases(page, standin)
  await expect(page.getByTestId('page-header')).toContainText('Verziók')
  await expectCurrent(page, ['26.9.1'])
  await expect(card(page, '26.9.1').getByTestId('release-latest')).toHaveText('latest')
  await expect(card(page, '26.9.1').getByTestId('release-change')).toHaveCount(18)
  await expect(page.getByTestId('release-latest')).toHaveCount(1)
  await expect(page.getByTestId('releases-missing-note')).toHaveCount(0)

  const copy = card(page, '26.6.6').getByTestId('release-copy')
  await copy.click()
  await expect(copy).toHaveText('Kimásolva')
  await expect(toast(page, 'Release note kimásolva')).toBeVisible()
  await expect(toast(page, 'A v26.6.6 összefoglalója a vágólapra került.')).toBeVisible()
  await expect(card(page, '26.6.6')).toHaveAttribute('data-open', 'false')
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(
    [
      'Orvanta v26.6.6 – frissítési összefoglaló',
      '',
      'Az új verzió az alábbi változásokat tartalmazza:',
      '',
      'Kestrow',
      '• A fejléc kapcsolatjelzője mutatja a helyi adatszolgáltatás állapotát.',
      '• Offline módban rögzített vendégadatok nem vesznek el a kapcsolat visszatéréséig.',
      '• Az USB kulcs állapota külön nézetben ellenőrizhető.',
      '• A helyi szerver újraindítása után a program automatikusan újracsatlakozik.',
      '• Offline mód nézet a helyi Docker-konténerek állapotával.',
      '',
      'Kiosk',
      '• A kioszk offline módban is elindítja a kezelést érvényes bérlettel.',
      '• A kioszk jelzi, ha a stúdió offline módban működik.',
    ].join('\n'),
  )
})

test('a refused clipboard shows the failure toast', async ({ page, standin, useStandin }) => {
  await page.addInitScript(() => {
    Object.defineProperty(navigator.clipboard, 'writeText', {
      value: () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError')),
    })
  })
  await useStandin(page)
  await openReleases(page, standin)
  const copy = card(page, '26.9.1').getByTestId('release-copy')
  await copy.click()
  await expect(toast(page, 'Nem sikerült a másolás')).toBeVisible()
  await expect(toast(page, 'A böngésző nem engedélyezte a vágólap használatát.')).toBeVisible()
  await expect(copy).toHaveText('Másolás')
  await expect(card(page, '26.9.1')).toHaveAttribute('data-open', 'true')
})

test('inside the desktop program the installed version decides which release is current', async ({
  page,
  standin,
  useStandin,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    label: 'main',
    answers: {
      'plugin:updater|check': { result: null },
      'plugin:app|version': { result: '26.9.9' },
    },
  })
  await useStandin(page)
  await openReleases(page, standin)
  await expect(page.getByTestId('releases-missing-note')).toHaveText(
    'A telepített verzióhoz még nincs release note rögzítve: 26.9.9.',
  )
  await expect(page.getByTestId('releases-missing-note').locator('strong')).toHaveText('26.9.9')
  await expectCurrent(page, [])
  await expect(card(page, '26.9.1').getByTestId('release-latest')).toHaveText('latest')

  await page.goBack()
  await expect(page).toHaveURL(/\/machines$/)
  await page.evaluate(() =>
    (
      window as unknown as {
        __ORVANTA_BRIDGE_FAKE__: { setAnswer(cmd: string, answer: unknown): void }
      }
    ).__ORVANTA_BRIDGE_FAKE__.setAnswer('plugin:app|version', { result: '26.6.18' }),
  )
  await showReleases(page)
  await expectCurrent(page, ['26.6.18'])
  await expect(card(page, '26.9.1').getByTestId('release-current')).toHaveCount(0)
  await expect(page.getByTestId('releases-missing-note')).toHaveCount(0)
})

import type { Page } from '@playwright/test'
import { expect, test } from './support/fixtures'
import { GYM_ENTRY_BRIDGE, prepareGymStation } from './gym-station'

const ANNA = '{"userId":"u-1","passId":"5d1f8a52-3c1e-4b7a-9f10-2a6c1e0b7d01"}'
const EMPTY_PASS = 'users/u-2/passes/5d1f8a52-3c1e-4b7a-9f10-2a6c1e0b7d02'

test.beforeEach(async ({ page, desktopBridge, useStandinHosts }) => {
  await desktopBridge(page, GYM_ENTRY_BRIDGE)
  await useStandinHosts(page)
  await prepareGymStation(page)
  await page.clock.install({ time: new Date(2026, 5, 1, 7, 30, 0) })
})

async function emitBarcode(page: Page, code: string) {
  await page.evaluate((text) => {
    const fake = (
      window as unknown as { __ORVANTA_BRIDGE_FAKE__: { emit(e: string, p: unknown): void } }
    ).__ORVANTA_BRIDGE_FAKE__
    fake.emit('stdin-barcode', text)
  }, code)
}

async function calls(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (
      window as unknown as { __ORVANTA_BRIDGE_FAKE__: { calls: { cmd: string }[] } }
    ).__ORVANTA_BRIDGE_FAKE__.calls.map((c) => c.cmd),
  )
}

test('a scanned pass is checked at the back end before entry is allowed, then the dialog closes', async ({
  page,
  standin,
}) => {
  await page.goto('/')
  await expect(page.getByTestId('fitness-app')).toBeVisible()
  await expect(page.getByTestId('gym-version')).toHaveText('v26.9.9')
  await expect.poll(() => calls(page)).toContain('start_stdin_barcode_listener')

  await page.getByTestId('gym-pass').click()
  await expect(page.getByTestId('gym-panel-title')).toHaveText('Várakozás a szkennelésre')
  await emitBarcode(page, ANNA)
  await expect(page.getByTestId('gym-allowed')).toContainText('Belépés engedélyezve')
  await expect(page.getByTestId('gym-countdown')).toHaveText('10 mp múlva bezárul')
  const consumed = (await standin.requests()).filter((r) => r.path.endsWith('/consume-occasion'))
  expect(consumed).toHaveLength(1)
  expect(consumed[0]!.headers['x-device-type']).toBe('fitness')

  await page.clock.runFor(10_000)
  await expect(page.getByTestId('gym-scan-target')).toHaveCount(0)

  await page.getByTestId('gym-log').click()
  const first = page.getByTestId('gym-log-row').first()
  await expect(first).toContainText('Kovács Anna')
  await expect(first).toContainText('XXXX0701') // the code's last four digits
  await expect(first).toContainText('Engedélyezett')
})

test('a keyboard-type reader is read too; a refused pass shows the back end’s reason', async ({
  page,
}) => {
  await page.goto('/')
  await page.getByTestId('gym-pass').click()
  await expect(page.getByTestId('gym-scan-target')).toBeVisible()
  await page.keyboard.type(EMPTY_PASS)
  await page.keyboard.press('Enter')
  await expect(page.getByTestId('gym-error')).toHaveText('A bérlet alkalmai elfogytak.')
  await expect(page.getByTestId('gym-allowed')).toHaveCount(0)
  await expect(page.getByTestId('gym-panel-title')).toHaveText('Bérlet beolvasva')

  await emitBarcode(page, '5901000000000')
  await expect(page.getByTestId('gym-error')).toHaveText(
    'A beolvasott kód nem tartalmazza a belépéshez szükséges bérlet azonosítókat.',
  )
})

test('the station keeps working through an hour of attempts', async ({ page, standin }) => {
  await page.goto('/')
  for (let round = 0; round < 6; round += 1) {
    await page.getByTestId('gym-pass').click()
    await emitBarcode(page, round % 2 === 0 ? ANNA : EMPTY_PASS)
    await expect(
      round % 2 === 0 ? page.getByTestId('gym-allowed') : page.getByTestId('gym-error'),
    ).toBeVisible()
    await page.clock.runFor(10 * 60_000)
    await expect(page.getByTestId('gym-scan-target')).toHaveCount(round % 2 === 0 ? 0 : 1)
    if (round % 2 === 1) await page.keyboard.press('Escape')
    await expect(page.getByTestId('gym-scan-target')).toHaveCount(0)
  }
  const consumed = (await standin.requests()).filter((r) => r.path.endsWith('/consume-occasion'))
  expect(consumed).toHaveLength(6)
  await page.getByTestId('gym-log').click()
  await expect(page.getByTestId('gym-log-row')).toHaveCount(11)
})

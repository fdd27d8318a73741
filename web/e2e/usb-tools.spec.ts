import { expect, test } from './support/fixtures'
import { expectAccessible } from './support/accessibility'
import { FIRMWARE_REPO_TOKEN as TOKEN, TOOL_PAGES } from './support/test-build'

// The USB tools open from dialogs of other screens; the tests' build has a page
// that shows one tool by itself, driven here through the bridge fake.
const pageUrl = (query: string) => `${TOOL_PAGES.usbTools}?${query}`

type Fake = { setAnswer(cmd: string, answer: unknown): void; emit(e: string, p: unknown): void }

test('the installer selects the terminal plugged in while it watches and installs on it', async ({
  page,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: {
      terminal_usb_supported: { result: true },
      list_terminal_usb_devices: { result: [] },
      install_terminal_apk: [{ error: 'device_unauthorized' }, { result: null, delayMs: 300 }],
    },
  })
  await page.goto(pageUrl('tool=installer'))
  await expect(page.getByTestId('supported-event')).toHaveText('true')
  await expect(page.getByTestId('terminal-usb-empty')).toBeVisible()
  await page.evaluate(() =>
    (window as unknown as { __ORVANTA_BRIDGE_FAKE__: Fake }).__ORVANTA_BRIDGE_FAKE__.setAnswer(
      'list_terminal_usb_devices',
      { result: [{ serial: 'R58M12', model: 'POS Terminal X', state: 'device' }] },
    ),
  )
  await expect(page.getByTestId('terminal-usb-selected')).toHaveText(
    'POS Terminal X — R58M12 — Telepítésre kész',
  )
  const install = page.getByTestId('terminal-usb-install')
  await install.click()
  await expect(page.getByTestId('terminal-usb-error')).toHaveText(
    'Engedélyezd az USB-hibakeresést ehhez a számítógéphez a terminálon.',
  )
  await install.click()
  await expect(install).toContainText('Telepítés…')
  await expect(page.getByTestId('terminal-usb-success')).toBeVisible()
  await expect(page.getByTestId('terminal-usb-error')).toHaveCount(0)
  // The success line is read on the dialog's ground in both modes.
  await expectAccessible(page, 'installer after an install')
})

test('the firmware tool detects the board, streams the log and names a failed step', async ({
  page,
  desktopBridge,
}) => {
  await desktopBridge(page, {
    answers: {
      get_platform: { result: 'linux' },
      get_usb_devices: { result: ['/dev/ttyS0'] },
      // The clone, third, runs long enough for its output to be pushed meanwhile.
      open_terminal_with_command: [
        { result: null, delayMs: 50 },
        { result: null, delayMs: 50 },
        { result: null, delayMs: 1500 },
        { result: null, delayMs: 50 },
      ],
    },
  })
  await page.goto(pageUrl('tool=firmware&type=manager&id=3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b'))
  await expect(page.getByText('ESP programozása')).toBeVisible()
  const start = page.getByTestId('device-write-start')
  await expect(start).toBeDisabled()
  await page.evaluate(() => {
    const fake = (window as unknown as { __ORVANTA_BRIDGE_FAKE__: Fake }).__ORVANTA_BRIDGE_FAKE__
    fake.setAnswer('get_usb_devices', { result: ['/dev/ttyS0', '/dev/ttyACM0'] })
  })
  await expect(page.getByTestId('device-write-port')).toHaveText('/dev/ttyACM0')
  await start.click()
  const lines = page.getByTestId('device-write-log-line')
  await expect(lines).toHaveCount(2)
  await page.evaluate((token) => {
    const fake = (window as unknown as { __ORVANTA_BRIDGE_FAKE__: Fake }).__ORVANTA_BRIDGE_FAKE__
    fake.emit('command-output', `stderr: fatal: could not read from https://flasher:${token}@x`)
    fake.emit('command-output', 'stderr: Command exited with code 128')
  }, TOKEN)
  await expect(page.getByTestId('device-write-failed-step')).toHaveText(
    'Sikertelen lépés: Firmware forrás letöltése',
  )
  await expect(lines.nth(4)).toContainText(
    "$ git clone 'https://flasher:****@git.orvanta.example/brenmoor/esp-manager.git' '/var/tmp/git-tmp/'",
  )
  await expect(lines.last()).toContainText("$ rm -rf '/var/tmp/git-tmp/'")
  await expect(page.getByTestId('device-write-log')).not.toContainText(TOKEN)
  await expect(page.getByTestId('device-write-continue')).toHaveCount(0)
})

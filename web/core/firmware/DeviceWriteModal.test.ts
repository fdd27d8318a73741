import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import {
  installDesktopBridgeFake,
  removeDesktopBridgeFake,
  type DesktopBridgeFakeControl,
} from '@/testing/desktop-bridge-fake'
import type { PlatformNameValue } from '@/services/environment'
import { BOARD_POLL_MS } from './board-detection'
import DeviceWriteModal from './DeviceWriteModal.vue'

const { TOKEN } = vi.hoisted(() => ({ TOKEN: 'ghp_AbCdEfGhIjKlMnOpQrSt' }))
vi.mock('@/lib/settings', () => ({
  buildSettings: {
    firmwareRepoHost: 'git.orvanta.example',
    firmwareRepoAccount: 'flasher',
    firmwareRepoToken: TOKEN,
  },
}))

// The real Environment keeps the first platform answer for the page's life; here
// every case asks the fake afresh.
vi.mock('@/services/environment', async (importOriginal) => {
  const real = await importOriginal<typeof import('@/services/environment')>()
  const { invoke } = await import('@/lib/desktop')
  const getPlatform = async () => (await invoke<string>('get_platform')) as PlatformNameValue
  return {
    ...real,
    Environment: {
      ...real.Environment,
      getPlatform,
      getTempPath: async () =>
        (await getPlatform()) === 'windows' ? '..\\..\\git-tmp\\' : '/var/tmp/git-tmp/',
    },
  }
})

const ID = '3f2b8c1e-9a4d-4e6f-8b7a-1c2d3e4f5a6b'
let fake: DesktopBridgeFakeControl

async function open(platform: string, type = 'lay_down_tanning_bed', ports = ['/dev/ttyS0']) {
  fake = installDesktopBridgeFake({
    answers: {
      get_platform: { result: platform },
      get_usb_devices: { result: ports },
      open_terminal_with_command: { result: null, delayMs: 10 },
    },
  })
  const w = mount(DeviceWriteModal, {
    props: { device: { id: ID, type } },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  return w
}

const $ = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)
const terminalCalls = () =>
  fake.calls.filter((c) => c.cmd === 'open_terminal_with_command').map((c) => c.args.command)

async function plugIn(ports: string[]) {
  fake.setAnswer('get_usb_devices', { result: ports })
  await vi.advanceTimersByTimeAsync(BOARD_POLL_MS)
  await flushPromises()
}

/** Plays each started command's output as the desktop side would, then lets it answer. */
async function drive(output: (command: string) => string[]) {
  let handled = 0
  for (let i = 0; i < 40; i += 1) {
    await flushPromises()
    const started = terminalCalls()
    for (; handled < started.length; handled += 1)
      for (const line of output(String(started[handled]))) fake.emit('command-output', line)
    await vi.advanceTimersByTimeAsync(10)
  }
  await flushPromises()
}

const logLines = () =>
  [...document.querySelectorAll('[data-testid="device-write-log-line"]')].map((e) =>
    e.textContent!.trim().replace(/^\d\d:\d\d:\d\d /, ''),
  )

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  Reflect.deleteProperty(navigator, 'clipboard')
  Reflect.deleteProperty(document, 'execCommand')
  removeDesktopBridgeFake()
  document.body.innerHTML = ''
  vi.useRealTimers()
})

describe('DeviceWriteModal', () => {
  it('detects only a board plugged in while it waits, then writes and reports success', async () => {
    const w = await open('linux')
    expect($('device-write-start')!.hasAttribute('disabled')).toBe(true)
    await plugIn(['/dev/ttyS0', '/dev/ttyUSB0'])
    expect($('device-write-port')!.textContent).toBe('/dev/ttyUSB0')
    const polls = fake.calls.filter((c) => c.cmd === 'get_usb_devices').length
    await plugIn(['/dev/ttyS0', '/dev/ttyUSB0', '/dev/ttyUSB1'])
    expect(fake.calls.filter((c) => c.cmd === 'get_usb_devices').length).toBe(polls)

    $('device-write-start')!.click()
    await drive((cmd) =>
      cmd.startsWith('git clone') ? ['stderr: Cloning into /var/tmp/git-tmp/...', ''] : [],
    )
    expect(terminalCalls()).toHaveLength(7)
    expect(terminalCalls()[2]).toContain(`flasher:${TOKEN}@`)
    expect(logLines()).toEqual([
      "$ rm -rf '/var/tmp/git-tmp/'",
      "$ mkdir '/var/tmp/git-tmp/'",
      '> stderr: Cloning into /var/tmp/git-tmp/...',
      "$ git clone 'https://flasher:****@git.orvanta.example/brenmoor/esp-controller.git' '/var/tmp/git-tmp/'",
      `$ sed -i.bu 's/j6c22cb6-abae-4fdf-808a-b06dd2764462/${ID}/' '/var/tmp/git-tmp/src/main.cpp'`,
      "$ cd '/var/tmp/git-tmp/'",
      "$ ~/.platformio/penv/bin/pio run -d '/var/tmp/git-tmp/' -t upload --upload-port '/dev/ttyUSB0' -e 'm5stack-stamps3'",
      "$ rm -rf '/var/tmp/git-tmp/'",
    ])
    expect(fake.listenerCount('command-output')).toBe(0)
    $('device-write-continue')!.click()
    await flushPromises()
    expect($('device-write-done')!.textContent).toContain('A telepítés sikeresen befejeződött!')

    // The desktop program's pages may lack the clipboard API; the log is copied all the same.
    Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true })
    let copied = ''
    const exec = vi.fn(() => {
      copied = document.querySelector('textarea')?.value ?? ''
      return true
    })
    Object.defineProperty(document, 'execCommand', { value: exec, configurable: true })
    $('device-write-copy')!.click()
    await flushPromises()
    expect(exec).toHaveBeenCalledWith('copy')
    const copiedLines = copied.split('\n')
    expect(copiedLines).toHaveLength(9)
    expect(copiedLines[2]).toMatch(/^\[\d\d:\d\d:\d\d\] \[stdout\] stderr: Cloning into /)
    expect(copiedLines[3]).toMatch(
      /^\[\d\d:\d\d:\d\d\] \[cmd\] git clone 'https:\/\/flasher:\*\*\*\*@/,
    )
    expect(copied).not.toContain(TOKEN)
    w.unmount()
  })

  it('stops at a failed exit, names the step, cleans up and never shows the token', async () => {
    const w = await open('windows', 'lay_down_tanning_bed', ['COM1'])
    vi.spyOn(console, 'error').mockImplementation(() => {})
    fake.setAnswer('get_usb_devices', { result: ['COM1', 'COM4', 'COM5'] })
    await vi.advanceTimersByTimeAsync(BOARD_POLL_MS)
    await flushPromises()
    expect($('device-write-port')!.textContent).toBe('COM4')
    $('device-write-start')!.click()
    await drive((cmd) =>
      cmd.startsWith('git clone')
        ? [
            `stderr: fatal: unable to access 'https://flasher:${TOKEN}@git.orvanta.example/'`,
            'stderr: Command exited with code 128',
          ]
        : [],
    )
    const rd = 'if exist "..\\..\\git-tmp" rd /s /q "..\\..\\git-tmp"'
    expect(terminalCalls()).toEqual([
      rd,
      'mkdir "..\\..\\git-tmp"',
      `git clone "https://flasher:${TOKEN}@git.orvanta.example/brenmoor/esp-controller.git" "..\\..\\git-tmp"`,
      rd,
    ])
    expect($('device-write-failed-step')!.textContent!.trim()).toBe(
      'Sikertelen lépés: Firmware forrás letöltése',
    )
    expect($('device-write-failed-detail')!.textContent!.trim()).toBe(
      'Command exited with code 128',
    )
    expect(document.body.textContent).not.toContain(TOKEN)
    expect($('device-write-continue')).toBeNull()
    expect($('device-write-running')).toBeNull()
    expect(fake.listenerCount('command-output')).toBe(0)
    w.unmount()
  })

  it('reports a desktop command error as the failing step', async () => {
    const w = await open('linux')
    await plugIn(['/dev/ttyS0', '/dev/ttyUSB0'])
    vi.spyOn(console, 'error').mockImplementation(() => {})
    fake.setAnswer('open_terminal_with_command', [
      { result: null },
      { result: null },
      { result: null },
      { result: null },
      { result: null },
      { error: 'Failed to start command: no such file' },
      { result: null },
    ])
    $('device-write-start')!.click()
    await drive(() => [])
    expect(terminalCalls()).toHaveLength(7)
    expect($('device-write-failed-step')!.textContent).toContain('Firmware fordítása és feltöltése')
    expect($('device-write-failed-detail')!.textContent!.trim()).toBe(
      'Failed to start command: no such file',
    )
    w.unmount()
  })

  it('runs nothing for a device type without firmware', async () => {
    const w = await open('linux', 'kiosk')
    await plugIn(['/dev/ttyS0', '/dev/ttyUSB0'])
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    $('device-write-start')!.click()
    await drive(() => [])
    expect(terminalCalls()).toEqual([])
    expect(error).toHaveBeenCalledWith('Not implemented yet')
    expect($('device-write-failed-detail')!.textContent).toContain(
      'Ehhez az eszköztípushoz még nincs firmware.',
    )
    w.unmount()
  })

  it('without a baseline never detects, and stops polling when closed', async () => {
    fake = installDesktopBridgeFake({
      answers: { get_platform: { result: 'linux' }, get_usb_devices: { error: 'x' } },
    })
    const w = mount(DeviceWriteModal, {
      props: { device: { id: ID, type: 'manager' } },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    await flushPromises()
    await plugIn(['/dev/ttyUSB0'])
    expect($('device-write-port')).toBeNull()
    expect(fake.calls.filter((c) => c.cmd === 'get_usb_devices')).toHaveLength(1)
    w.unmount()
  })
})

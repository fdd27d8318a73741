import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { stubFetch, header } from '@/services/testing/fetch-stub'
import {
  installDesktopBridgeFake,
  removeDesktopBridgeFake,
  type DesktopBridgeFakeControl,
} from '@/testing/desktop-bridge-fake'
import FitnessApp from './FitnessApp.vue'

const CODE = '{"userId":"u-1","passId":"p-1"}'

function mountApp() {
  const pinia = createPinia()
  setActivePinia(pinia)
  return mount(FitnessApp, {
    global: { plugins: [pinia, createCatalogues()] },
    attachTo: document.body,
  })
}

function press(key: string) {
  window.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true }))
}

describe('FitnessApp in the desktop program', () => {
  let bridge: DesktopBridgeFakeControl

  beforeEach(() => {
    localStorage.clear()
    localStorage.setItem('kestrow_AppState_mode', 'fitness')
    bridge = installDesktopBridgeFake({
      label: 'main',
      answers: {
        'plugin:window|set_resizable': { result: null },
        'plugin:window|set_maximizable': { result: null },
        'plugin:window|set_fullscreen': { result: null },
        'plugin:app|version': { result: '26.9.9' },
        start_stdin_barcode_listener: { result: null },
        open_aycm_window: { result: null },
      },
    })
  })
  afterEach(() => {
    removeDesktopBridgeFake()
    vi.unstubAllGlobals()
    document.body.innerHTML = ''
  })

  it('prepares the window, starts the barcode listener and takes codes from standard input', async () => {
    const fetch = stubFetch({ status: 201, body: { user: { fullName: 'Kovács Anna' } } })
    const w = mountApp()
    await flushPromises()
    expect(document.body.classList.contains('fitness-mode')).toBe(true)
    const cmds = bridge.calls.map((c) => c.cmd)
    expect(cmds.filter((c) => c.startsWith('plugin:window|'))).toEqual([
      'plugin:window|set_resizable',
      'plugin:window|set_maximizable',
      'plugin:window|set_fullscreen',
    ])
    expect(cmds).toContain('plugin:app|version')
    expect(cmds).toContain('start_stdin_barcode_listener')
    expect(w.get('[data-testid="gym-version"]').text()).toBe('v26.9.9')
    expect(w.get('[data-testid="gym-device"]').text()).toMatch(/^Device ID: [0-9a-f-]{36}$/)
    expect(bridge.listenerCount('stdin-barcode')).toBe(1)

    // A code before the dialog opens is dropped.
    bridge.emit('stdin-barcode', CODE)
    await flushPromises()
    expect(fetch.calls).toHaveLength(0)

    await w.get('[data-testid="gym-pass"]').trigger('click')
    await flushPromises()
    bridge.emit('stdin-barcode', CODE)
    await flushPromises()
    expect(fetch.calls).toHaveLength(1)
    expect(fetch.calls[0]!.method).toBe('POST')
    expect(fetch.calls[0]!.path).toBe('/kiosk/users/u-1/passes/p-1/consume-occasion')
    expect(header(fetch.calls[0]!, 'X-Device-Type')).toBe('fitness')
    expect(document.querySelector('[data-testid="gym-allowed"]')?.textContent).toContain(
      'Belépés engedélyezve',
    )
    expect(document.querySelector('[data-testid="gym-panel-title"]')?.textContent).toBe(
      'Sikeres belépés',
    )

    w.unmount()
    expect(bridge.listenerCount('stdin-barcode')).toBe(0)
    expect(document.body.classList.contains('fitness-mode')).toBe(false)
  })

  it('reads a keyboard-type reader in the capture phase and suppresses Enter', async () => {
    const fetch = stubFetch({ status: 404, body: { message: 'not found' } })
    const w = mountApp()
    await flushPromises()
    await w.get('[data-testid="gym-pass"]').trigger('click')
    await flushPromises()
    for (const ch of 'users/u-9/passes/p-9') press(ch)
    const enter = new KeyboardEvent('keydown', { key: 'Enter', cancelable: true })
    window.dispatchEvent(enter)
    expect(enter.defaultPrevented).toBe(true)
    await flushPromises()
    expect(fetch.calls[0]!.path).toBe('/kiosk/users/u-9/passes/p-9/consume-occasion')
    expect(document.querySelector('[data-testid="gym-error"]')?.textContent?.trim()).toBe(
      'Nem található ilyen bérlet.',
    )
    expect(document.querySelector('[data-testid="gym-allowed"]')).toBeNull()
    w.unmount()
  })

  it('opens the check-in window, and a browser tab when the command fails', async () => {
    const opened = vi.fn(() => null)
    vi.stubGlobal('open', opened)
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
    const w = mountApp()
    await flushPromises()
    await w.get('[data-testid="gym-aycm"]').trigger('click')
    await flushPromises()
    expect(bridge.calls.at(-1)!.cmd).toBe('open_aycm_window')
    expect(opened).not.toHaveBeenCalled()
    bridge.setAnswer('open_aycm_window', { error: 'Invalid AYCM URL: empty' })
    await w.get('[data-testid="gym-aycm"]').trigger('click')
    await flushPromises()
    expect(opened).toHaveBeenCalledWith(
      expect.stringMatching(/\/ebl\/index\.php\/checkpoint\/belep$/),
      '_blank',
    )
    expect(errors.mock.calls.some((c) => c[0] === 'Could not open AYCM window')).toBe(true)
    errors.mockRestore()
    w.unmount()
  })

  it('shows the entry log masked', async () => {
    const w = mountApp()
    await flushPromises()
    await w.get('[data-testid="gym-log"]').trigger('click')
    await flushPromises()
    const codes = [...document.querySelectorAll('[data-testid="gym-log-code"]')].map(
      (e) => e.textContent,
    )
    expect(codes).toHaveLength(5)
    expect(codes.every((c) => /^XXXX\d{4}$/.test(c ?? ''))).toBe(true)
    w.unmount()
  })
})

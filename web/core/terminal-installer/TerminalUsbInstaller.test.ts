import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createCatalogues, type Language } from '@/core/i18n'
import {
  installDesktopBridgeFake,
  removeDesktopBridgeFake,
  type DesktopBridgeFakeControl,
} from '@/testing/desktop-bridge-fake'
import TerminalUsbInstaller from './TerminalUsbInstaller.vue'
import { LIST_INTERVAL_MS, type AdbDevice } from './installer-texts'

const POS: AdbDevice = { serial: 'R58M12', model: 'POS Terminal X', state: 'device' }
const OTHER: AdbDevice = { serial: 'ZX1', model: 'Phone', state: 'device' }

let fake: DesktopBridgeFakeControl

function desktop(lists: AdbDevice[][] = [[]]) {
  fake = installDesktopBridgeFake({
    answers: {
      terminal_usb_supported: { result: true },
      list_terminal_usb_devices: lists.map((result) => ({ result })),
      install_terminal_apk: { result: null },
    },
  })
}

async function mountInstaller(open = true, language: Language = 'hu') {
  const i18n = createCatalogues()
  i18n.global.locale.value = language
  const w = mount(TerminalUsbInstaller, { props: { open }, global: { plugins: [i18n] } })
  await flushPromises()
  return w
}

async function tick() {
  await vi.advanceTimersByTimeAsync(LIST_INTERVAL_MS)
  await flushPromises()
}

const listed = (devices: AdbDevice[]) =>
  fake.setAnswer('list_terminal_usb_devices', { result: devices })
const text = (w: Awaited<ReturnType<typeof mountInstaller>>, id: string) =>
  w.find(`[data-testid="${id}"]`)
const listCalls = () => fake.calls.filter((c) => c.cmd === 'list_terminal_usb_devices').length

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  removeDesktopBridgeFake()
  vi.useRealTimers()
})

describe('TerminalUsbInstaller', () => {
  it('in a browser reports unsupported and shows only the desktop-only text', async () => {
    const w = await mountInstaller()
    expect(w.emitted('supported')).toEqual([[false]])
    expect(text(w, 'terminal-usb-desktop-only').text()).toContain(
      'Az USB-s telepítés a Orvanta Windows- és macOS-alkalmazásában érhető el.',
    )
    expect(text(w, 'terminal-usb-status').exists()).toBe(false)
  })

  it('counts a failed support question as unsupported', async () => {
    fake = installDesktopBridgeFake({ answers: { terminal_usb_supported: { error: 'x' } } })
    const w = await mountInstaller()
    expect(w.emitted('supported')).toEqual([[false]])
    await tick()
    expect(listCalls()).toBe(0)
  })

  it('lists at once and every second; a terminal already attached is not selected until re-plugged', async () => {
    desktop([[POS]])
    const w = await mountInstaller()
    expect(w.emitted('supported')).toEqual([[true]])
    expect(listCalls()).toBe(1)
    expect(text(w, 'terminal-usb-waiting').text()).toBe('Várakozás a terminál csatlakoztatására…')
    await tick()
    expect(listCalls()).toBe(2)
    expect(text(w, 'terminal-usb-selected').exists()).toBe(false)
    listed([])
    await tick()
    expect(text(w, 'terminal-usb-empty').text()).toContain('Nem található USB-terminál.')
    listed([POS])
    await tick()
    expect(text(w, 'terminal-usb-selected').text()).toBe(
      'POS Terminal X — R58M12 — Telepítésre kész',
    )
    expect(text(w, 'terminal-usb-install').attributes('disabled')).toBeUndefined()
  })

  it('selects nothing when two new devices come in one tick', async () => {
    desktop([[]])
    const w = await mountInstaller()
    listed([POS, OTHER])
    await tick()
    expect(text(w, 'terminal-usb-selected').exists()).toBe(false)
    expect(text(w, 'terminal-usb-several').text()).toContain('Egyszerre több új eszköz jelent meg.')
    expect(text(w, 'terminal-usb-install').attributes('disabled')).toBeDefined()
  })

  it('selects an unauthorized terminal but installs only once it reports device', async () => {
    desktop([[]])
    const w = await mountInstaller()
    listed([{ ...POS, state: 'unauthorized' }])
    await tick()
    expect(text(w, 'terminal-usb-selected').text()).toContain('Engedélyezésre vár')
    expect(text(w, 'terminal-usb-unauthorized').text()).toContain('engedélyezésre vár')
    expect(text(w, 'terminal-usb-install').attributes('disabled')).toBeDefined()
    listed([POS])
    await tick()
    expect(text(w, 'terminal-usb-unauthorized').exists()).toBe(false)
    expect(text(w, 'terminal-usb-install').attributes('disabled')).toBeUndefined()
  })

  it.each([
    ['offline', 'Offline'],
    ['no', 'Nincs hozzáférés'],
    ['recovery', 'recovery'],
  ])('shows the state %s as %s', async (state, shown) => {
    desktop([[]])
    const w = await mountInstaller()
    listed([{ ...POS, state }])
    await tick()
    expect(text(w, 'terminal-usb-selected').text()).toBe(`POS Terminal X — R58M12 — ${shown}`)
    expect(text(w, 'terminal-usb-offline').exists()).toBe(state === 'offline')
  })

  it('clears the selection when the terminal goes away and selects the next one that comes', async () => {
    desktop([[]])
    const w = await mountInstaller()
    listed([POS])
    await tick()
    listed([])
    await tick()
    expect(text(w, 'terminal-usb-selected').exists()).toBe(false)
    listed([OTHER])
    await tick()
    expect(text(w, 'terminal-usb-selected').text()).toContain('ZX1')
  })

  it('installs on the selected serial, stops listing meanwhile and shows success', async () => {
    desktop([[]])
    const w = await mountInstaller()
    listed([POS])
    await tick()
    fake.setAnswer('install_terminal_apk', { result: null, delayMs: 5000 })
    await text(w, 'terminal-usb-install').trigger('click')
    await flushPromises()
    expect(text(w, 'terminal-usb-install').text()).toContain('Telepítés…')
    expect(text(w, 'terminal-usb-refresh').attributes('disabled')).toBeDefined()
    expect(text(w, 'terminal-usb-in-progress').exists()).toBe(true)
    const before = listCalls()
    await tick()
    await tick()
    expect(listCalls()).toBe(before)
    await vi.advanceTimersByTimeAsync(3000)
    await flushPromises()
    expect(text(w, 'terminal-usb-success').text()).toContain('A Orvanta POS telepítése sikerült.')
    expect(fake.calls.find((c) => c.cmd === 'install_terminal_apk')?.args).toEqual({
      serial: 'R58M12',
    })
    await tick()
    expect(listCalls()).toBe(before + 1)
  })

  it.each([
    ['adb_missing', 'Hiányzik a Orvantahoz csomagolt ADB. Telepítsd újra a Orvantat.'],
    ['apk_missing', 'A telepítendő APK hiányzik a Orvanta csomagjából.'],
    [
      'adb_timeout',
      'A művelet túllépte az időkorlátot. Ellenőrizd a terminálon, befejeződött-e a telepítés, majd csatlakoztasd újra, ha szükséges.',
    ],
    ['device_disconnected', 'A kiválasztott USB-terminál már nem csatlakozik. Válaszd ki újra.'],
    ['device_unauthorized', 'Engedélyezd az USB-hibakeresést ehhez a számítógéphez a terminálon.'],
    ['device_offline', 'A terminál offline. Csatlakoztasd újra.'],
    ['install_busy', 'Már folyamatban van egy terminál telepítése.'],
    ['unsupported_platform', 'USB-s telepítés csak Windows és macOS alatt támogatott.'],
    ['apk_path_invalid', 'A művelet nem sikerült. Részletek:\napk_path_invalid'],
    ['device_recovery', 'A művelet nem sikerült. Részletek:\ndevice_recovery'],
    [
      'install_failed: Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE]',
      'A művelet nem sikerült. Részletek:\ninstall_failed: Failure [INSTALL_FAILED_UPDATE_INCOMPATIBLE]',
    ],
    ['adb_start: no such file', 'A művelet nem sikerült. Részletek:\nadb_start: no such file'],
  ])(
    'an installation failing with %s shows its text and keeps the selection',
    async (code, shown) => {
      desktop([[]])
      const w = await mountInstaller()
      listed([POS])
      await tick()
      fake.setAnswer('install_terminal_apk', { error: code })
      await text(w, 'terminal-usb-install').trigger('click')
      await flushPromises()
      expect(text(w, 'terminal-usb-error').element.textContent?.trim()).toBe(shown)
      expect(text(w, 'terminal-usb-selected').exists()).toBe(true)
      expect(text(w, 'terminal-usb-install').attributes('disabled')).toBeUndefined()
    },
  )

  it('a failed listing empties the list and shows its text until the next listing succeeds', async () => {
    desktop([[POS]])
    const w = await mountInstaller()
    fake.setAnswer('list_terminal_usb_devices', { error: 'adb_missing' })
    await tick()
    expect(text(w, 'terminal-usb-error').text()).toBe(
      'Hiányzik a Orvantahoz csomagolt ADB. Telepítsd újra a Orvantat.',
    )
    expect(text(w, 'terminal-usb-empty').exists()).toBe(false)
    listed([])
    await tick()
    expect(text(w, 'terminal-usb-error').exists()).toBe(false)
  })

  it('closing stops the polling and drops the answer of a listing still running', async () => {
    desktop([[]])
    const w = await mountInstaller()
    fake.setAnswer('list_terminal_usb_devices', { result: [POS], delayMs: 500 })
    await vi.advanceTimersByTimeAsync(LIST_INTERVAL_MS)
    await w.setProps({ open: false })
    await vi.advanceTimersByTimeAsync(600)
    await flushPromises()
    expect(text(w, 'terminal-usb-selected').exists()).toBe(false)
    const calls = listCalls()
    await tick()
    await tick()
    expect(listCalls()).toBe(calls)
  })

  it('in German shows raw states and the generic English failure line', async () => {
    desktop([[]])
    const w = await mountInstaller(true, 'de')
    listed([{ ...POS, state: 'unauthorized' }])
    await tick()
    expect(text(w, 'terminal-usb-selected').text()).toBe('POS Terminal X — R58M12 — unauthorized')
    fake.setAnswer('list_terminal_usb_devices', { error: 'adb_missing' })
    await tick()
    expect(text(w, 'terminal-usb-error').element.textContent?.trim()).toBe(
      'The operation failed. Details:\nadb_missing',
    )
  })
})

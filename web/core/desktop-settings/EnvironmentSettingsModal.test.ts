import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { installDesktopBridgeFake, removeDesktopBridgeFake } from '@/testing/desktop-bridge-fake'
import EnvironmentSettingsModal from './EnvironmentSettingsModal.vue'
import {
  KIOSK_DISPLAY_MODE_KEY,
  applyKioskDisplayMode,
  getKioskDisplayMode,
} from './kiosk-display-mode'
import { listedTabs, studiosOf } from './settings-tabs'

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})
afterEach(() => {
  removeDesktopBridgeFake()
  document.body.innerHTML = ''
})

describe('environment settings tabs', () => {
  it('lists the browser tabs with offline and usb greyed out', () => {
    const tabs = listedTabs({ desktop: false, kioskMode: false, beaconAllowed: false })
    expect(tabs.map((t) => t.id)).toEqual([
      'network',
      'replication',
      'xhr-log',
      'offline',
      'usb',
      'account',
    ])
    expect(tabs.filter((t) => t.disabled).map((t) => t.id)).toEqual(['offline', 'usb'])
  })

  it('lists every tab inside the desktop program in a kiosk with a logged-in studio', () => {
    const tabs = listedTabs({ desktop: true, kioskMode: true, beaconAllowed: true })
    expect(tabs.map((t) => t.id)).toEqual([
      'general',
      'kiosk',
      'network',
      'beacon',
      'payment-gateway',
      'replication',
      'xhr-log',
      'offline',
      'usb',
      'account',
      'updates',
    ])
    expect(tabs.some((t) => t.disabled)).toBe(false)
  })

  it('reads the studio list from any of its shapes and drops internal studios', () => {
    const list = [
      { id: 1, name: 'A' },
      { id: 2, name: 'INTERNAL_x' },
    ]
    for (const answer of [list, { studios: list }, { items: list }])
      expect(studiosOf(answer).map((s) => s.id)).toEqual([1])
    expect(studiosOf({ other: list })).toEqual([])
  })
})

describe('kiosk display mode', () => {
  it.each([
    ['debug', 'debug'],
    ['windowed', 'windowed'],
    ['DEBUG', 'default'],
    [null, 'default'],
  ])('stored %s reads as %s', (stored, mode) => {
    if (stored !== null) localStorage.setItem(KIOSK_DISPLAY_MODE_KEY, stored)
    expect(getKioskDisplayMode()).toBe(mode)
  })

  it('applies a fixed window in order and full screen for the default', async () => {
    const answers = Object.fromEntries(
      ['set_fullscreen', 'set_resizable', 'set_maximizable', 'set_size', 'center'].map((op) => [
        `plugin:window|${op}`,
        { result: null },
      ]),
    )
    const control = installDesktopBridgeFake({ answers })
    await applyKioskDisplayMode('windowed')
    await applyKioskDisplayMode('default')
    expect(control.calls.map((c) => [c.cmd.split('|')[1], c.args])).toEqual([
      ['set_fullscreen', { value: false }],
      ['set_resizable', { value: false }],
      ['set_maximizable', { value: false }],
      ['set_size', { width: 900, height: 1600 }],
      ['center', {}],
      ['set_resizable', { value: true }],
      ['set_maximizable', { value: true }],
      ['set_fullscreen', { value: true }],
    ])
  })
})

describe('EnvironmentSettingsModal', () => {
  it('opens on the first tab and mounts the gateway panel only while its tab is shown', async () => {
    const control = installDesktopBridgeFake({
      answers: {
        get_payment_gateway_status: {
          result: {
            supported: true,
            running: false,
            healthy: false,
            pid: null,
            health: null,
            healthError: null,
            error: null,
            logs: [],
          },
        },
      },
    })
    const w = mount(EnvironmentSettingsModal, {
      props: { open: true },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    await flushPromises()
    const tabs = [...document.querySelectorAll('[role="tab"]')].map((e) =>
      e.getAttribute('data-testid'),
    )
    expect(tabs[0]).toBe('settings-tab-general')
    expect(document.querySelector('[data-testid="settings-pane-general"]')).not.toBeNull()
    document
      .querySelector<HTMLButtonElement>('[data-testid="settings-tab-payment-gateway"]')!
      .click()
    await flushPromises()
    expect(document.querySelector('[data-testid="payment-gateway-panel"]')).not.toBeNull()
    expect(control.calls.map((c) => c.cmd)).toEqual(['get_payment_gateway_status'])
    document.querySelector<HTMLButtonElement>('[data-testid="settings-tab-network"]')!.click()
    await flushPromises()
    expect(document.querySelector('[data-testid="payment-gateway-panel"]')).toBeNull()
    w.unmount()
  })
})

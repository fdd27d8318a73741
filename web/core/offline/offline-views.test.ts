import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import { installDesktopBridgeFake, removeDesktopBridgeFake } from '@/testing/desktop-bridge-fake'
import { OfflineDataService } from '@/services/offline-data-service'
import OfflineModeView from './OfflineModeView.vue'
import UsbKeyView from './UsbKeyView.vue'

function mountView(view: typeof OfflineModeView | typeof UsbKeyView) {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/', component: { template: '<div />' } }],
  })
  return mount(view, { global: { plugins: [createCatalogues(), router] } })
}

beforeEach(() => {
  vi.useFakeTimers()
  setActivePinia(createPinia())
})
afterEach(() => {
  removeDesktopBridgeFake()
  vi.useRealTimers()
})

describe('offline views', () => {
  it.each([
    [OfflineModeView, 'Offline mód', 'A helyi Docker-alapú offline adatszolgáltatás állapota.'],
    [UsbKeyView, 'USB kulcs', 'A helyi adatszolgáltatáshoz szükséges USB kulcs állapota.'],
  ])('start with the shared page header %#', async (view, title, description) => {
    installDesktopBridgeFake({
      answers: { check_docker_available: { result: false }, get_usb_devices: { result: [] } },
    })
    const w = mountView(view)
    await flushPromises()
    const header = w.find('[data-testid="page-header"]')
    expect(header.find('h3').text()).toBe(title)
    expect(header.find('p').text()).toBe(description)
    w.unmount()
  })

  it('a failed container load shows its text and keeps the list; leaving stops the refresh', async () => {
    const row = { id: 'c1', name: 'orvanta-api_1', state: 'running', ports: '' }
    const control = installDesktopBridgeFake({
      answers: {
        check_docker_available: { result: true },
        get_orvanta_containers: [{ result: [row] }, { error: '<b>daemon</b> gone' }],
      },
    })
    const w = mountView(OfflineModeView)
    await flushPromises()
    expect(w.text()).toContain('1 futó Orvanta konténer')
    await vi.advanceTimersByTimeAsync(10_000)
    expect(w.text()).toContain('orvanta-api_1')
    expect(w.text()).toContain('<b>daemon</b> gone')
    expect(w.find('b').exists()).toBe(false)
    w.unmount()
    await vi.advanceTimersByTimeAsync(60_000)
    expect(control.calls.filter((c) => c.cmd === 'get_orvanta_containers')).toHaveLength(2)
  })

  it('the USB key is first asked about 5 s after the view opens', async () => {
    installDesktopBridgeFake({ answers: { get_usb_devices: { result: ['/dev/ttyUSB0'] } } })
    const hc = vi.spyOn(OfflineDataService, 'healthcheck').mockResolvedValue({ usbPort: 'COM3' })
    const w = mountView(UsbKeyView)
    await flushPromises()
    expect(w.find('[data-testid="usb-key-state"]').text()).toBe('Ellenőrzés...')
    expect(w.find('[data-testid="usb-key-ports"]').text()).toContain('/dev/ttyUSB0')
    await vi.advanceTimersByTimeAsync(4999)
    expect(hc).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(w.find('[data-testid="usb-key-state"]').text()).toBe('USB kulcs csatlakoztatva')
    hc.mockRejectedValue(new Error('down'))
    await vi.advanceTimersByTimeAsync(5000)
    expect(w.find('[data-testid="usb-key-state"]').text()).toBe('USB kulcs nem található')
    w.unmount()
  })
})

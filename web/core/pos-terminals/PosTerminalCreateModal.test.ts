import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import QRCode from 'qrcode'
import { createCatalogues } from '@/core/i18n'
import { buildSettings } from '@/lib/settings'
import { installDesktopBridgeFake, removeDesktopBridgeFake } from '@/testing/desktop-bridge-fake'
import PosTerminalCreateModal from './PosTerminalCreateModal.vue'
import PosTerminalDeveloperModeModal from './PosTerminalDeveloperModeModal.vue'
import { station } from './test-backend'

// Every dialog is unmounted after its test: a focus trap left mounted would still watch the
// page after the test environment is gone.
const mounted: VueWrapper[] = []
const q = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)
const body = () => document.body.textContent ?? ''

async function dialog(id = 'create') {
  const w = mount(PosTerminalCreateModal, {
    props: { id },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  mounted.push(w)
  await flushPromises()
  return w
}

function desktop(supported: boolean) {
  installDesktopBridgeFake({
    answers: {
      terminal_usb_supported: { result: supported },
      list_terminal_usb_devices: { result: [] },
    },
  })
}

beforeEach(() => station())
afterEach(() => {
  for (const w of mounted.splice(0)) w.unmount()
  removeDesktopBridgeFake()
  document.body.innerHTML = ''
})

describe('add-POS dialog', () => {
  it('in a browser shows only the web-mode notice', async () => {
    await dialog()
    expect(body()).toContain('Új POS létrehozása')
    expect(q('pos-create-web-mode')?.textContent?.trim()).toBe(
      'A POS terminál hozzáadása webes módban nem érhető el. Használd a Orvanta Windows- vagy macOS-alkalmazását.',
    )
    expect(body()).not.toContain('Lépésről lépésre')
    expect(q('terminal-usb-desktop-only')).toBeNull()
    expect(q('pos-create-store-toggle')).toBeNull()
    expect(q('pos-create-qr')).toBeNull()
  })

  it('opens only for "create" and closes for an empty id', async () => {
    const w = await dialog('')
    expect(q('modal')).toBeNull()
    await w.setProps({ id: 'create' })
    await flushPromises()
    expect(q('modal')).not.toBeNull()
    q('modal-close')!.click()
    expect(w.emitted('close')).toHaveLength(1)
  })

  it('in the desktop program holds the installer and keeps the store steps open while USB is unsupported', async () => {
    desktop(false)
    await dialog()
    expect(body()).toContain('Lépésről lépésre végigvezet a POS terminál beállításán.')
    expect(q('terminal-usb-desktop-only')).not.toBeNull()
    expect(q('pos-create-store')).not.toBeNull()
    const steps = [...document.querySelectorAll('[data-testid="pos-create-step"]')]
    expect(steps.map((s) => s.querySelector('p')?.textContent?.trim())).toEqual([
      'Google Play Store belépés',
      'Play Store gyorsítótár törlése',
      'Orvanta POS app letöltése',
    ])
    expect(q('pos-create-login-body')?.textContent).toContain(buildSettings.posTerminalAccount)
    expect(document.querySelector('img[src="/terminal/android-login.png"]')).not.toBeNull()
    expect(q('pos-create-store-url')?.textContent?.trim()).toBe(buildSettings.posAppStoreUrl)
    expect(body()).toContain('Olvasd be a terminállal a Orvanta POS app letöltéséhez.')
  })

  it('draws the store link as a 200-pixel QR code with a one-module quiet zone, shown at 180 pixels', async () => {
    desktop(false)
    await dialog()
    const img = q('pos-create-qr') as HTMLImageElement
    expect([img.getAttribute('width'), img.getAttribute('height')]).toEqual(['180', '180'])
    const prefix = 'data:image/svg+xml;charset=utf-8,'
    expect(img.getAttribute('src')!.startsWith(prefix)).toBe(true)
    const svg = decodeURIComponent(img.getAttribute('src')!.slice(prefix.length))
    const size = QRCode.create(buildSettings.posAppStoreUrl, {}).modules.size + 2
    expect(svg).toContain('width="200"')
    expect(svg).toContain(`viewBox="0 0 ${size} ${size}"`)
  })

  it('closes the store steps once USB installation is supported; they can still be opened', async () => {
    desktop(true)
    await dialog()
    expect(q('terminal-usb-status')).not.toBeNull()
    expect(q('pos-create-store')).toBeNull()
    expect(q('pos-create-store-toggle')!.getAttribute('aria-expanded')).toBe('false')
    q('pos-create-store-toggle')!.click()
    await flushPromises()
    expect(q('pos-create-store')).not.toBeNull()
  })
})

describe('developer-mode handbook dialog', () => {
  it('shows five cards with their items and closes', async () => {
    const w = mount(PosTerminalDeveloperModeModal, {
      props: { open: true },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    mounted.push(w)
    await flushPromises()
    expect(body()).toContain('POS Developer mode kézikönyv')
    expect(body()).toContain(
      'Rövid gyakorlati leírás a POS alkalmazás developer módjában elérhető opciókról.',
    )
    const cards = document.querySelectorAll('[data-testid="pos-handbook-card"]')
    expect(cards).toHaveLength(5)
    expect([...cards].map((c) => c.querySelectorAll('dt').length)).toEqual([5, 5, 4, 5, 5])
    expect(cards[1]!.textContent).toContain('Payment Callback (HTTP) blokk')
    expect(cards[1]!.textContent).toContain('/devices/pos-callback')
    q('modal-close')!.click()
    expect(w.emitted('close')).toHaveLength(1)
  })
})

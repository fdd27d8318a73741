import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { createCatalogues } from '@/core/i18n'
import KioskOnScreenKeyboard from '@/core/kiosk-keyboard/KioskOnScreenKeyboard.vue'
import KioskApp from './KioskApp.vue'

vi.mock('@/services/offline-data-service', () => ({
  OfflineDataService: {
    healthcheck: vi.fn(async () => ({ configured: true })),
    configure: vi.fn(async () => undefined),
    isConfigureStudioSelectionRequired: () => false,
  },
}))
vi.mock('../lib/kiosk-requests', () => ({ loadSupportPhone: vi.fn(async () => '') }))

// A kiosk screen with a text field typed on the on-screen keyboard.
const TypingScreen = defineComponent(
  () => () =>
    h('div', [h('input', { 'data-testid': 'field' }), h(KioskOnScreenKeyboard, { visible: true })]),
)
const Welcome = defineComponent(() => () => h('p', 'welcome'))

let wrapper: VueWrapper | null = null
let router: Router

async function start(path: string) {
  localStorage.setItem('kestrow_AppState_mode', 'kiosk')
  setActivePinia(createPinia())
  router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/kiosk/welcome', name: 'kiosk_welcome', component: Welcome },
      { path: '/kiosk/items', name: 'kiosk_items', component: TypingScreen },
      { path: '/machines', name: 'machines', component: Welcome },
    ],
  })
  await router.push(path)
  wrapper = mount(KioskApp, {
    global: {
      plugins: [router, createCatalogues()],
      stubs: { HeaderLogoContainer: true, KioskPresenceCamera: true },
    },
    attachTo: document.body,
  })
  await flushPromises()
}
const ring = () => document.querySelector('[data-testid="kiosk-idle-ring"]')
const press = (el: Element) =>
  el.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true }))

beforeEach(() => {
  vi.useFakeTimers()
  localStorage.clear()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  vi.useRealTimers()
})

describe('KioskApp', () => {
  it('sends a start outside /kiosk to the welcome screen, with no ring there', async () => {
    await start('/machines')
    expect(router.currentRoute.value.name).toBe('kiosk_welcome')
    expect(ring()).toBeNull()
    expect(document.body.classList.contains('kiosk-mode')).toBe(true)
  })

  it('presses on the on-screen keyboard count as activity', async () => {
    await start('/kiosk/items')
    expect(ring()?.getAttribute('data-remaining')).toBe('60')
    await vi.advanceTimersByTimeAsync(50_000)
    expect(ring()?.getAttribute('data-remaining')).toBe('10')
    const key = document.querySelector('[data-testid="kiosk-keyboard"] [data-key="a"]')!
    press(key)
    await flushPromises()
    expect(ring()?.getAttribute('data-remaining')).toBe('60')
    await vi.advanceTimersByTimeAsync(59_000)
    expect(document.querySelector('[data-testid="kiosk-idle-modal"]')).toBeNull()
    await vi.advanceTimersByTimeAsync(1_000)
    expect(document.querySelector('[data-testid="kiosk-idle-modal"]')?.textContent).toContain(
      'Itt vagy még?',
    )
  })
})

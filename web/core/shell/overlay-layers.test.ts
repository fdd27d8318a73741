import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h, nextTick, ref, type Component } from 'vue'
import { createCatalogues } from '@/core/i18n'
import { accessibleName, buttonsOf, outOfReach, pressTab } from '@/testing/modal-probe'
import KioskEnvironmentAccessModal from './KioskEnvironmentAccessModal.vue'
import EnvironmentSettingsPending from './EnvironmentSettingsPending.vue'
import MobileInstallationInstructionsModal from './MobileInstallationInstructionsModal.vue'

// The overlays of the shell, each opened from a button on the screen behind it.
const overlays: [string, Component, string, string][] = [
  [
    'the settings code pad',
    KioskEnvironmentAccessModal,
    'settings-code-pad',
    'Környezeti beállítások',
  ],
  [
    'the settings placeholder',
    EnvironmentSettingsPending,
    'environment-settings',
    'Környezeti beállítások',
  ],
  [
    'the mobile app instructions',
    MobileInstallationInstructionsModal,
    'mobile-installation-instructions',
    'Munkavállalói mobilalkalmazás',
  ],
]

const open = ref(false)
let wrapper: VueWrapper | null = null
beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  open.value = false
  document.body.innerHTML = ''
})

const settle = async () => {
  await nextTick()
  await nextTick()
}
const behind = () => document.getElementById('behind')!

async function showOver(overlay: Component) {
  const Screen = defineComponent({
    setup: () => () =>
      h('main', [
        h('button', { id: 'behind', onClick: () => (open.value = true) }, 'open'),
        h(overlay, { open: open.value, onClose: () => (open.value = false) }),
      ]),
  })
  wrapper = mount(Screen, { attachTo: document.body, global: { plugins: [createCatalogues()] } })
  behind().focus()
  behind().click()
  await settle()
}

describe.each(overlays)('%s', (_overlay, overlay, testId, name) => {
  const dialog = () =>
    document.querySelector<HTMLElement>(`[data-testid="${testId}"] [role="dialog"]`)!

  it('is a named modal dialog that takes the focus and leaves the screen behind out of reach', async () => {
    await showOver(overlay)
    expect(dialog().getAttribute('aria-modal')).toBe('true')
    expect(accessibleName(dialog())).toBe(name)
    expect(document.activeElement).toBe(dialog())
    expect(outOfReach(behind())).toBe(true)
    expect(outOfReach(dialog())).toBe(false)
  })

  it('keeps Tab and Shift+Tab among its own controls', async () => {
    await showOver(overlay)
    const controls = buttonsOf(dialog())
    const [first, last] = [controls[0]!, controls[controls.length - 1]!]
    last.focus()
    expect(pressTab()).toBe(true)
    expect(document.activeElement).toBe(first)
    expect(pressTab(true)).toBe(true)
    expect(document.activeElement).toBe(last)
  })

  it('takes the focus back once a press on the covered screen has dropped it', async () => {
    await showOver(overlay)
    vi.useFakeTimers()
    // As the browser does for a press on something that cannot hold the focus.
    dialog().blur()
    expect(document.activeElement).toBe(document.body)
    vi.runAllTimers()
    expect(document.activeElement).toBe(dialog())
  })

  it('gives the screen and the focus back when it closes', async () => {
    await showOver(overlay)
    const controls = buttonsOf(dialog())
    const close = controls[controls.length - 1]!
    close.focus()
    close.click()
    await settle()
    expect(document.querySelector(`[data-testid="${testId}"]`)).toBeNull()
    expect(outOfReach(behind())).toBe(false)
    expect(document.activeElement).toBe(behind())
  })
})

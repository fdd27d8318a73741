import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import EnvironmentSettingsModal from './EnvironmentSettingsModal.vue'
import { loadPublicStudios } from './settings-requests'

vi.mock('./settings-requests', () => ({
  reportDeviceType: vi.fn(async () => {}),
  loadCurrentStudio: vi.fn(async () => ({})),
  loadPublicStudios: vi.fn(async () => [
    { id: 's-1', name: 'Napfény Belváros', address: '1052 Budapest' },
    { id: 's-2', name: 'INTERNAL_Raktár' },
  ]),
}))

let wrapper: VueWrapper | null = null
const STUDIO = { id: 's-1', name: 'Napfény Belváros' }

function station(mode: 'kiosk' | 'kestrow', studio: Record<string, unknown> = STUDIO) {
  localStorage.setItem('kestrow_AppState_mode', mode)
  localStorage.setItem('kestrow_AppState_company', JSON.stringify({ id: 'c-1' }))
  localStorage.setItem('kestrow_AppState', JSON.stringify(studio))
  setActivePinia(createPinia())
}

async function openDialog(props: Record<string, unknown> = { open: true }) {
  wrapper = mount(EnvironmentSettingsModal, {
    props,
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
}

const $ = <T extends HTMLElement = HTMLElement>(testId: string) =>
  document.querySelector<T>(`[data-testid="${testId}"]`)
const press = async (id: string) => {
  document.querySelector<HTMLButtonElement>(`[data-key="${id}"]`)!.click()
  await flushPromises()
}
const keyboard = () => $('kiosk-keyboard')

beforeEach(() => {
  localStorage.clear()
  vi.mocked(loadPublicStudios).mockClear()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
})

describe('environment settings on a kiosk', () => {
  it('types into the company group field at its caret and loads the studios on Enter', async () => {
    station('kiosk')
    await openDialog()
    expect($('settings-pane-kiosk')).not.toBeNull()
    // The stored company group was loaded at mount; the list labels a studio by its name.
    expect(loadPublicStudios).toHaveBeenCalledWith('c-1')
    expect(
      [...document.querySelectorAll('[data-testid="kiosk-studio"]')].map((e) => e.textContent),
    ).toEqual(['#Napfény Belváros1052 Budapest'])
    expect(keyboard()).toBeNull()

    const field = $<HTMLInputElement>('kiosk-company')!
    field.focus()
    await flushPromises()
    expect(keyboard()).not.toBeNull()
    field.setSelectionRange(1, 1)
    await press('x')
    await press('space')
    expect(field.value).toBe('cx -1')
    expect([field.selectionStart, document.activeElement]).toEqual([3, field])

    field.setSelectionRange(0, 0)
    await press('backspace')
    expect([field.value, field.selectionStart]).toEqual(['cx -1', 0])
    field.setSelectionRange(2, 5)
    await press('backspace')
    expect(field.value).toBe('cx')

    vi.mocked(loadPublicStudios).mockClear()
    $('kiosk-keyboard-enter')!.click()
    await flushPromises()
    expect(loadPublicStudios).toHaveBeenCalledWith('cx')
    expect(keyboard()).toBeNull()

    // A click on the field brings the keyboard back; clear empties the field.
    field.click()
    await flushPromises()
    await press('clear')
    expect([field.value, field.selectionStart]).toEqual(['', 0])
    expect($('kiosk-no-studios')).toBeNull()
    expect(document.querySelector('[data-testid="settings-pane-kiosk"]')!.textContent).toContain(
      'Először add meg a cégcsoport azonosítót.',
    )
  })

  it('types into the local instance URL, and hides the keyboard on another tab or on close', async () => {
    station('kiosk')
    await openDialog()
    $('settings-tab-network')!.click()
    await flushPromises()
    const url = $<HTMLInputElement>('local-url')!
    url.click()
    await flushPromises()
    await press('clear')
    for (const k of ['h', ':', '_']) await press(k)
    expect(url.value).toBe('h:_')
    $('kiosk-keyboard-close')!.click()
    await flushPromises()
    expect(keyboard()).toBeNull()

    url.focus()
    url.click()
    await flushPromises()
    expect(keyboard()).not.toBeNull()
    $('settings-tab-account')!.click()
    await flushPromises()
    expect(keyboard()).toBeNull()

    $('settings-tab-network')!.click()
    await flushPromises()
    $<HTMLInputElement>('local-url')!.click()
    await flushPromises()
    await wrapper!.setProps({ open: false })
    await flushPromises()
    await wrapper!.setProps({ open: true })
    await flushPromises()
    expect(keyboard()).toBeNull()
  })

  it('shows no keyboard outside kiosk mode', async () => {
    station('kestrow')
    await openDialog()
    const url = $<HTMLInputElement>('local-url')!
    url.focus()
    url.click()
    await flushPromises()
    expect(keyboard()).toBeNull()
  })

  it('unselects a studio missing from a newly loaded list', async () => {
    station('kiosk')
    await openDialog()
    const choice = $('kiosk-studio')!
    expect(choice.getAttribute('aria-pressed')).toBe('true')
    expect($<HTMLButtonElement>('kiosk-save')!.disabled).toBe(false)
    vi.mocked(loadPublicStudios).mockResolvedValueOnce([{ id: 's-9', name: 'Napfény Pécs' }])
    $('kiosk-load')!.click()
    await flushPromises()
    expect($('kiosk-studio')!.getAttribute('aria-pressed')).toBe('false')
    expect($<HTMLButtonElement>('kiosk-save')!.disabled).toBe(true)
  })

  it('Enter in the company group field loads nothing more while a load is out', async () => {
    station('kiosk')
    await openDialog()
    vi.mocked(loadPublicStudios).mockClear()
    let answer: (value: unknown) => void = () => {}
    vi.mocked(loadPublicStudios).mockImplementationOnce(
      () => new Promise((resolve) => (answer = resolve)),
    )
    const field = $<HTMLInputElement>('kiosk-company')!
    field.focus()
    const enter = async () => {
      field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))
      await flushPromises()
    }
    await enter()
    expect($<HTMLButtonElement>('kiosk-load')!.disabled).toBe(true)
    await enter()
    $('kiosk-keyboard-enter')!.click()
    await flushPromises()
    expect(loadPublicStudios).toHaveBeenCalledTimes(1)
    answer([{ id: 's-1', name: 'Napfény Belváros' }])
    await flushPromises()
    await enter()
    expect(loadPublicStudios).toHaveBeenCalledTimes(2)
  })

  it.each([
    ['without a studio', {}, {}, true],
    ['on the company-wide studio', { id: 'root' }, {}, true],
    ['without a studio when its holder prevents it', {}, { preventKioskAutoOpen: true }, false],
    ['with a studio', STUDIO, {}, false],
  ])('opens by itself %s: %s', async (_, studio, props, opens) => {
    station('kiosk', studio)
    await openDialog(props)
    expect($('environment-settings') !== null).toBe(opens)
  })

  it('opens whenever the kiosk comes to need its configuration', async () => {
    station('kiosk')
    await openDialog({ preventKioskAutoOpen: true })
    expect($('environment-settings')).toBeNull()
    useAppState().setStudio({})
    await flushPromises()
    expect($('environment-settings')).not.toBeNull()
  })

  it('a second dialog of the page asked to open while the first shows stays closed', async () => {
    station('kiosk', {})
    // The welcome screen's dialog opens by itself; the shell's is then asked to open.
    await openDialog()
    const shell = mount(EnvironmentSettingsModal, {
      props: { open: false, preventKioskAutoOpen: true },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    await flushPromises()
    await shell.setProps({ open: true })
    await flushPromises()
    expect(document.querySelectorAll('[data-testid="environment-settings"]')).toHaveLength(1)
    expect(shell.emitted('close')).toHaveLength(1)
    shell.unmount()
  })
})

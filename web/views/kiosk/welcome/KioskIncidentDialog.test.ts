import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { sendIncident } from '../lib/incidents'
import KioskIncidentDialog from './KioskIncidentDialog.vue'

vi.mock('../lib/incidents', async (original) => ({
  ...(await original<typeof import('../lib/incidents')>()),
  sendIncident: vi.fn(async () => undefined),
}))

let wrapper: VueWrapper | null = null
const $ = <T extends HTMLElement>(id: string) => document.querySelector<T>(`[data-testid="${id}"]`)!

async function fill(kind: 'problem' | 'feedback') {
  wrapper = mount(KioskIncidentDialog, {
    props: { open: true, kind },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  if (kind === 'problem')
    document.querySelector<HTMLButtonElement>('[data-category="payment"]')!.click()
  const phone = $<HTMLInputElement>('kiosk-incident-phone')
  phone.value = ' 06301234567 '
  phone.dispatchEvent(new Event('input'))
  const text = $<HTMLTextAreaElement>('kiosk-incident-message')
  text.value = 'Nem működik'
  text.dispatchEvent(new Event('input'))
  await flushPromises()
}

beforeEach(() => {
  setActivePinia(createPinia())
  vi.mocked(sendIncident).mockClear()
  vi.useFakeTimers()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  vi.useRealTimers()
})

describe('kiosk incident dialogs', () => {
  it.each([
    [
      'problem',
      { message: '[Fizetési probléma] Tel: 06301234567\n\nNem működik', severity: 'medium' },
    ],
    [
      'feedback',
      { message: 'Visszajelzés küldése - Tel: 06301234567\n\nNem működik', severity: 'low' },
    ],
  ] as const)('%s: the message form and the severity', async (kind, sent) => {
    await fill(kind)
    $<HTMLButtonElement>('kiosk-incident-send').click()
    await flushPromises()
    expect(sendIncident).toHaveBeenCalledWith(sent)
  })

  it('a problem needs a category', async () => {
    wrapper = mount(KioskIncidentDialog, {
      props: { open: true, kind: 'problem' },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    const phone = $<HTMLInputElement>('kiosk-incident-phone')
    phone.value = '1'
    phone.dispatchEvent(new Event('input'))
    const text = $<HTMLTextAreaElement>('kiosk-incident-message')
    text.value = 'x'
    text.dispatchEvent(new Event('input'))
    await flushPromises()
    expect($<HTMLButtonElement>('kiosk-incident-send').disabled).toBe(true)
  })

  it('after a success the button stays locked until the dialog closes, 2500 ms later', async () => {
    await fill('feedback')
    const close = vi.fn()
    await wrapper!.setProps({ onClose: close } as never)
    $<HTMLButtonElement>('kiosk-incident-send').click()
    await flushPromises()
    expect($('kiosk-incident-success').textContent).toContain('Köszönjük a visszajelzést!')
    expect($<HTMLButtonElement>('kiosk-incident-send').disabled).toBe(true)
    $<HTMLButtonElement>('kiosk-incident-send').click()
    await flushPromises()
    expect(sendIncident).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(2499)
    expect(close).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(close).toHaveBeenCalledTimes(1)
    await wrapper!.setProps({ open: false })
    await wrapper!.setProps({ open: true })
    expect($<HTMLInputElement>('kiosk-incident-phone').value).toBe('')
  })

  it('a failure says so and keeps the values', async () => {
    vi.mocked(sendIncident).mockRejectedValueOnce(new Error('down'))
    await fill('problem')
    $<HTMLButtonElement>('kiosk-incident-send').click()
    await flushPromises()
    expect($('kiosk-incident-error').textContent).toContain(
      'Hiba történt a beküldés során. Kérjük, próbáld újra.',
    )
    expect($<HTMLInputElement>('kiosk-incident-phone').value).toBe(' 06301234567 ')
    expect($<HTMLButtonElement>('kiosk-incident-send').disabled).toBe(false)
  })
})

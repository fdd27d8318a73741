import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import Toaster from './Toaster.vue'
import { resetToasts, useToast } from './use-toast'

afterEach(() => {
  resetToasts()
  document.body.innerHTML = ''
})

describe('a toast', () => {
  it.each([
    ['hu', 'default', 'Bezárás'],
    ['en', 'destructive', 'Close'],
  ] as const)('in %s, %s: its close button says what it does', async (language, variant, name) => {
    const i18n = createCatalogues()
    i18n.global.locale.value = language
    const wrapper = mount(Toaster, { global: { plugins: [i18n] }, attachTo: document.body })
    useToast().toast({ title: 'Mentve', variant })
    await flushPromises()
    const close = document.querySelector('[data-testid="toast-close"]')
    expect(close?.getAttribute('aria-label')).toBe(name)
    expect(close?.querySelector('svg')?.getAttribute('aria-hidden')).toBe('true')
    wrapper.unmount()
  })
})

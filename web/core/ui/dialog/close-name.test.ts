import { afterEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h, type Component } from 'vue'
import { createCatalogues } from '@/core/i18n'
import { Dialog, DialogContent, DialogTitle } from '@/core/ui/dialog'
import { Sheet, SheetContent, SheetTitle } from '@/core/ui/sheet'

afterEach(() => {
  document.body.innerHTML = ''
})

const frames: [string, Component, Component, Component][] = [
  ['dialog', Dialog, DialogContent, DialogTitle],
  ['side sheet', Sheet, SheetContent, SheetTitle],
]

/** The accessible name of the frame's own close button, as a screen reader hears it. */
async function closeName(root: Component, content: Component, title: Component, language: string) {
  const i18n = createCatalogues()
  i18n.global.locale.value = language as never
  const Open = defineComponent({
    setup: () => () =>
      h(root, { open: true }, () =>
        h(content, { 'aria-describedby': undefined }, () => h(title, () => 'Cím')),
      ),
  })
  const wrapper = mount(Open, { global: { plugins: [i18n] }, attachTo: document.body })
  await flushPromises()
  const buttons = [...document.querySelectorAll('[role="dialog"] button')]
  wrapper.unmount()
  return buttons.map((b) => b.getAttribute('aria-label') ?? b.textContent?.trim())
}

describe('the close button of the kit’s dialog frames', () => {
  describe.each(frames)('%s', (_frame, root, content, title) => {
    it.each([
      ['hu', 'Bezárás'],
      ['en', 'Close'],
    ])('is named in the page language (%s)', async (language, name) => {
      expect(await closeName(root, content, title, language)).toEqual([name])
    })
  })
})

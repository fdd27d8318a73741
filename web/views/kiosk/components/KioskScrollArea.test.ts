import { afterEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createCatalogues } from '@/core/i18n'
import KioskScrollArea from './KioskScrollArea.vue'

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
})

/** Gives the scrolling element the sizes a browser would, which happy-dom leaves at 0. */
function sized(el: HTMLElement, sizes: { position: number; visible: number; whole: number }) {
  for (const [key, value] of Object.entries({
    scrollLeft: sizes.position,
    scrollTop: sizes.position,
    clientWidth: sizes.visible,
    clientHeight: sizes.visible,
    scrollWidth: sizes.whole,
    scrollHeight: sizes.whole,
  }))
    Object.defineProperty(el, key, { configurable: true, value })
}

const arrows = () => wrapper!.findAll('button').map((b) => b.attributes('data-direction'))

describe('KioskScrollArea', () => {
  it.each([
    ['horizontal', 0, ['right']],
    ['horizontal', 250, ['left', 'right']],
    ['horizontal', 500, ['left']],
    ['vertical', 0, ['down']],
    ['vertical', 500, ['up']],
  ] as const)('%s at %i px shows the arrows %j', async (axis, position, shown) => {
    wrapper = mount(KioskScrollArea, {
      global: { plugins: [createCatalogues()] },
      props: { axis, listTestId: 'list' },
      slots: { default: '<p>x</p>' },
    })
    const list = wrapper.get('[data-testid="list"]')
    sized(list.element as HTMLElement, { position, visible: 300, whole: 800 })
    await list.trigger('scroll')
    expect(arrows()).toEqual(shown)
  })

  it('follows the window size, and hands its test ids, names and the disabled state to the arrows', async () => {
    wrapper = mount(KioskScrollArea, {
      global: { plugins: [createCatalogues()] },
      props: {
        axis: 'horizontal',
        tag: 'ul',
        listClass: 'flex',
        listTestId: 'strip',
        arrowTestIds: ['strip-left', 'strip-right'] as const,
        arrowsDisabled: true,
      },
      slots: { default: '<li>x</li>' },
    })
    const list = wrapper.get('ul[data-testid="strip"]')
    expect(list.classes()).toContain('flex')
    expect(arrows()).toEqual([])
    sized(list.element as HTMLElement, { position: 100, visible: 300, whole: 800 })
    window.dispatchEvent(new Event('resize'))
    await nextTick()
    expect(wrapper.findAll('button').map((b) => b.attributes('data-testid'))).toEqual([
      'strip-left',
      'strip-right',
    ])
    // An arrow shows only its chevron: its name says where it scrolls.
    expect(wrapper.findAll('button').map((b) => b.attributes('aria-label'))).toEqual([
      'Görgetés balra',
      'Görgetés jobbra',
    ])
    expect(wrapper.findAll('button').every((b) => b.attributes('disabled') !== undefined)).toBe(
      true,
    )
  })
})

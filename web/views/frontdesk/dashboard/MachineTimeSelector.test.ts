import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h, nextTick, ref } from 'vue'
import { createCatalogues } from '@/core/i18n'
import type { Bed } from '@/core/sales/bed-grid'
import { accessibleName, buttonsOf, outOfReach, pressTab } from '@/testing/modal-probe'
import MachineTimeSelector from './MachineTimeSelector.vue'

// The bed grid behind the dial: a bed card a cashier could still reach there.
const chosen = ref<Bed | null>(null)
const BED = { id: 'd-1', placeNumber: 3, status: 'ready', minutePrice: 100 } as Bed
const Grid = defineComponent({
  props: { large: { type: Boolean, default: false } },
  setup: (props) => () =>
    h('main', [
      h('button', { id: 'behind', onClick: () => (chosen.value = BED) }, 'bed 3'),
      h(MachineTimeSelector, {
        selectedDevice: chosen.value,
        large: props.large,
        onClose: () => (chosen.value = null),
      }),
    ]),
})

let wrapper: VueWrapper | null = null
beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  chosen.value = null
  document.body.innerHTML = ''
})

const behind = () => document.getElementById('behind')!
const dial = () => document.querySelector<HTMLElement>('[data-testid="time-selector"]')!
const settle = async () => {
  await nextTick()
  await nextTick()
}

async function openDial(large: boolean) {
  wrapper = mount(Grid, {
    props: { large },
    attachTo: document.body,
    global: { plugins: [createCatalogues()] },
  })
  behind().focus()
  behind().click()
  await settle()
}

describe.each([
  ['the minute dial', false],
  ['the large minute dial', true],
])('%s', (_dial, large) => {
  it('is a modal dialog named after the bed that takes the focus; the grid behind is out of reach', async () => {
    await openDial(large)
    expect(dial().getAttribute('role')).toBe('dialog')
    expect(dial().getAttribute('aria-modal')).toBe('true')
    expect(accessibleName(dial())).toBe('Szoláriumidő: 3. gép')
    expect(document.activeElement).toBe(dial())
    expect(outOfReach(behind())).toBe(true)
    expect(outOfReach(dial())).toBe(false)
  })

  it('keeps Tab and Shift+Tab among its own buttons', async () => {
    await openDial(large)
    const buttons = buttonsOf(dial())
    const [first, last] = [buttons[0]!, buttons[buttons.length - 1]!]
    last.focus()
    expect(pressTab()).toBe(true)
    expect(document.activeElement).toBe(first)
    expect(pressTab(true)).toBe(true)
    expect(document.activeElement).toBe(last)
  })

  const closeButton = () =>
    document.querySelector<HTMLElement>('[data-testid="time-selector-close"]')!
  const minuteButton = () =>
    document.querySelector<HTMLElement>('[data-testid="time-selector-minute"]')!
  const escape = (on: HTMLElement) =>
    on.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
  it.each([
    ['its cross', () => closeButton().click()],
    ['Escape on the dial', () => escape(dial())],
    ['Escape on a minute', () => escape(minuteButton())],
  ])('closed with %s, gives the grid and the focus back', async (_how, close) => {
    await openDial(large)
    closeButton().focus()
    close()
    await settle()
    expect(chosen.value).toBeNull()
    expect(outOfReach(behind())).toBe(false)
    expect(document.activeElement).toBe(behind())
  })
})

import { afterEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h, nextTick, ref } from 'vue'
import KioskDialog from './KioskDialog.vue'

// The kiosk screen behind a dialog, with a button a customer could reach there, and
// one dialog that can open a second one over it.
const first = ref(false)
const second = ref(false)
const dialog = (open: boolean, id: string, inner: unknown[]) =>
  h(
    KioskDialog,
    { open, titleId: `${id}-title`, testId: id },
    { default: () => [h('h2', { id: `${id}-title` }, id), ...inner] },
  )
const Screen = defineComponent({
  setup: () => () =>
    h('main', [
      h('button', { id: 'behind', onClick: () => (first.value = true) }, 'open'),
      dialog(first.value, 'first', [
        h('button', { id: 'inside', onClick: () => (second.value = true) }, 'more'),
      ]),
      dialog(second.value, 'second', []),
    ]),
})

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  first.value = false
  second.value = false
  document.body.innerHTML = ''
})

const byId = (id: string) => document.getElementById(id)!
/** Out of reach: inert where the engine has it, else hidden from assistive technology. */
const outOfReach = (el: Element) =>
  el.closest('[inert], [aria-hidden="true"]') !== null ||
  (el as HTMLElement & { inert?: boolean }).inert === true
const dialogOf = (id: string) => document.querySelector(`[data-testid="${id}"] [role="dialog"]`)!

async function show() {
  wrapper = mount(Screen, { attachTo: document.body })
  byId('behind').focus()
  first.value = true
  await nextTick()
  await nextTick()
}

describe('a kiosk dialog', () => {
  it('is a named modal dialog that holds the focus while what lies behind is out of reach', async () => {
    await show()
    const dialog = dialogOf('first')
    expect(dialog.getAttribute('aria-modal')).toBe('true')
    expect(byId(dialog.getAttribute('aria-labelledby')!).textContent).toBe('first')
    expect(document.activeElement).toBe(dialog)
    expect(outOfReach(byId('behind'))).toBe(true)
    expect(outOfReach(byId('inside'))).toBe(false)
  })

  it('gives the screen and the focus back when it closes', async () => {
    await show()
    first.value = false
    await nextTick()
    await nextTick()
    expect(outOfReach(byId('behind'))).toBe(false)
    expect(document.activeElement).toBe(byId('behind'))
  })

  it('opened over another, leaves the first out of reach until it closes itself', async () => {
    await show()
    byId('inside').focus()
    second.value = true
    await nextTick()
    await nextTick()
    expect(outOfReach(byId('inside'))).toBe(true)
    expect(document.activeElement).toBe(dialogOf('second'))

    second.value = false
    await nextTick()
    await nextTick()
    expect(outOfReach(byId('inside'))).toBe(false)
    expect(outOfReach(byId('behind'))).toBe(true)
    expect(document.activeElement).toBe(byId('inside'))
  })
})

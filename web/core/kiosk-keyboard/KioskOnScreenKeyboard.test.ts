import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { nextTick } from 'vue'
import { createCatalogues } from '@/core/i18n'
import KioskOnScreenKeyboard from './KioskOnScreenKeyboard.vue'

type Props = {
  visible: boolean
  numeric?: boolean
  anchor?: Record<string, number> | null
  onEnter?: () => void
  onClose?: () => void
}

let i18n: ReturnType<typeof createCatalogues>
let wrapper: VueWrapper | null = null

function show(props: Props = { visible: true }) {
  wrapper = mount(KioskOnScreenKeyboard, {
    props: props as never,
    global: { plugins: [i18n] },
    attachTo: document.body,
  })
  return wrapper
}
const panel = () => document.querySelector<HTMLElement>('[data-testid="kiosk-keyboard"]')
const key = (id: string) => document.querySelector<HTMLButtonElement>(`[data-key="${id}"]`)!
const byTest = (id: string) => document.querySelector<HTMLElement>(`[data-testid="${id}"]`)!

function pointer(target: Element, type: string, x = 0, y = 0) {
  const event = new PointerEvent(type, {
    bubbles: true,
    cancelable: true,
    clientX: x,
    clientY: y,
    pointerId: 1,
  })
  target.dispatchEvent(event)
  return event
}

beforeEach(() => {
  i18n = createCatalogues()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
})

describe('KioskOnScreenKeyboard', () => {
  it('shows nothing while not visible', async () => {
    const w = show({ visible: false })
    expect(panel()).toBeNull()
    await w.setProps({ visible: true })
    expect(panel()?.textContent).toContain('Billentyűzet')
    expect(byTest('kiosk-keyboard-enter').textContent).toContain('Enter')
  })

  it('reports characters, space, backspace, del and clear', async () => {
    i18n.global.locale.value = 'en'
    const w = show()
    await nextTick()
    for (const id of ['q', 'space', '@', 'backspace', 'del', 'clear']) key(id).click()
    expect(w.emitted('input')).toEqual([['q'], [' '], ['@']])
    expect(w.emitted('backspace')).toHaveLength(2)
    expect(w.emitted('clear')).toHaveLength(1)
  })

  it('sends enter and then close from the Enter button, and only close from the close button', () => {
    const order: string[] = []
    const w = show({
      visible: true,
      onEnter: () => order.push('enter'),
      onClose: () => order.push('close'),
    })
    byTest('kiosk-keyboard-enter').click()
    expect(order).toEqual(['enter', 'close'])
    // The keyboard's Enter never types a line break.
    expect(w.emitted('input')).toBeUndefined()
    order.length = 0
    byTest('kiosk-keyboard-close').click()
    expect(order).toEqual(['close'])
  })

  it('keeps the focus in the field and no press reaches the page', () => {
    const field = document.createElement('input')
    document.body.appendChild(field)
    field.focus()
    show()
    const reached: string[] = []
    const listen = (type: string) =>
      document.addEventListener(type, () => reached.push(type), { once: true })
    listen('pointerdown')
    for (const target of [
      key('a'),
      byTest('kiosk-keyboard-enter'),
      byTest('kiosk-keyboard-header'),
    ]) {
      expect(pointer(target, 'pointerdown').defaultPrevented).toBe(true)
      const down = new MouseEvent('mousedown', { bubbles: true, cancelable: true })
      target.dispatchEvent(down)
      expect(down.defaultPrevented).toBe(true)
    }
    expect(reached).toEqual([])
    expect(document.activeElement).toBe(field)
    field.remove()
  })

  it('swaps the letter layouts with the interface language while shown; the numeric pad stays', async () => {
    show()
    expect(panel()!.dataset.layout).toBe('hungarian')
    expect(key('ő')).not.toBeNull()
    i18n.global.locale.value = 'en'
    await nextTick()
    expect(panel()!.dataset.layout).toBe('latin')
    expect(document.querySelector('[data-key="ő"]')).toBeNull()
    await wrapper!.setProps({ numeric: true })
    expect(panel()!.dataset.layout).toBe('numeric')
    i18n.global.locale.value = 'hu'
    await nextTick()
    expect(panel()!.dataset.layout).toBe('numeric')
  })

  it('is dragged by its header and stays on screen', async () => {
    show()
    const start = { left: parseInt(panel()!.style.left), top: parseInt(panel()!.style.top) }
    const header = byTest('kiosk-keyboard-header')
    pointer(header, 'pointerdown', 300, 300)
    pointer(header, 'pointermove', 310, 290)
    await nextTick()
    expect([panel()!.style.left, panel()!.style.top]).toEqual([
      `${start.left + 10}px`,
      `${Math.max(12, start.top - 10)}px`,
    ])
    pointer(header, 'pointermove', 99999, 99999)
    await nextTick()
    expect([panel()!.style.left, panel()!.style.top]).toEqual([
      `${window.innerWidth - 360}px`,
      `${window.innerHeight - 120}px`,
    ])
    pointer(header, 'pointerup', 99999, 99999)
    pointer(header, 'pointermove', 300, 300)
    await nextTick()
    expect(panel()!.style.left).toBe(`${window.innerWidth - 360}px`)

    // A press on the close button is no drag.
    pointer(byTest('kiosk-keyboard-close'), 'pointerdown', 0, 0)
    pointer(header, 'pointermove', 0, 0)
    await nextTick()
    expect(panel()!.style.left).toBe(`${window.innerWidth - 360}px`)
  })

  it('moves beside a new anchor, keeps its place over a resize, and keeps it while hidden', async () => {
    const w = show()
    await w.setProps({ anchor: { left: 0, top: 20, bottom: 60, width: 100 } })
    expect([panel()!.style.left, panel()!.style.top]).toEqual(['12px', '76px'])
    const width = panel()!.style.width
    const before = { innerWidth: window.innerWidth, innerHeight: window.innerHeight }
    Object.defineProperty(window, 'innerWidth', { value: 500, configurable: true })
    window.dispatchEvent(new Event('resize'))
    await nextTick()
    expect([panel()!.style.width, panel()!.style.left, panel()!.style.top]).toEqual([
      '476px',
      '12px',
      '76px',
    ])
    expect(width).not.toBe('476px')
    Object.defineProperty(window, 'innerWidth', { value: before.innerWidth, configurable: true })
    await w.setProps({ visible: false, anchor: null })
    await w.setProps({ visible: true })
    expect([panel()!.style.left, panel()!.style.top]).toEqual(['12px', '76px'])
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import { createGestureCounter, GESTURE } from './access-gesture'
import { createCodeChecker, FIRST_LOCK_MS, FREE_ATTEMPTS } from './settings-code'

vi.mock('@/lib/settings', () => ({ buildSettings: { settingsCode: '2468' } }))

const BIG = { innerWidth: 1920, innerHeight: 1080 }
const CORNER = [1900, 20] as const

describe('access gesture', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  function counter() {
    let opened = 0
    const c = createGestureCounter(
      () => (opened += 1),
      () => false,
    )
    return { c, opened: () => opened }
  }

  it('opens the pad after five corner presses, each within 3 s of the one before', () => {
    const { c, opened } = counter()
    for (let i = 0; i < GESTURE.presses; i += 1) {
      c.press(...CORNER, BIG)
      vi.advanceTimersByTime(2900)
    }
    expect(opened()).toBe(1)
    expect(c.count).toBe(0)
  })

  it('starts over when the fifth press comes 3.5 s after the fourth', () => {
    const { c, opened } = counter()
    for (let i = 0; i < 4; i += 1) c.press(...CORNER, BIG)
    vi.advanceTimersByTime(3500)
    c.press(...CORNER, BIG)
    expect(opened()).toBe(0)
    expect(c.count).toBe(1)
  })

  it.each([
    ['a 1280 x 720 window (smaller side 720 px)', 1270, 20, { innerWidth: 1280, innerHeight: 720 }],
    ['a press 181 px from the top', 1900, 181, BIG],
    ['a press left of the corner', 1739, 20, BIG],
  ])('resets on %s', (_name, x, y, win) => {
    const { c, opened } = counter()
    for (let i = 0; i < 4; i += 1) c.press(...CORNER, BIG)
    c.press(x, y, win)
    expect(c.count).toBe(0)
    for (let i = 0; i < 4; i += 1) c.press(x, y, win)
    expect(opened()).toBe(0)
  })
})

describe('settings code checker', () => {
  it('accepts the code, refuses others, and throttles after a few wrong codes', () => {
    let now = 0
    const checker = createCodeChecker(
      () => '2468',
      () => now,
    )
    expect(checker.check('2468')).toEqual({ kind: 'ok' })
    for (let i = 0; i < FREE_ATTEMPTS; i += 1) expect(checker.check('0000').kind).toBe('wrong')
    expect(checker.check('2468')).toEqual({ kind: 'locked', waitMs: FIRST_LOCK_MS })
    now += FIRST_LOCK_MS
    expect(checker.check('1111').kind).toBe('wrong')
    expect(checker.lock()).toEqual({ kind: 'locked', waitMs: 2 * FIRST_LOCK_MS })
    now += 2 * FIRST_LOCK_MS
    expect(checker.check('2468')).toEqual({ kind: 'ok' })
    expect(checker.check('0000').kind).toBe('wrong')
    expect(checker.lock()).toBeNull()
  })

  it.each(['', '123', '12345', 'abcd'])('a build code of %j opens for nobody', (code) => {
    const checker = createCodeChecker(() => code)
    expect(checker.check(code).kind).toBe('wrong')
  })
})

describe('code pad', () => {
  beforeEach(() => {
    localStorage.clear()
    setActivePinia(createPinia())
    document.body.innerHTML = ''
  })

  async function pad() {
    const { default: Pad } = await import('./KioskEnvironmentAccessModal.vue')
    return mount(Pad, {
      props: { open: true },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
  }
  const key = (k: string, init: KeyboardEventInit = {}) => {
    const e = new KeyboardEvent('keydown', { key: k, cancelable: true, bubbles: true, ...init })
    window.dispatchEvent(e)
    return e
  }

  it('checks on the fourth digit; a wrong code is marked and the next digit starts anew', async () => {
    const wrapper = await pad()
    for (const d of '1357') key(d)
    await wrapper.vm.$nextTick()
    expect(document.querySelector('[data-testid="code-pad-wrong"]')?.textContent).toContain(
      'Hibás kód.',
    )
    key('2')
    await wrapper.vm.$nextTick()
    expect(document.querySelector('[data-testid="code-pad-wrong"]')).toBeNull()
    expect(document.querySelectorAll('[data-filled="true"]')).toHaveLength(1)
    for (const d of '468') key(d)
    expect(wrapper.emitted('authorized')).toHaveLength(1)
    wrapper.unmount()
  })

  it('Escape cancels, Enter does nothing and reaches no one, modified keys pass through', async () => {
    const wrapper = await pad()
    const page = vi.fn()
    window.addEventListener('keydown', page)
    expect(key('Enter').defaultPrevented).toBe(true)
    expect(page).not.toHaveBeenCalled()
    expect(key('1', { ctrlKey: true }).defaultPrevented).toBe(false)
    expect(key('a').defaultPrevented).toBe(false)
    expect(key('5', { repeat: true }).defaultPrevented).toBe(true)
    await wrapper.vm.$nextTick()
    expect(document.querySelectorAll('[data-filled="true"]')).toHaveLength(0)
    key('Escape')
    expect(wrapper.emitted('close')).toHaveLength(1)
    window.removeEventListener('keydown', page)
    wrapper.unmount()
  })
})

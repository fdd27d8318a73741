import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import UserShiftDraggable from './UserShiftDraggable.vue'
import { shiftDuration, shiftStart } from './shift-time'

vi.mock('@/core/session-details/CashierSessionDetailsModal.vue', async () => {
  const { defineComponent, h } = await import('vue')
  return {
    __esModule: true,
    default: defineComponent({
      props: { cashierSession: { type: Object, default: null } },
      emits: ['close'],
      setup:
        (props, { emit }) =>
        () =>
          h('button', { 'data-testid': 'session-details', onClick: () => emit('close') }, [
            String((props.cashierSession as { id?: string } | null)?.id),
          ]),
    }),
  }
})

const NOW = Date.parse('2026-12-16T12:00:00Z')
const ago = (ms: number) => new Date(NOW - ms).toISOString()
const S = 1000
const M = 60 * S
const H = 60 * M
const D = 24 * H

describe('shift time', () => {
  it.each<[string, number, string]>([
    ['days, hours and seconds', D + 3 * H + 20 * S, '1 nap, 3 óra, 20 mp'],
    ['a zero part is left out', 2 * H + 5 * S, '2 óra, 5 mp'],
    ['whole minutes keep their trailing blank', 4 * M, '4 perc '],
    ['parts of a second are dropped', 59 * M + 999, '59 perc '],
    ['a start in the future counts as well', -(3 * S), '3 mp'],
    ['no time', 0, ''],
  ])('%s', (_name, elapsed, text) => {
    expect(shiftDuration(NOW - elapsed, NOW)).toBe(text)
  })

  it('the presence start wins over the session start; nothing readable gives no time', () => {
    const presence = { presence: { start: ago(H) }, startedAt: ago(2 * H) }
    expect(shiftStart(presence)).toBe(NOW - H)
    expect(shiftStart({ presence: null, startedAt: ago(2 * H) })).toBe(NOW - 2 * H)
    expect(shiftDuration(shiftStart({}), NOW)).toBe('')
  })
})

describe('UserShiftDraggable', () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: NOW })
    setActivePinia(createPinia())
  })
  afterEach(() => {
    vi.useRealTimers()
    document.body.innerHTML = ''
  })

  const mountBadge = () =>
    mount(UserShiftDraggable, {
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })

  it.each([
    ['no session', null],
    ['an empty record', {}],
  ])('with %s: a red dot, "Nincs műszak indítva." and nothing to click', (_name, session) => {
    useAppState().setCashierSession(session)
    const wrapper = mountBadge()
    expect(wrapper.get('[data-testid="user-shift-dot"]').attributes('data-tone')).toBe('red')
    expect(wrapper.text()).toBe('Nincs műszak indítva.')
    expect(wrapper.find('button').exists()).toBe(false)
  })

  it('names the cashier, runs the clock from the presence start and opens the details', async () => {
    useAppState().setCashierSession({
      id: 'cs-1',
      startedAt: ago(5 * H),
      presence: { start: ago(D + 3 * H + 20 * S) },
      startedBy: { user: { firstName: 'Kata', lastName: 'Kiss' } },
    })
    const wrapper = mountBadge()
    expect(wrapper.get('[data-testid="user-shift-dot"]').attributes('data-tone')).toBe('green')
    expect(wrapper.text()).toContain('Kasszás: Kata Kiss')
    expect(wrapper.text()).toContain('Tervezett vége: -')
    expect(wrapper.get('[data-testid="user-shift-time"]').text()).toBe('1 nap, 3 óra, 20 mp')
    vi.advanceTimersByTime(2000)
    await flushPromises()
    expect(wrapper.get('[data-testid="user-shift-time"]').text()).toBe('1 nap, 3 óra, 22 mp')

    await wrapper.get('[data-testid="user-shift-open"]').trigger('click')
    await vi.dynamicImportSettled()
    await flushPromises()
    expect(wrapper.get('[data-testid="session-details"]').text()).toBe('cs-1')
    await wrapper.get('[data-testid="session-details"]').trigger('click')
    expect(wrapper.find('[data-testid="session-details"]').exists()).toBe(false)
  })

  it('follows the store at once and stops its clock when removed', async () => {
    const app = useAppState()
    app.setCashierSession({ id: 'cs-1', startedAt: ago(M) })
    const wrapper = mountBadge()
    expect(wrapper.text()).toContain('1 perc')
    app.setCashierSession(null)
    await flushPromises()
    expect(wrapper.text()).toBe('Nincs műszak indítva.')
    wrapper.unmount()
    expect(vi.getTimerCount()).toBe(0)
  })
})

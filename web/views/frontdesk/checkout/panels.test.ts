import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h } from 'vue'
import { i18n } from '@/core/i18n'
import type { CartPass } from '@/core/stores/cart-entries'
import UserState from './UserState.vue'
import PassState from './PassState.vue'
import { loadLastSession } from './checkout-requests'
import { lastSessionStudio, lastSessionView, strengthText } from './last-session'

vi.mock('./checkout-requests', () => ({ loadLastSession: vi.fn() }))
const lastSession = vi.mocked(loadLastSession)

const stub = (name: string, props: string[], emits: string[] = []) =>
  defineComponent({
    name,
    props: Object.fromEntries(props.map((p) => [p, p === 'barcodeChangeEnabled' ? Boolean : null])),
    emits,
    setup: (p) => () => h('div', { 'data-stub': name, 'data-props': JSON.stringify(p) }),
  })
const DetailsStub = stub('UserDetailsModal', ['userId', 'barcodeChangeEnabled'], ['close'])
const SearchStub = stub('UserSearchModal', ['open'], ['close', 'user'])
const NewPassStub = stub('NewPassModal', ['pass'], ['update', 'deleted', 'close'])
const global = {
  plugins: [i18n],
  stubs: { UserDetailsModal: DetailsStub, UserSearchModal: SearchStub, NewPassModal: NewPassStub },
}

const CUSTOMER = {
  id: 'u-1',
  firstName: 'Kovács',
  lastName: 'Anna',
  phoneNumber: '3630',
  barcode: '59',
}

beforeEach(() => {
  setActivePinia(createPinia())
  lastSession.mockReset()
})

describe('the customer panel', () => {
  it.each([
    ['without e-mail', {}, ['badge-no-email'], ['badge-email-verified', 'badge-email-unverified']],
    [
      'with an unverified e-mail',
      { email: 'a@b.hu' },
      ['badge-email-unverified'],
      ['badge-no-email'],
    ],
    [
      'with a verified e-mail',
      { email: 'a@b.hu', emailVerified: true },
      ['badge-email-verified'],
      ['badge-no-email'],
    ],
  ])('%s', async (_name, fields, shown, hidden) => {
    lastSession.mockResolvedValue(null)
    const wrapper = mount(UserState, { props: { user: { ...CUSTOMER, ...fields } }, global })
    await flushPromises()
    for (const id of shown) expect(wrapper.find(`[data-testid="${id}"]`).exists()).toBe(true)
    for (const id of hidden) expect(wrapper.find(`[data-testid="${id}"]`).exists()).toBe(false)
    expect(lastSession).toHaveBeenCalledWith('u-1')
  })

  it('shows the last session, and "Nem található korábbi szolizás." when it cannot be read', async () => {
    lastSession.mockResolvedValueOnce({
      createdAt: new Date().toISOString(),
      seconds: 600,
      device: { placeNumber: 2, name: 'Szolárium 2', intensity: 0 },
      checkout: { createdByEmployee: { studio: { name: 'Napfény Buda' } } },
    })
    const wrapper = mount(UserState, { props: { user: CUSTOMER }, global })
    await flushPromises()
    const chips = wrapper.get('[data-testid="last-session-chips"]')
    expect(chips.text()).toContain('Napfény Buda')
    expect(chips.text()).toContain('2 · Szolárium 2')
    expect(wrapper.get('[data-testid="last-session-when"]').text()).toBe('ma')
    expect(wrapper.get('[data-testid="last-session-strength"]').text()).toBe('-')

    lastSession.mockRejectedValueOnce(new Error('offline'))
    await wrapper.setProps({ user: { ...CUSTOMER, id: 'u-2' } })
    await flushPromises()
    expect(wrapper.get('[data-testid="last-session-chips"]').text()).toContain(
      'Nem található korábbi szolizás.',
    )
  })

  // A bed without its place number (or a session without its bed's name) leaves no
  // separator behind, in the wide chips nor in the narrow list.
  it.each([
    ['place number and name', '3 · Szolárium 3', { placeNumber: 3, name: 'Szolárium 3' }],
    ['place number 0', '0 · Szolárium 0', { placeNumber: 0, name: 'Szolárium 0' }],
    ['no place number', 'Szolárium 3', { name: 'Szolárium 3' }],
    ['an empty place number', 'Szolárium 3', { placeNumber: null, name: 'Szolárium 3' }],
    ['no name', '3', { placeNumber: 3 }],
  ])('the bed with %s reads "%s"', async (_name, bed, device) => {
    const session = { createdAt: new Date().toISOString(), seconds: 300, device }
    expect(lastSessionView(session).bed).toBe(bed)
    lastSession.mockResolvedValueOnce(session)
    const wrapper = mount(UserState, { props: { user: CUSTOMER }, global, attachTo: document.body })
    await flushPromises()
    expect(wrapper.get('[data-testid="last-session-bed"]').text()).toBe(bed)
    await wrapper.get('[data-testid="last-session-button"]').trigger('click')
    await flushPromises()
    expect(document.querySelector('[data-testid="last-session-list-bed"]')?.textContent).toBe(bed)
    wrapper.unmount()
  })

  it('shows no bed chip for a session without its bed', async () => {
    lastSession.mockResolvedValueOnce({ createdAt: new Date().toISOString(), seconds: 300 })
    const wrapper = mount(UserState, { props: { user: CUSTOMER }, global })
    await flushPromises()
    expect(wrapper.find('[data-testid="last-session-bed"]').exists()).toBe(false)
    expect(wrapper.get('[data-testid="last-session-chips"]').text()).not.toContain('·')
  })

  it('takes the customer off without opening the details; the row opens them', async () => {
    lastSession.mockResolvedValue(null)
    const wrapper = mount(UserState, { props: { user: CUSTOMER }, global })
    await wrapper.get('[data-testid="user-state-remove"]').trigger('click')
    expect(wrapper.emitted('user')).toEqual([[{ user: null }]])
    expect(wrapper.find('[data-stub="UserDetailsModal"]').exists()).toBe(false)
    await wrapper.get('[data-testid="user-state-customer"]').trigger('click')
    expect(
      JSON.parse(wrapper.get('[data-stub="UserDetailsModal"]').attributes('data-props')!),
    ).toEqual({
      userId: 'u-1',
      barcodeChangeEnabled: true,
    })
  })

  it('a guest card asks for the search and loads no session', async () => {
    const wrapper = mount(UserState, { props: { user: null }, global })
    await wrapper.get('[data-testid="user-state-guest"]').trigger('click')
    expect(wrapper.emitted('search')).toHaveLength(1)
    expect(lastSession).not.toHaveBeenCalled()
  })

  it.each([
    [{ studio: { name: 'A' }, device: { studio: { name: 'B' } } }, 'A'],
    [{ device: { studio: { name: 'B' } }, checkout: { studio: { name: 'C' } } }, 'B'],
    [{ studio: { name: '' }, checkout: { studio: { name: 'C' } } }, 'C'],
    [{}, ''],
  ])('the studio of %j is "%s"', (session, name) => {
    expect(lastSessionStudio(session)).toBe(name)
  })

  it.each([
    [4, '4-ös erősség'],
    [0, '-'],
    [undefined, '-'],
  ])('intensity %s reads "%s"', (intensity, text) => {
    expect(strengthText(intensity)).toBe(text)
  })
})

describe('the pass panel', () => {
  const own: CartPass = { id: 'p1', isUsable: true, currentBalance: 600 }
  const sold: CartPass = { id: 'n1', new: true, isUsable: true }
  const unusable: CartPass = { id: 'n2', new: true, isUsable: false }
  const mountPanel = (props: Record<string, unknown> = {}) =>
    mount(PassState, {
      props: { viewState: 'devices', passes: [own, sold, unusable], user: CUSTOMER, ...props },
      global,
    })
  const newPassProp = (wrapper: ReturnType<typeof mountPanel>) =>
    JSON.parse(wrapper.get('[data-stub="NewPassModal"]').attributes('data-props')!).pass

  it('opens only a usable new pass, and removes it by its index', async () => {
    const wrapper = mountPanel()
    const cards = wrapper.findAll('[data-testid="pass-state-pass"]')
    await cards[0]!.trigger('click')
    await cards[2]!.trigger('click')
    expect(newPassProp(wrapper)).toBeNull()
    await cards[1]!.trigger('click')
    expect(newPassProp(wrapper)).toMatchObject({ id: 'n1' })
    wrapper.getComponent(NewPassStub).vm.$emit('deleted')
    await flushPromises()
    expect(wrapper.emitted('remove-pass')).toEqual([[{ pass: sold, index: 1 }]])
    expect(newPassProp(wrapper)).toBeNull()
  })

  it('a sale with a customer shows the pass grid; disabled while it is shown', async () => {
    const wrapper = mountPanel()
    await wrapper.get('[data-testid="pass-state-buy"]').trigger('click')
    expect(wrapper.emitted('state')).toEqual([[{ state: 'passes' }]])
    await wrapper.setProps({ viewState: 'passes' })
    expect(wrapper.get('[data-testid="pass-state-buy"]').attributes('disabled')).toBeDefined()
  })

  it('without a customer asks for one first, then the grid once the cart has them', async () => {
    const wrapper = mountPanel({ user: null })
    await wrapper.get('[data-testid="pass-state-buy"]').trigger('click')
    expect(wrapper.emitted('state')).toBeUndefined()
    const search = wrapper.getComponent(SearchStub)
    expect(search.props('open')).toBe(true)
    search.vm.$emit('user', { user: CUSTOMER })
    await flushPromises()
    expect(wrapper.emitted('user')).toEqual([[{ user: CUSTOMER }]])
    expect(search.props('open')).toBe(false)
    // The dashboard may still be asking for the PIN: no grid yet.
    expect(wrapper.emitted('state')).toBeUndefined()
    await wrapper.setProps({ user: CUSTOMER })
    expect(wrapper.emitted('state')).toEqual([[{ state: 'passes' }]])
  })
})

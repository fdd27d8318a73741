import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h } from 'vue'
import { useCheckoutState } from '@/core/stores/checkout-state'
import { useKioskState } from '@/core/stores/kiosk-state'
import KioskCustomerDialogs from './KioskCustomerDialogs.vue'

// The dialogs themselves have their own tests; here they are shells that say
// whether they are open and report what the real ones would.
const shell = (name: string, events: string[]) =>
  defineComponent({
    name,
    props: { open: Boolean },
    emits: ['close', ...events],
    setup: (props) => () => h('div', { 'data-name': name, 'data-open': String(props.open) }),
  })
const stubs = {
  KioskExpiredPasses: shell('KioskExpiredPasses', ['history']),
  KioskPassHistoryModal: shell('KioskPassHistoryModal', []),
  KioskLoginModal: shell('KioskLoginModal', ['authenticated', 'guest', 'ageRejected']),
  KioskExitConfirm: shell('KioskExitConfirm', ['confirm']),
}

let wrapper: VueWrapper<InstanceType<typeof KioskCustomerDialogs>> | null = null
beforeEach(() => setActivePinia(createPinia()))
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
})

function show() {
  wrapper = mount(KioskCustomerDialogs, {
    props: { expired: [], expiredDescriptionKey: 'x', userId: 7 },
    global: { stubs },
  })
  return wrapper
}
const dialog = (name: keyof typeof stubs) => wrapper!.findComponent({ name })
const isOpen = (name: keyof typeof stubs) => dialog(name).props('open') as boolean

describe('KioskCustomerDialogs', () => {
  it('a login makes the customer the kiosk’s and the purchase’s and closes the login', async () => {
    show().vm.openLogin()
    await wrapper!.vm.$nextTick()
    expect(isOpen('KioskLoginModal')).toBe(true)
    dialog('KioskLoginModal').vm.$emit('authenticated', { id: 5, fullName: 'Kiss Anna' })
    await wrapper!.vm.$nextTick()
    expect(useKioskState().user?.id).toBe(5)
    expect(useCheckoutState().user?.id).toBe(5)
    expect(isOpen('KioskLoginModal')).toBe(false)
    expect(wrapper!.emitted()).not.toHaveProperty('guest')
  })

  it.each([
    ['KioskLoginModal', 'openLogin', 'guest', 'guest'],
    ['KioskLoginModal', 'openLogin', 'ageRejected', 'ageRejected'],
    ['KioskExitConfirm', 'openExit', 'confirm', 'exit'],
  ] as const)(
    '%s: "%s" then "%s" closes it and tells the screen "%s"',
    async (name, opener, event, told) => {
      show().vm[opener]()
      await wrapper!.vm.$nextTick()
      dialog(name).vm.$emit(event)
      await wrapper!.vm.$nextTick()
      expect(isOpen(name)).toBe(false)
      expect(wrapper!.emitted(told)).toHaveLength(1)
    },
  )

  it('a pass tapped among the expired ones opens its history over them', async () => {
    show().vm.openExpired()
    await wrapper!.vm.$nextTick()
    dialog('KioskExpiredPasses').vm.$emit('history', { id: 'p1' })
    await wrapper!.vm.$nextTick()
    expect(isOpen('KioskExpiredPasses')).toBe(true)
    expect(isOpen('KioskPassHistoryModal')).toBe(true)
    expect(dialog('KioskPassHistoryModal').vm.$attrs).toMatchObject({
      pass: { id: 'p1' },
      'user-id': 7,
    })
  })
})

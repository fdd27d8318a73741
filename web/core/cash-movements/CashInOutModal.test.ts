import { beforeEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h, nextTick } from 'vue'
import { useAppState } from '@/core/stores/app-state'
import CashInOutModal from './CashInOutModal.vue'

// The form dialog itself is the kit's; this is about when it may be open.
const FormStub = defineComponent({
  props: { isOpen: Boolean },
  emits: ['close'],
  setup: (props) => () => h('div', { 'data-open': String(props.isOpen) }),
})

function session(owner: string) {
  return { id: 'cs-1', startedBy: { userId: owner } }
}

function mountDialog(open: boolean) {
  return mount(CashInOutModal, {
    props: { open },
    global: { stubs: { ModalForm: FormStub } },
  })
}

const shown = (wrapper: ReturnType<typeof mountDialog>) =>
  wrapper.find('[data-open]').attributes('data-open')

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  useAppState().setUser({ id: 'u-1' } as never)
})

describe('the cash movement dialog', () => {
  it.each([
    ['the owner of the open session', session('u-1'), 'true', 0],
    ['another user while a session is open', session('u-2'), 'false', 1],
    ['anyone while no session is open', null, 'false', 1],
  ])('asked to open by %s', (_case, open, expected, closes) => {
    useAppState().setCashierSession(open)
    const wrapper = mountDialog(true)
    expect(shown(wrapper)).toBe(expected)
    // A flag that could not open the dialog is handed back cleared.
    expect(wrapper.emitted('close') ?? []).toHaveLength(closes)
  })

  it('stays open when the session changes hands meanwhile, until it is closed', async () => {
    const app = useAppState()
    app.setCashierSession(session('u-1'))
    const wrapper = mountDialog(false)
    await wrapper.setProps({ open: true })
    expect(shown(wrapper)).toBe('true')
    app.setCashierSession(session('u-2'))
    await nextTick()
    expect(shown(wrapper)).toBe('true')
    wrapper.findComponent(FormStub).vm.$emit('close')
    await nextTick()
    expect(shown(wrapper)).toBe('false')
    expect(wrapper.emitted('close')).toHaveLength(1)
  })
})

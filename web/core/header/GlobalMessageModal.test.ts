import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { useToast } from '@/core/components'

const failing = new Set<string>()
vi.mock('@/services/api-client', () => ({
  apiClient: {
    get: vi.fn(async (path: string) => {
      if (failing.has(`GET ${path}`)) throw new Error('500')
      return { body: { globalMessage: 'Régi' } }
    }),
    post: vi.fn(async (path: string, body: { globalMessage: string }) => {
      if (failing.has(`POST ${path}`)) throw new Error('500')
      return { body: { globalMessage: body.globalMessage } }
    }),
  },
}))

const { default: GlobalMessageModal } = await import('./GlobalMessageModal.vue')
const PATH = '/studio/current/global-message'
// A manager's token: realm_access.roles = ["manager"].
const TOKEN = `x.${btoa(JSON.stringify({ realm_access: { roles: ['manager'] } }))}.y`

beforeEach(() => {
  failing.clear()
  setActivePinia(createPinia())
  useAppState().setMockJwt(TOKEN)
  useToast().dismiss()
})
afterEach(() => {
  document.body.innerHTML = ''
})

async function opened() {
  const wrapper = mount(GlobalMessageModal, {
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await wrapper.get('[data-testid="global-message-button"]').trigger('click')
  await flushPromises()
  return wrapper
}
const lastToast = () => useToast().toasts.value.at(-1)?.title
const field = () =>
  document.querySelector<HTMLTextAreaElement>('[data-testid="global-message-text"]')

describe('global message dialog', () => {
  it('loads the message, and says so when loading fails', async () => {
    expect(field()).toBeNull()
    const wrapper = await opened()
    expect(field()?.value).toBe('Régi')
    wrapper.unmount()
    failing.add(`GET ${PATH}`)
    const again = await opened()
    expect(lastToast()).toBe('Nem sikerült betölteni a globális üzenetet')
    again.unmount()
  })

  it('keeps the dialog open after a failed save, and deletes with an empty save', async () => {
    const events: unknown[] = []
    const listener = (e: Event) => events.push((e as CustomEvent).detail)
    document.addEventListener('studioGlobalMessageChanged', listener)
    const wrapper = await opened()
    failing.add(`POST ${PATH}`)
    document.querySelector<HTMLButtonElement>('[data-testid="global-message-save"]')!.click()
    await flushPromises()
    expect(lastToast()).toBe('Nem sikerült menteni a globális üzenetet')
    expect(field()).not.toBeNull()
    expect(events).toEqual([])

    failing.clear()
    document.querySelector<HTMLButtonElement>('[data-testid="global-message-delete"]')!.click()
    await flushPromises()
    expect(lastToast()).toBe('Globális üzenet törölve')
    expect(events).toEqual([{ globalMessage: '' }])
    document.removeEventListener('studioGlobalMessageChanged', listener)
    wrapper.unmount()
  })

  it('is not offered to a cashier', () => {
    useAppState().setMockJwt(
      `x.${btoa(JSON.stringify({ realm_access: { roles: ['employee'] } }))}.y`,
    )
    const wrapper = mount(GlobalMessageModal, { global: { plugins: [createCatalogues()] } })
    expect(wrapper.find('[data-testid="global-message-button"]').exists()).toBe(false)
  })
})

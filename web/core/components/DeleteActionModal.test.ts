import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { REFRESH_DATA_TABLE_EVENT } from '@/services/api-service'
import { ApiFailure } from '@/services/api-client'
import DeleteActionModal from './DeleteActionModal.vue'
import { resetToasts, useToast } from './use-toast'

let refreshes = 0
const onRefresh = () => (refreshes += 1)
beforeEach(() => {
  setActivePinia(createPinia())
  resetToasts()
  refreshes = 0
  document.addEventListener(REFRESH_DATA_TABLE_EVENT, onRefresh)
})
afterEach(() => {
  document.removeEventListener(REFRESH_DATA_TABLE_EVENT, onRefresh)
  document.body.innerHTML = ''
})

function refused(message: string) {
  return new ApiFailure('answer', 'HTTP 400', {
    status: 400,
    body: { message },
    headers: {},
  } as never)
}

async function confirmWith(submitCallable: () => unknown) {
  const wrapper = mount(DeleteActionModal, {
    props: { open: true, submitCallable, errorToast: true },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  document.querySelector<HTMLButtonElement>('[data-testid="delete-action-confirm"]')!.click()
  await flushPromises()
  return wrapper
}

describe('the confirmation with an action of its own', () => {
  it.each([
    [
      'a request that succeeds',
      () => Promise.resolve({}),
      ['submit', 'close'],
      1,
      'Sikeres rögzítés',
    ],
    ['a refused request', () => Promise.reject(refused('Nem lehet.')), [], 0, 'Nem lehet.'],
    ['a plain function', () => undefined, [], 0, undefined],
  ])('%s', async (_case, action, events, reloads, toastText) => {
    const wrapper = await confirmWith(action)
    expect(Object.keys(wrapper.emitted())).toEqual(expect.arrayContaining(events))
    if (events.length === 0) expect(wrapper.emitted('close')).toBeUndefined()
    expect(refreshes).toBe(reloads)
    const shown = useToast().toasts.value[0]
    if (toastText === undefined) expect(shown).toBeUndefined()
    else expect(`${shown?.title} ${String(shown?.description)}`).toContain(toastText)
    wrapper.unmount()
  })
})

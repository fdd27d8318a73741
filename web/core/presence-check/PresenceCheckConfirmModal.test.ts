import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { resetToasts, useToast } from '@/core/components/use-toast'
import { useAppState } from '@/core/stores/app-state'
import { stubFetch, type StubAnswer } from '@/services/testing/fetch-stub'
import SseHandler from '@/core/startup/SseHandler.vue'
import { presenceCheckFor } from './presence-check'

// The stream itself is the channel's own concern; here only its window events matter.
vi.mock('@/services/sse-handler', () => ({ openSyncEventChannel: () => undefined }))

describe('which presence check a station answers', () => {
  it.each<[string, unknown, unknown, string | null]>([
    ['its own user', { presenceCheckId: 'pc-1', userId: '12' }, '12', 'pc-1'],
    [
      'a numeric user id for the logged-in "12"',
      { presenceCheckId: 'pc-1', userId: 12 },
      '12',
      'pc-1',
    ],
    ['inside payload', { payload: { presenceCheckId: 'pc-2', userId: 'a-1' } }, 'a-1', 'pc-2'],
    ['another user', { presenceCheckId: 'pc-1', userId: '13' }, '12', null],
    ['no check id', { userId: '12' }, '12', null],
    ['no user in the check', { presenceCheckId: 'pc-1' }, '12', null],
    ['nobody logged in', { presenceCheckId: 'pc-1', userId: '12' }, undefined, null],
    ['no record', 'pc-1', '12', null],
  ])('%s', (_name, detail, me, id) => {
    expect(presenceCheckFor(detail, me)?.presenceCheckId ?? null).toBe(id)
  })
})

// The handler fetches the dialog with the first check; fetched once here, it then comes at once.
beforeAll(() => import('./PresenceCheckConfirmModal.vue'))

const CONFIRM = (id: string) => `/cashier-sessions/presence-checks/${id}/confirm`
let wrapper: VueWrapper | undefined

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  app.setMockJwt('t')
  app.setUser({ id: '12' })
  resetToasts()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
})

async function mountHandler(answer: (path: string) => StubAnswer) {
  const fetch = stubFetch((call) => answer(call.path))
  wrapper = mount(SseHandler, {
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  return fetch
}

async function push(detail: unknown) {
  window.dispatchEvent(new CustomEvent('cashier_presence_check', { detail }))
  await flushPromises()
}

const dialog = () => document.querySelector('[data-testid="presence-check"]')
const confirmButton = () =>
  document.querySelector<HTMLButtonElement>('[data-testid="presence-check-confirm"]')!
const toasts = () => useToast().toasts.value.map((t) => [t.title, t.description, t.variant])

describe('presence check dialog', () => {
  it('opens only for the logged-in user and shows the newest check', async () => {
    await mountHandler(() => ({ body: {} }))
    await push({ presenceCheckId: 'pc-0', userId: 13, requestedAt: '2026-03-02T07:05:00' })
    expect(dialog()).toBeNull()
    await push({ presenceCheckId: 'pc-1', userId: 12, requestedAt: '2026-03-02T07:05:00' })
    expect(document.body.textContent).toContain('Jelenlét ellenőrzés')
    expect(document.body.textContent).toContain('Erősítsd meg, hogy még a kasszánál vagy.')
    expect(dialog()!.textContent).toContain('Itt vagy még?')
    expect(dialog()!.textContent).toContain('2026-03-02 07:05:00')
    await push({ payload: { presenceCheckId: 'pc-2', userId: '12' } })
    expect(document.querySelector('[data-testid="presence-check-requested"]')!.textContent).toBe(
      '-',
    )
  })

  it('a check that comes before the profile waits for it, and opens only for its user', async () => {
    useAppState().setUser({})
    await mountHandler(() => ({ body: {} }))
    await push({ presenceCheckId: 'pc-0', userId: '13' })
    await push({ presenceCheckId: 'pc-1', userId: '12', requestedAt: '2026-03-02T07:05:00' })
    await push({ presenceCheckId: 'pc-2', userId: '13' })
    expect(dialog()).toBeNull()
    useAppState().setUser({ id: '12' })
    await flushPromises()
    expect(dialog()!.textContent).toContain('2026-03-02 07:05:00')
  })

  it('confirms the shown check once, with the reaction time, and closes', async () => {
    const fetch = await mountHandler(() => ({ body: { elapsedSeconds: 4 } }))
    await push({ presenceCheckId: 'pc-1', userId: '12' })
    fetch.calls.length = 0
    confirmButton().click()
    confirmButton().click()
    await flushPromises()
    const posts = fetch.calls.filter((c) => c.method === 'POST')
    expect(posts.map((c) => c.path)).toEqual([CONFIRM('pc-1')])
    expect(posts[0]!.body).toBeUndefined()
    expect(toasts()).toEqual([['Jelenlét visszaigazolva', 'Reakcióidő: 4 mp', undefined]])
    expect(dialog()).toBeNull()
  })

  it('a confirmation without a reaction time has no description', async () => {
    await mountHandler(() => ({ body: {} }))
    await push({ presenceCheckId: 'pc-1', userId: '12' })
    confirmButton().click()
    await flushPromises()
    expect(toasts()).toEqual([['Jelenlét visszaigazolva', undefined, undefined]])
  })

  it('a failed confirmation keeps the check for another try', async () => {
    let fail = true
    const fetch = await mountHandler(() =>
      fail ? { status: 500, body: { message: 'x' } } : { body: { elapsedSeconds: 9 } },
    )
    await push({ presenceCheckId: 'pc-1', userId: '12' })
    confirmButton().click()
    await flushPromises()
    expect(toasts()).toEqual([
      ['Nem sikerült visszaigazolni a jelenlétet', undefined, 'destructive'],
    ])
    expect(dialog()).not.toBeNull()
    expect(confirmButton().disabled).toBe(false)
    fail = false
    confirmButton().click()
    await flushPromises()
    expect(fetch.calls.filter((c) => c.method === 'POST')).toHaveLength(2)
    expect(dialog()).toBeNull()
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'

const calls: Array<{ method: string; path: string; body?: unknown }> = []
let sendFails = false

vi.mock('@/services/api-client', () => ({
  apiClient: {
    post: vi.fn(async (path: string, body?: unknown) => {
      calls.push({ method: 'POST', path, body })
      if (path === '/message-board/send' && sendFails) throw new Error('503')
      if (path === '/message-board/send') return { body: { id: 9, text: 'Új üzenet', user: {} } }
      return {
        body: [
          {
            id: 1,
            text: 'Első',
            important: true,
            read: false,
            user: {},
            createdAt: new Date(Date.now() - 5 * 60_000).toISOString(),
          },
        ],
      }
    }),
    delete: vi.fn(async () => ({ body: [] })),
  },
}))

const { default: MessageBoard } = await import('./MessageBoard.vue')

beforeEach(() => {
  calls.length = 0
  sendFails = false
})
afterEach(() => {
  document.body.innerHTML = ''
})

const mountBoard = (props: Record<string, unknown> = {}) =>
  mount(MessageBoard, {
    props,
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })

describe('message board', () => {
  it.each([
    [{ unreadCount: 0 }, null],
    [{ unreadCount: 150 }, '99+'],
    [{ unreadCount: 150, hasImportantMessage: true }, '!'],
  ])('badge for %o is %s', async (props, text) => {
    const wrapper = mountBoard(props)
    await flushPromises()
    const badge = wrapper.find('[data-testid="message-board-badge"]')
    expect(badge.exists() ? badge.text() : null).toBe(text)
    expect(wrapper.find('.board-ring').exists()).toBe(text === '!')
    wrapper.unmount()
  })

  it('loads at mount, sends from five characters and clears the field even after a failure', async () => {
    const wrapper = mountBoard({ open: true })
    await flushPromises()
    expect(calls[0]).toEqual({ method: 'POST', path: '/message-board', body: undefined })
    const text = document.querySelector<HTMLInputElement>('[data-testid="message-board-text"]')!
    const send = document.querySelector<HTMLButtonElement>('[data-testid="message-board-send"]')!
    text.value = 'Szia'
    text.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(send.disabled).toBe(true)
    text.value = 'Szia!'
    text.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(send.disabled).toBe(false)
    sendFails = true
    send.click()
    await flushPromises()
    expect(calls.at(-1)).toEqual({
      method: 'POST',
      path: '/message-board/send',
      body: { text: 'Szia!', important: false },
    })
    expect(text.value).toBe('')
    expect(document.querySelectorAll('[data-testid="message-board-message"]')).toHaveLength(1)
    wrapper.unmount()
  })

  it('says how long ago a message came in the interface language', async () => {
    const wrapper = mountBoard({ open: true })
    await flushPromises()
    const message = document.querySelector('[data-testid="message-board-message"]')!
    expect(message.textContent).toContain('5 perccel ezelőtt')
    expect(message.textContent).not.toContain('ago')
    wrapper.unmount()
  })
})

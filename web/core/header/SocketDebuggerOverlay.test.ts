import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import type { EventSourceLike } from '@/services/sse-handler'
import SocketDebuggerOverlay from './SocketDebuggerOverlay.vue'

class FakeSource implements EventSourceLike {
  readyState = 1
  onopen: EventSourceLike['onopen'] = null
  onerror: EventSourceLike['onerror'] = null
  closed = false
  readonly listeners = new Map<string, (event: MessageEvent) => void>()
  constructor(readonly url: string) {}
  addEventListener(type: string, listener: (event: MessageEvent) => void) {
    this.listeners.set(type, listener)
  }
  close() {
    this.closed = true
  }
  push(data: string) {
    this.listeners.get('socket_message')?.(new MessageEvent('socket_message', { data }))
  }
}

let sources: FakeSource[] = []
const createSource = (url: string) => {
  const s = new FakeSource(url)
  sources.push(s)
  return s
}

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('kestrow-local-instance-url', 'http://127.0.0.1:24015')
  setActivePinia(createPinia())
  sources = []
})
afterEach(() => {
  document.body.innerHTML = ''
})

describe('socket debugger', () => {
  it('holds one stream only while open, lists masked entries and the connection error', async () => {
    useAppState().setCompany({ id: 'c-9' } as never)
    const wrapper = mount(SocketDebuggerOverlay, { props: { open: false, createSource } })
    expect(sources).toHaveLength(0)
    expect(wrapper.text()).toBe('')

    await wrapper.setProps({ open: true })
    expect(sources).toHaveLength(1)
    expect(sources[0]!.url).toBe('http://127.0.0.1:24015/sync/sse?companyId=c-9')
    expect(wrapper.text()).toContain('Waiting for SSE messages...')

    sources[0]!.push('socket_message:incoming:{"type":"employee_auth","token":"eyJhb.cd.ef"}')
    sources[0]!.onerror?.call(undefined as never, new Event('error'))
    await flushPromises()
    const lines = wrapper.findAll('[data-testid="debugger-entry"]').map((e) => e.text())
    expect(lines).toHaveLength(2)
    expect(lines[0]).toMatch(/^\[\d{2}:\d{2}:\d{2}\.\d{3}\] incoming: /)
    expect(lines[0]).toContain('[REDACTED]')
    expect(lines[0]).not.toContain('eyJhb')
    expect(lines[1]).toMatch(/system: SSE connection error$/)

    await wrapper.setProps({ open: false })
    expect(sources[0]!.closed).toBe(true)
    await wrapper.setProps({ open: true })
    expect(sources).toHaveLength(2)
    wrapper.unmount()
    expect(sources[1]!.closed).toBe(true)
  })

  it('toggles follow mode from its header button', async () => {
    const wrapper = mount(SocketDebuggerOverlay, { props: { open: true, createSource } })
    const follow = wrapper.get('[data-testid="debugger-follow"]')
    expect(follow.text()).toBe('Follow: ON')
    await follow.trigger('click')
    expect(follow.text()).toBe('Follow: OFF')
    await wrapper.get('[data-testid="debugger-close"]').trigger('click')
    expect(wrapper.emitted('close')).toHaveLength(1)
  })
})

import { beforeEach, describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import { FakeSource } from '@/services/testing/fake-event-source'
import { LOG_ENTRY_LIMIT, LOG_STREAM_EVENTS } from '@/views/backoffice/settings/system-logs'
import type { EntryOrder } from './side-features'
import { useDebugStream, type DebugStream, type DebugStreamOptions } from './use-debug-stream'

const NOW = new Date(2026, 2, 1, 14, 5, 9, 42)

let sources: FakeSource[] = []

function mountStream(options: Partial<DebugStreamOptions> = {}) {
  let stream!: DebugStream
  const Host = defineComponent({
    setup() {
      stream = useDebugStream({
        events: LOG_STREAM_EVENTS,
        unnamed: true,
        limit: LOG_ENTRY_LIMIT,
        order: 'newest-first',
        opened: (url) => `Connected to ${url}`,
        failed: () => ({ direction: 'error', content: 'broken' }),
        createSource: (url) => {
          const s = new FakeSource(url)
          sources.push(s)
          return s
        },
        now: () => NOW,
        ...options,
      })
      stream.open()
      return () => h('div')
    },
  })
  const wrapper = mount(Host)
  const lines = () =>
    stream.entries.value.map((e) => `[${e.timestamp}] ${e.direction}: ${e.content}`)
  return { wrapper, stream, source: sources.at(-1)!, lines }
}

beforeEach(() => {
  localStorage.clear()
  localStorage.setItem('kestrow-local-instance-url', 'http://127.0.0.1:24015')
  setActivePinia(createPinia())
  sources = []
})

describe('live stream view', () => {
  it('lists the opening, named and unnamed events newest first, masked, and closes with its screen', () => {
    useAppState().setCompany({ id: 'c-9' } as never)
    const { wrapper, source, lines } = mountStream()
    expect(source.url).toBe('http://127.0.0.1:24015/sync/sse?companyId=c-9')
    expect([...source.listeners.keys()]).toEqual([...LOG_STREAM_EVENTS, 'message'])
    expect(lines()).toEqual([
      '[14:05:09.042] system: Connected to http://127.0.0.1:24015/sync/sse?companyId=c-9',
    ])

    source.emit('socket_message', 'socket_message:incoming:hello')
    source.emit('message', 'plain words')
    source.emit('device_status', '{"deviceId":7}')
    source.emit('employee_auth', '{"employeeId":"e-1","token":"eyJhbGciOi.eyJzdWIi.c2ln"}')
    source.fail(0)
    expect(lines().slice(0, 5)).toEqual([
      '[14:05:09.042] error: broken',
      '[14:05:09.042] employee_auth: {"employeeId":"e-1","token":"[REDACTED]"}',
      '[14:05:09.042] device_status: {"deviceId":7}',
      '[14:05:09.042] message: plain words',
      '[14:05:09.042] incoming: hello',
    ])

    wrapper.unmount()
    expect(source.closed).toBe(true)
  })

  it.each<[string, number, EntryOrder, string, string]>([
    ['the logs screen', LOG_ENTRY_LIMIT, 'newest-first', 'e300', 'e1'],
    ['the header debugger', 500, 'oldest-first', 'e1', 'e500'],
  ])('%s keeps its newest %i entries', (_name, limit, order, first, last) => {
    const { lines, source } = mountStream({ limit, order, opened: undefined })
    for (let i = 0; i <= limit; i++) source.emit('socket_message', `e${i}`)
    const shown = lines()
    expect(shown).toHaveLength(limit)
    expect(shown[0]).toMatch(new RegExp(` socket_message: ${first}$`))
    expect(shown.at(-1)).toMatch(new RegExp(` socket_message: ${last}$`))
  })

  it('opens one stream at a time and ignores a closed one', () => {
    const { stream, source, lines } = mountStream({ opened: undefined })
    stream.open()
    expect(sources).toHaveLength(1)
    stream.close()
    source.emit('user_auth', '{}')
    expect(lines()).toEqual([])
    stream.open()
    expect(sources).toHaveLength(2)
    expect(source.closed).toBe(true)
  })
})

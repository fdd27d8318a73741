// A stand-in for the web view's server-sent-events client, driven by the test.
import type { EventSourceLike } from '../sse-handler'

export class FakeSource implements EventSourceLike {
  readyState = 0
  onopen: EventSourceLike['onopen'] = null
  onerror: EventSourceLike['onerror'] = null
  closed = false
  readonly listeners = new Map<string, ((e: MessageEvent) => void)[]>()
  constructor(readonly url: string) {}
  addEventListener(type: string, listener: (e: MessageEvent) => void) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener])
  }
  close() {
    this.closed = true
    this.readyState = 2
  }
  open() {
    this.readyState = 1
    this.onopen?.call(undefined as never, new Event('open'))
  }
  /** The stream client's own failure: CONNECTING means it retries itself, CLOSED that it gave up. */
  fail(state: 0 | 2) {
    this.readyState = state
    this.onerror?.call(undefined as never, new Event('error'))
  }
  emit(type: string, data: string) {
    for (const l of this.listeners.get(type) ?? []) l(new MessageEvent(type, { data }))
  }
}

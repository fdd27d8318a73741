// The page's one stream of real-time events from the local data service. Each
// event of a known name is parsed and re-sent as a window event of the same
// name, so screens listen with addEventListener and never touch the stream.
import { Environment } from './environment'

export const SYNC_SSE_PATH = '/sync/sse'

/** The event names that are re-sent; every other name (and unnamed data) is ignored. */
export const SYNC_EVENTS = [
  'user_auth',
  'employee_auth',
  'frontend',
  'message_board_message',
  'device_reservation',
  'device_status',
  'cashier_presence_check',
] as const

export type SyncEventName = (typeof SYNC_EVENTS)[number]

/** Delays before reopening a stream that the stream client gave up on. */
export const REOPEN_FIRST_DELAY_MS = 1000
export const REOPEN_MAX_DELAY_MS = 30_000

const CLOSED = 2

/** What the channel needs of the web view's server-sent-events client. */
export interface EventSourceLike {
  readonly readyState: number
  onopen: ((this: never, ev: Event) => unknown) | null
  onerror: ((this: never, ev: Event) => unknown) | null
  addEventListener(type: string, listener: (event: MessageEvent) => void): void
  close(): void
}

export type EventSourceFactory = (url: string) => EventSourceLike

const browserEventSource: EventSourceFactory = (url) =>
  new EventSource(url, { withCredentials: false }) as unknown as EventSourceLike

/**
 * Re-sends one parsed event as a window event. Only the name is logged: the
 * data can hold a staff member's access token (`employee_auth`).
 */
export function handleMessage(name: string, data: unknown): void {
  console.log(`[SerialPort]: Message received ${name}`)
  window.dispatchEvent(new CustomEvent(name, { detail: data }))
}

export interface SyncEventChannelOptions {
  url?: string
  createSource?: EventSourceFactory
}

export class SyncEventChannel {
  private source: EventSourceLike | null = null
  private everOpened = false
  private failureLogged = false
  private reopenTimer: ReturnType<typeof setTimeout> | null = null
  private failedReopens = 0
  private stopped = false
  private readonly url: string
  private readonly createSource: EventSourceFactory

  constructor(options: SyncEventChannelOptions = {}) {
    this.url = options.url ?? Environment.getLocalInstanceEndpoint(SYNC_SSE_PATH)
    this.createSource = options.createSource ?? browserEventSource
  }

  open(): void {
    if (this.stopped || this.source) return
    const source = this.createSource(this.url)
    this.source = source
    for (const name of SYNC_EVENTS) {
      source.addEventListener(name, (event) => this.receive(name, event))
    }
    source.onopen = () => {
      if (this.source !== source) return
      this.everOpened = true
      this.failedReopens = 0
      console.log('Connected to sync SSE')
    }
    source.onerror = (event) => {
      if (this.source !== source) return
      if (!this.everOpened && !this.failureLogged) {
        this.failureLogged = true
        console.error('Failed to connect to server', event)
      }
      // A dropped connection or an unreachable service: the stream client
      // reconnects by itself. It gives up for good (CLOSED) on an error status
      // or a wrong content type, which a service that is still starting can
      // answer; then the stream is reopened here, with growing pauses.
      if (source.readyState === CLOSED) this.scheduleReopen()
    }
  }

  /** Ends the stream for good (tests, and a page that goes away). */
  close(): void {
    this.stopped = true
    if (this.reopenTimer !== null) clearTimeout(this.reopenTimer)
    this.reopenTimer = null
    this.source?.close()
    this.source = null
  }

  get connected(): boolean {
    return this.source !== null && this.source.readyState === 1
  }

  private scheduleReopen() {
    this.source?.close()
    this.source = null
    if (this.stopped || this.reopenTimer !== null) return
    const delay = Math.min(REOPEN_FIRST_DELAY_MS * 2 ** this.failedReopens, REOPEN_MAX_DELAY_MS)
    this.failedReopens += 1
    this.reopenTimer = setTimeout(() => {
      this.reopenTimer = null
      this.open()
    }, delay)
  }

  private receive(name: SyncEventName, event: MessageEvent) {
    let data: unknown
    try {
      data = JSON.parse(String(event.data))
    } catch {
      return // not JSON: dropped without notice
    }
    handleMessage(name, data)
  }
}

let channel: SyncEventChannel | null = null

/** Opens the page's stream once; later calls return the same channel. */
export function openSyncEventChannel(options: SyncEventChannelOptions = {}): SyncEventChannel {
  if (!channel) {
    channel = new SyncEventChannel(options)
    channel.open()
  }
  return channel
}

/** The page's channel, or null before it was opened. */
export function syncEventChannel(): SyncEventChannel | null {
  return channel
}

/** Closes and forgets the page's channel (tests). */
export function closeSyncEventChannel(): void {
  channel?.close()
  channel = null
}

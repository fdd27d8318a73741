// The bed dashboard's own subscription to the local data service's event
// stream, for the company's bed states. Unlike the page channel it closes a
// failed stream itself and opens it again after a fixed pause, without limit,
// so the cards come back to life as soon as the service is reachable again.
import { Environment } from './environment'
import { SYNC_SSE_PATH, type EventSourceFactory, type EventSourceLike } from './sse-handler'

export const DASHBOARD_STREAM_REOPEN_MS = 1000

export interface DashboardStreamDeps {
  createSource: EventSourceFactory
  setTimer: (run: () => void, ms: number) => unknown
  clearTimer: (timer: unknown) => void
}

export const dashboardStreamDeps: DashboardStreamDeps = {
  createSource: (url) =>
    new EventSource(url, { withCredentials: false }) as unknown as EventSourceLike,
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
}

export function dashboardStreamUrl(companyId: string): string {
  return `${Environment.getLocalInstanceEndpoint(SYNC_SSE_PATH)}?companyId=${encodeURIComponent(companyId)}`
}

/**
 * Opens the stream of `companyId`; `onStatus` gets the text of each
 * `device_status` event (unnamed messages count as such). Returns the close function.
 */
export function openDashboardStream(
  companyId: string,
  onStatus: (data: string) => void,
  deps: DashboardStreamDeps = dashboardStreamDeps,
): () => void {
  const url = dashboardStreamUrl(companyId)
  let source: EventSourceLike | null = null
  let timer: unknown = null
  let closed = false

  const open = () => {
    timer = null
    if (closed) return
    const current = deps.createSource(url)
    source = current
    const receive = (event: MessageEvent) => {
      if (!closed && source === current) onStatus(String(event.data))
    }
    current.addEventListener('device_status', receive)
    current.addEventListener('message', receive)
    current.onerror = () => {
      if (closed || source !== current) return
      current.close()
      source = null
      timer = deps.setTimer(open, DASHBOARD_STREAM_REOPEN_MS)
    }
  }

  // A page that goes away (reload, navigation) gives its connection back at once; a
  // stream left to the browser to drop can hold one of the few it allows per host.
  const close = () => {
    window.removeEventListener('pagehide', close)
    closed = true
    if (timer !== null) deps.clearTimer(timer)
    timer = null
    if (source) {
      source.onerror = null
      source.close()
    }
    source = null
  }
  window.addEventListener('pagehide', close)
  open()
  return close
}

// The TV window's own subscription to the local data service's event stream.
// The window mounts no page-wide channel, so the machine list opens this one for
// as long as it is shown; the stream client reconnects by itself.
import { Environment } from '@/services/environment'
import { SYNC_SSE_PATH, type EventSourceLike } from '@/services/sse-handler'
import { isRecord } from './machines'

export type MachineSourceFactory = (url: string) => EventSourceLike

export const machineStreamDeps: { createSource: MachineSourceFactory } = {
  createSource: (url) =>
    new EventSource(url, { withCredentials: false }) as unknown as EventSourceLike,
}

export function machineStreamUrl(companyId: string, studioId: string): string {
  const params = new URLSearchParams()
  if (companyId !== '') params.set('companyId', companyId)
  if (studioId !== '') params.set('studioId', studioId)
  const query = params.toString()
  return Environment.getLocalInstanceEndpoint(SYNC_SSE_PATH) + (query ? `?${query}` : '')
}

/** Opens the stream; `onValue` gets each parsed message. Returns the close function. */
export function openMachineStream(
  companyId: string,
  studioId: string,
  onValue: (value: unknown) => void,
): () => void {
  const source = machineStreamDeps.createSource(machineStreamUrl(companyId, studioId))
  let closed = false
  const read = (named: boolean) => (event: MessageEvent) => {
    if (closed) return
    let value: unknown
    try {
      value = JSON.parse(String(event.data))
    } catch (error) {
      console.error('Machine SSE error:', error)
      return
    }
    if (named && !(isRecord(value) && 'type' in value)) {
      value = { type: 'device_status', payload: value }
    }
    onValue(value)
  }
  source.addEventListener('message', read(false))
  source.addEventListener('device_status', read(true))
  source.onerror = (event) => {
    if (!closed) console.error('Machine SSE error:', event)
  }
  return () => {
    closed = true
    source.onerror = null
    source.close()
  }
}

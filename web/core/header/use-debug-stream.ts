// A live view of the local data service's event stream for troubleshooting, on a
// connection of its own beside the page's event channel: the header's socket debugger
// and the system logs screen each hold one while they are shown. Every entry is masked
// before it is listed (staff tokens travel in `employee_auth`).
import { getCurrentScope, onScopeDispose, ref, type Ref } from 'vue'
import { useAppState } from '@/core/stores/app-state'
import { Environment } from '@/services/environment'
import {
  SYNC_SSE_PATH,
  type EventSourceFactory,
  type EventSourceLike,
} from '@/services/sse-handler'
import { idText } from './header-state'
import {
  addEntry,
  debugEntry,
  entryOfStreamEvent,
  type DebugEntry,
  type EntryOrder,
} from './side-features'

/** What an unnamed message is listed as. */
export const UNNAMED_EVENT = 'message'

export interface DebugStreamOptions {
  /** The named events listed. */
  events: readonly string[]
  /** Lists unnamed messages too, under `message`. */
  unnamed?: boolean
  limit: number
  order: EntryOrder
  /** The content of the `system` entry listed when the stream opens; none without it. */
  opened?: (url: string) => string
  /** The entry a connection error lists. */
  failed: () => { direction: string; content: string }
  createSource?: EventSourceFactory
  now?: () => Date
}

export interface DebugStream {
  /** The entries listed so far, in the order they are shown. */
  entries: Ref<DebugEntry[]>
  /** Opens the stream unless it is open. */
  open(): void
  close(): void
  /** Called after every entry added (the debugger follows the end of its list). */
  onEntry(listener: () => void): void
}

const browserSource: EventSourceFactory = (url) =>
  new EventSource(url) as unknown as EventSourceLike

/** The stream's address: the local instance's `/sync/sse`, for the chosen company when known. */
export function debugStreamUrl(companyId: unknown): string {
  const url = new URL(Environment.getLocalInstanceEndpoint(SYNC_SSE_PATH))
  const company = idText(companyId)
  if (company !== '') url.searchParams.set('companyId', company)
  return url.toString()
}

/**
 * The stream is opened by `open` and ended by `close` or when the caller's component
 * goes away; the stream client reconnects by itself after an error.
 */
export function useDebugStream(options: DebugStreamOptions): DebugStream {
  const app = useAppState()
  const entries = ref<DebugEntry[]>([])
  const now = options.now ?? (() => new Date())
  const listeners: Array<() => void> = []
  let source: EventSourceLike | null = null

  function add(entry: DebugEntry) {
    addEntry(entries.value, entry, options.limit, options.order)
    for (const listener of listeners) listener()
  }

  function open() {
    if (source) return
    const url = debugStreamUrl(app.company?.id)
    const mine = (options.createSource ?? browserSource)(url)
    source = mine
    const listen = (name: string, as: string) =>
      mine.addEventListener(name, (event) => {
        if (source === mine) add(entryOfStreamEvent(as, event.data, now()))
      })
    for (const name of options.events) listen(name, name)
    if (options.unnamed) listen(UNNAMED_EVENT, UNNAMED_EVENT)
    mine.onerror = () => {
      if (source !== mine) return
      const { direction, content } = options.failed()
      add(debugEntry(direction, content, now()))
    }
    if (options.opened) add(debugEntry('system', options.opened(url), now()))
  }

  function close() {
    source?.close()
    source = null
  }

  if (getCurrentScope()) onScopeDispose(close)
  return { entries, open, close, onEntry: (listener) => listeners.push(listener) }
}

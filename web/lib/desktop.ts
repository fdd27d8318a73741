// The one door from the page to the desktop program. Inside a window of the
// desktop program the native side injects window.__ORVANTA_BRIDGE__ before any
// script runs; in a plain browser it is absent and every call here says so
// instead of failing obscurely, so screens can degrade.

export interface OrvantaBridge {
  readonly label: string
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>
  listen(event: string, handler: (payload: unknown) => void): () => void
}

declare global {
  interface Window {
    __ORVANTA_BRIDGE__?: OrvantaBridge
  }
}

/** Native events the page may listen to; payloads are one JSON string each. */
export const DesktopEvent = {
  commandOutput: 'command-output',
  stdinBarcode: 'stdin-barcode',
} as const

export type DesktopEventName = (typeof DesktopEvent)[keyof typeof DesktopEvent]

export const NOT_IN_DESKTOP = 'not in the desktop program'

/** Raised for every call made outside the desktop program. */
export class DesktopUnavailableError extends Error {
  constructor() {
    super(NOT_IN_DESKTOP)
    this.name = 'DesktopUnavailableError'
  }
}

/** A desktop command that answered with an error; `message` is the native text unchanged. */
export class DesktopCommandError extends Error {
  readonly command: string
  constructor(command: string, text: string) {
    super(text)
    this.name = 'DesktopCommandError'
    this.command = command
  }
}

function bridge(): OrvantaBridge | undefined {
  if (typeof window === 'undefined') return undefined
  const candidate = window.__ORVANTA_BRIDGE__
  return candidate && typeof candidate.invoke === 'function' ? candidate : undefined
}

/** True inside a window of the desktop program. The bridge exists before any page
 *  script runs and never appears later, so this answer holds for the page's life. */
export function isDesktop(): boolean {
  return bridge() !== undefined
}

/** The label of this desktop window (`main`, `tv-screen`); empty in a browser. */
export function windowLabel(): string {
  return bridge()?.label ?? ''
}

function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason
  if (reason instanceof Error) return reason.message
  try {
    return JSON.stringify(reason) ?? String(reason)
  } catch {
    return String(reason)
  }
}

/** Calls a desktop command (or `plugin:<plugin>|<operation>`) and resolves with its JSON answer. */
export async function invoke<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const b = bridge()
  if (!b) throw new DesktopUnavailableError()
  try {
    return (await b.invoke(cmd, args)) as T
  } catch (reason) {
    throw new DesktopCommandError(cmd, errorText(reason))
  }
}

/**
 * Subscribes to a native event; returns the unsubscribe function. Outside the
 * desktop program no event can ever arrive, so this subscribes to nothing and
 * returns a no-op. A window without the permission to listen gets the refusal
 * as a DesktopCommandError.
 */
export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const b = bridge()
  if (!b) return () => {}
  let off: () => void
  try {
    off = b.listen(event, handler)
  } catch (reason) {
    throw new DesktopCommandError(`listen:${event}`, errorText(reason))
  }
  let done = false
  return () => {
    if (done) return
    done = true
    off()
  }
}

/** Listens to an event whose payload is one string (`command-output`, `stdin-barcode`). */
export function listenText(event: DesktopEventName, handler: (text: string) => void): () => void {
  return listen(event, (payload) => {
    if (typeof payload === 'string') handler(payload)
  })
}

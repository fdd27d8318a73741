// A stand-in for the desktop program's page bridge, injected by tests only
// (Vitest directly, Chromium through page.addInitScript). It answers each
// command from a script, records every call, and lets the test push the native
// events `stdin-barcode` and `command-output`.
//
// installDesktopBridgeFake must stay self-contained (no imports, no outer
// variables): Playwright serialises its source into the page.

/** How the fake answers one command. */
export type ScriptedAnswer =
  { result: unknown; delayMs?: number } | { error: string; delayMs?: number } | { hang: true }

export interface DesktopBridgeFakeOptions {
  label?: string
  /** Answers by command name; a command without an entry is unknown to the fake. */
  answers?: Record<string, ScriptedAnswer | ScriptedAnswer[]>
  /** Whether this window may listen to native events (only `main` may, by default). */
  canListen?: boolean
}

export interface RecordedCall {
  cmd: string
  args: Record<string, unknown>
}

export interface DesktopBridgeFakeControl {
  calls: RecordedCall[]
  /** Replaces the answer of one command; a list is used one entry per call, the last one repeating. */
  setAnswer(cmd: string, answer: ScriptedAnswer | ScriptedAnswer[]): void
  /** Delivers a native event to every current listener of that name. */
  emit(event: string, payload: unknown): void
  listenerCount(event: string): number
}

export function installDesktopBridgeFake(
  options: DesktopBridgeFakeOptions = {},
): DesktopBridgeFakeControl {
  const label = options.label ?? 'main'
  const canListen = options.canListen ?? label === 'main'
  const answers: Record<string, ScriptedAnswer[]> = {}
  const used: Record<string, number> = {}
  const listeners = new Map<string, Set<(payload: unknown) => void>>()
  const calls: RecordedCall[] = []

  const setAnswer = (cmd: string, answer: ScriptedAnswer | ScriptedAnswer[]) => {
    answers[cmd] = Array.isArray(answer) ? answer : [answer]
    used[cmd] = 0
  }
  for (const [cmd, answer] of Object.entries(options.answers ?? {})) setAnswer(cmd, answer)

  const next = (cmd: string): ScriptedAnswer | undefined => {
    const list = answers[cmd]
    if (!list || list.length === 0) return undefined
    const index = Math.min(used[cmd] ?? 0, list.length - 1)
    used[cmd] = (used[cmd] ?? 0) + 1
    return list[index]
  }

  const bridge = {
    label,
    invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
      // The native side hands over a JSON copy; so does the fake, so a test never
      // sees later changes the page makes to its own objects.
      const copy = JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>
      calls.push({ cmd, args: copy })
      const answer = next(cmd)
      if (!answer) return Promise.reject(`Command ${cmd} not found`)
      if ('hang' in answer) return new Promise<unknown>(() => {})
      const settle = (): Promise<unknown> =>
        'error' in answer
          ? Promise.reject(answer.error)
          : Promise.resolve(JSON.parse(JSON.stringify(answer.result ?? null)))
      if (!answer.delayMs) return settle()
      return new Promise<unknown>((resolve, reject) => {
        setTimeout(() => settle().then(resolve, reject), answer.delayMs)
      })
    },
    listen(event: string, handler: (payload: unknown) => void): () => void {
      if (!canListen) throw `event.listen not allowed on window "${label}"`
      let set = listeners.get(event)
      if (!set) {
        set = new Set()
        listeners.set(event, set)
      }
      const own = (payload: unknown) => handler(payload)
      set.add(own)
      return () => {
        listeners.get(event)?.delete(own)
      }
    },
  }

  const control: DesktopBridgeFakeControl = {
    calls,
    setAnswer,
    emit(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload)
    },
    listenerCount(event) {
      return listeners.get(event)?.size ?? 0
    },
  }

  const w = window as unknown as Record<string, unknown>
  w.__ORVANTA_BRIDGE__ = Object.freeze(bridge)
  w.__ORVANTA_BRIDGE_FAKE__ = control
  return control
}

/** Removes the fake again (Vitest, between tests). */
export function removeDesktopBridgeFake(): void {
  const w = window as unknown as Record<string, unknown>
  delete w.__ORVANTA_BRIDGE__
  delete w.__ORVANTA_BRIDGE_FAKE__
}

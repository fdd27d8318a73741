// One shared state per page: which local stacks have a newer image that is not
// deployed yet, whether a check runs, and which stack is being redeployed.
//
// A check pulls the image, so the pull that found a newer digest is also the
// last one to see a difference: every later check compares the pulled image
// with itself and answers "no update" although the running service still uses
// the old one. A found update therefore stays pending until its service was
// redeployed, and the pending set is kept in storage so that a reload (or a
// restart of the program) does not forget it either.
import { computed, shallowRef, type ComputedRef, type Ref } from 'vue'
import { invoke } from '@/lib/desktop'
import { parseJson } from '@/core/stores/storage'
import { stackUpdateTargets, type StackUpdateTarget } from './stack-targets'

export const PENDING_STACK_UPDATES_KEY = 'kestrow_pendingStackUpdates'
export const HOURLY_CHECK_MS = 60 * 60 * 1000

interface ImageCheckResult {
  hasUpdate?: unknown
}

function loadPending(): ReadonlySet<string> {
  let text: string | null = null
  try {
    text = localStorage.getItem(PENDING_STACK_UPDATES_KEY)
  } catch {
    return new Set()
  }
  if (text === null) return new Set()
  const parsed = parseJson(text)
  if (!parsed.ok || !Array.isArray(parsed.value)) return new Set()
  const known = new Set(stackUpdateTargets().map((t) => t.stack))
  return new Set(parsed.value.filter((v): v is string => typeof v === 'string' && known.has(v)))
}

function storePending(value: ReadonlySet<string>): void {
  try {
    if (value.size === 0) localStorage.removeItem(PENDING_STACK_UPDATES_KEY)
    else localStorage.setItem(PENDING_STACK_UPDATES_KEY, JSON.stringify([...value]))
  } catch {
    // A full or refused storage only costs the memory across a reload.
  }
}

interface SharedState {
  pending: Ref<ReadonlySet<string>>
  checking: Ref<boolean>
  redeploying: Ref<string | null>
  hourly: ReturnType<typeof setInterval> | null
}

let shared: SharedState | null = null

function state(): SharedState {
  shared ??= {
    pending: shallowRef(loadPending()),
    checking: shallowRef(false),
    redeploying: shallowRef<string | null>(null),
    hourly: null,
  }
  return shared
}

function publish(next: Set<string>): void {
  state().pending.value = next
  storePending(next)
}

function targetOf(stack: string): StackUpdateTarget {
  const target = stackUpdateTargets().find((t) => t.stack === stack)
  if (!target) throw new Error(`not an updatable stack: ${stack}`)
  return target
}

async function checkForUpdates(): Promise<void> {
  const s = state()
  if (s.checking.value) return
  s.checking.value = true
  try {
    const targets = stackUpdateTargets()
    const outcomes = await Promise.allSettled(
      targets.map((t) => invoke<ImageCheckResult>('pull_and_check_image', { image: t.image })),
    )
    const next = new Set(s.pending.value)
    outcomes.forEach((outcome, i) => {
      if (outcome.status === 'fulfilled' && outcome.value?.hasUpdate === true) {
        next.add(targets[i]!.stack)
      }
    })
    publish(next)
  } catch {
    // Never fails: a check that could not run leaves the pending set as it was.
  } finally {
    s.checking.value = false
  }
}

async function deploy(stack: string, pullFirst: boolean): Promise<void> {
  const s = state()
  const target = targetOf(stack)
  s.redeploying.value = stack
  try {
    if (pullFirst) await invoke('pull_and_check_image', { image: target.image })
    await invoke('redeploy_service', { image: target.image, serviceName: target.serviceName })
    const next = new Set(s.pending.value)
    next.delete(stack)
    publish(next)
  } finally {
    s.redeploying.value = null
  }
}

async function redeployAllPending(): Promise<void> {
  for (const stack of [...state().pending.value]) await deploy(stack, false)
}

function startHourlyCheck(): void {
  const s = state()
  if (s.hourly !== null) return
  s.hourly = setInterval(() => void checkForUpdates(), HOURLY_CHECK_MS)
  void checkForUpdates()
}

function stopHourlyCheck(): void {
  const s = state()
  if (s.hourly === null) return
  clearInterval(s.hourly)
  s.hourly = null
}

export function useStackUpdates() {
  const s = state()
  return {
    pendingUpdates: computed(() => s.pending.value) as ComputedRef<ReadonlySet<string>>,
    checkingUpdates: computed(() => s.checking.value),
    redeployingStack: computed(() => s.redeploying.value),
    checkForUpdates,
    redeployStack: (stack: string) => deploy(stack, false),
    fetchAndRedeployStack: (stack: string) => deploy(stack, true),
    redeployAllPending,
    startHourlyCheck,
    stopHourlyCheck,
  }
}

/** Forgets the page's shared state (tests only). */
export function resetStackUpdatesForTests(): void {
  if (shared?.hourly) clearInterval(shared.hourly)
  shared = null
}

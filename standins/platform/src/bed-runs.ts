// The tanning beds as the platform runs them. A paid purchase's bed sessions become
// tanning sessions, queued on their beds in the order they were paid. A free bed
// takes the first one waiting: the customer undresses (preparation, or until the
// cashier presses "Indítás"), the bed tans for the session's seconds, cools down and
// then waits to be cleaned; once the cleaning is confirmed it is free for the next.
// Every change of a bed goes out on the event stream (`device_status`), which the
// front desk and the TV screen follow; the bed record carries the same figures for
// whoever loads it afresh. The phases follow the platform's clock, so a test moves
// the clock instead of waiting.
import { randomUUID } from 'node:crypto'
import type { Platform } from './platform-types.ts'
import type { Entity, Store } from './store.ts'
import { amountOf, CHECKOUTS } from './money-records.ts'

export const TANNING_SESSIONS = 'browning-sessions'
const CART_SESSIONS = 'checkout-sessions'
const DEFAULT_PREPARATION_S = 120
const DEFAULT_COOLING_S = 180
const TICKET_ZONE = 'Europe/Budapest'

type Phase = 'preparation' | 'browning' | 'cooling' | 'cleaning'

interface Run {
  sessionId: string
  phase: Phase
  /** When the phase began, seconds since the epoch by the platform's clock. */
  since: number
  /** How long the phase lasts; cleaning lasts until it is confirmed. */
  seconds: number
}

const isoAt = (seconds: number) => new Date(seconds * 1000).toISOString()

function secondsOf(value: unknown, fallback: number): number {
  const n = Number(value)
  return value !== undefined && value !== null && Number.isFinite(n) && n >= 0 ? n : fallback
}

/** The studio's day a record was made on, as the studio's clock reads it. */
function studioDay(iso: unknown): string {
  const at = new Date(String(iso ?? ''))
  return Number.isNaN(at.getTime()) ? '' : at.toLocaleDateString('sv-SE', { timeZone: TICKET_ZONE })
}

/**
 * The next ticket number of a studio's day: the bed sessions sold there today are
 * numbered in turn from 1, across every station and purchase.
 */
export function nextTicketNumber(store: Store, studioId: unknown, nowIso: string): number {
  const today = studioDay(nowIso)
  let last = 0
  for (const s of store.all(CART_SESSIONS)) {
    if (studioDay(s.createdAt) !== today) continue
    const checkout = store.find(CHECKOUTS, String(s.checkoutId ?? ''))
    if (String(checkout?.studioId ?? '') !== String(studioId ?? '')) continue
    last = Math.max(last, amountOf(s.sequenceNumber))
  }
  return last + 1
}

/** Those waiting for the bed, first paid first. */
function waitingFor(store: Store, bedId: string): Entity[] {
  return store
    .all(TANNING_SESSIONS)
    .filter((s) => s.queuedAt && s.status === 'created' && String(s.deviceId) === bedId)
    .sort((a, b) => String(a.queuedAt).localeCompare(String(b.queuedAt)))
}

/** Queues the paid purchase's bed sessions as tanning sessions; each only once. */
export function queueTanning(p: Platform, checkout: Entity): Entity[] {
  const at = isoAt(p.now())
  const user = (checkout.user ?? null) as Entity | null
  const made: Entity[] = []
  for (const s of p.store.all(CART_SESSIONS)) {
    if (String(s.checkoutId) !== String(checkout.id) || s.browningSessionId) continue
    const device = (s.device ?? {}) as Entity
    const record = p.store.create(TANNING_SESSIONS, {
      id: randomUUID(),
      studioId: checkout.studioId ?? null,
      checkoutId: checkout.id,
      status: 'created',
      createdAt: at,
      queuedAt: at,
      user: user ? { id: user.id, firstName: user.firstName, lastName: user.lastName } : null,
      userId: user?.id ?? null,
      device: { id: device.id, name: device.name, placeNumber: device.placeNumber ?? null },
      deviceId: device.id,
      seconds: amountOf(s.seconds),
      price: amountOf(s.price),
      sequenceNumber: s.sequenceNumber ?? null,
      usages: Array.isArray(s.usages) ? s.usages : [],
    })
    s.browningSessionId = record.id
    made.push(record)
  }
  if (made.length > 0) p.tick()
  return made
}

interface BedControl {
  /** "Indítás" during the undressing: the bed starts tanning now. */
  press(bedId: string): void
  /** Emergency stop: the session ends and the bed must be cleaned. */
  stop(bedId: string): void
}

const control = new WeakMap<Platform, BedControl>()

export function bedControl(p: Platform): BedControl | undefined {
  return control.get(p)
}

export function registerBedRuns(p: Platform): void {
  const runs = new Map<string, Run>()
  /** What each bed last announced, so only changes go out. */
  const announced = new Map<string, string>()
  p.onReset(() => {
    runs.clear()
    announced.clear()
  })

  const session = (id: string) => p.store.find(TANNING_SESSIONS, id)

  const phaseLength = (bed: Entity, run: Run, phase: Phase): number => {
    if (phase === 'preparation') return secondsOf(bed.preparationSeconds, DEFAULT_PREPARATION_S)
    if (phase === 'browning') return amountOf(session(run.sessionId)?.seconds)
    if (phase === 'cooling') return secondsOf(bed.coolingSeconds, DEFAULT_COOLING_S)
    return Number.POSITIVE_INFINITY
  }

  const enter = (bed: Entity, run: Run, phase: Phase, at: number) => {
    run.phase = phase
    run.since = at
    run.seconds = phaseLength(bed, run, phase)
    const s = session(run.sessionId)
    // The bed's browning time is the running session's own, so whoever plans the
    // session's phases (the TV screen) plans the minutes that were sold.
    if (phase === 'preparation' && s) bed.lastSeconds = amountOf(s.seconds)
    if (phase === 'browning' && s) {
      s.status = 'started'
      s.startedAt = isoAt(at)
    }
    if (phase === 'cooling' && s) {
      s.status = 'ended'
      s.endedAt = isoAt(at)
    }
    if (phase === 'cleaning') bed.lastEnteredCleaningAt = isoAt(at)
  }

  const NEXT: Record<Phase, Phase | null> = {
    preparation: 'browning',
    browning: 'cooling',
    cooling: 'cleaning',
    cleaning: null,
  }

  /** The seconds until the bed is free for one more customer. */
  const waitingSeconds = (bed: Entity, run: Run | undefined, queue: Entity[], now: number) => {
    let left = 0
    if (run && run.phase !== 'cleaning') {
      left += Math.max(0, run.seconds - (now - run.since))
      for (let ph = NEXT[run.phase]; ph && ph !== 'cleaning'; ph = NEXT[ph])
        left += phaseLength(bed, run, ph)
    }
    for (const s of queue)
      left +=
        secondsOf(bed.preparationSeconds, DEFAULT_PREPARATION_S) +
        amountOf(s.seconds) +
        secondsOf(bed.coolingSeconds, DEFAULT_COOLING_S)
    return Math.round(left)
  }

  const announce = (bed: Entity, run: Run | undefined, queue: Entity[], now: number) => {
    const elapsed = run && run.phase !== 'cleaning' ? Math.max(0, now - run.since) : 0
    const remaining =
      run && run.phase !== 'cleaning' ? Math.max(0, run.seconds - (now - run.since)) : 0
    const running = run ? session(run.sessionId) : undefined
    bed.remaining = Math.round(remaining)
    bed.elapsed = Math.round(elapsed)
    bed.queue = queue.map((s) => ({
      id: s.id,
      sequenceNumber: s.sequenceNumber,
      seconds: s.seconds,
      user: s.user,
    }))
    bed.browningSession = running
      ? { id: running.id, sequenceNumber: running.sequenceNumber }
      : null
    bed.waitingSeconds = waitingSeconds(bed, run, queue, now)
    const key = `${String(bed.status)}|${run?.phase ?? ''}|${run?.sessionId ?? ''}|${queue.length}`
    if (announced.get(String(bed.id)) === key) return
    announced.set(String(bed.id), key)
    p.push('device_status', {
      deviceId: bed.id,
      status: bed.status,
      remaining: bed.remaining,
      elapsed: bed.elapsed,
      queue: bed.queue,
      ...(bed.lastEnteredCleaningAt ? { lastEnteredCleaningAt: bed.lastEnteredCleaningAt } : {}),
      ...(running ? { sequenceNumber: running.sequenceNumber } : {}),
      // The bed as it runs the session: its browning time and the lengths of its other
      // phases, which the event itself does not carry.
      device: {
        id: bed.id,
        placeNumber: bed.placeNumber ?? null,
        ...(amountOf(bed.lastSeconds) > 0 ? { lastSeconds: amountOf(bed.lastSeconds) } : {}),
        preparationSeconds: secondsOf(bed.preparationSeconds, DEFAULT_PREPARATION_S),
        coolingSeconds: secondsOf(bed.coolingSeconds, DEFAULT_COOLING_S),
        ...(bed.cleaningSeconds !== undefined ? { cleaningSeconds: bed.cleaningSeconds } : {}),
      },
    })
  }

  const advance = (bedId: string, now: number) => {
    const bed = p.store.find('devices', bedId)
    if (!bed) {
      runs.delete(bedId)
      return
    }
    let run = runs.get(bedId)
    // The cleaning confirmed (the bed is ready again): the bed is free.
    if (run?.phase === 'cleaning' && bed.status === 'ready') {
      runs.delete(bedId)
      run = undefined
    }
    let queue = waitingFor(p.store, bedId)
    if (!run && queue.length > 0 && bed.status === 'ready') {
      const next = queue[0]!
      run = { sessionId: String(next.id), phase: 'preparation', since: now, seconds: 0 }
      next.status = 'starting'
      enter(bed, run, 'preparation', now)
      runs.set(bedId, run)
      queue = queue.slice(1)
    }
    // A clock moved far on passes several phases at once, each from where the last ended.
    while (run && now - run.since >= run.seconds) {
      const next = NEXT[run.phase]
      if (!next) break
      enter(bed, run, next, run.since + run.seconds)
    }
    if (run) bed.status = run.phase
    announce(bed, run, queue, now)
  }

  p.onTick(() => {
    const now = p.now()
    const beds = new Set(runs.keys())
    for (const s of p.store.all(TANNING_SESSIONS))
      if (s.queuedAt && s.status === 'created') beds.add(String(s.deviceId))
    for (const id of beds) advance(id, now)
  })

  control.set(p, {
    press(bedId) {
      const run = runs.get(bedId)
      const bed = p.store.find('devices', bedId)
      if (run?.phase !== 'preparation' || !bed) return
      enter(bed, run, 'browning', p.now())
      advance(bedId, p.now())
    },
    stop(bedId) {
      const run = runs.get(bedId)
      const bed = p.store.find('devices', bedId)
      if (!run || run.phase === 'cleaning' || !bed) return
      const s = session(run.sessionId)
      if (s && s.status !== 'ended') {
        s.status = 'ended'
        s.endedAt = isoAt(p.now())
      }
      enter(bed, run, 'cleaning', p.now())
      advance(bedId, p.now())
    },
  })
}

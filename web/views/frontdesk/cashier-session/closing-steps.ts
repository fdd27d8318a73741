// Where the closing screen stands after the close: salary, deficit, the wait
// while the station finishes, and the farewell. Pure, so the order of the steps
// can be read and tested apart from the screen.

export const COUNTDOWN_SECONDS = 120

/** A deficit over the studio's tolerance must be paid in; equal to it is within. */
export function deficitOverTolerance(deficit: number, maxDiff: unknown): boolean {
  const tolerance = Math.abs(Number(maxDiff) || 0)
  return Math.abs(Number(deficit) || 0) > tolerance
}

/** Minutes and seconds of the countdown, two digits each: 120 → "02:00". */
export function countdownText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds))
  const pad = (n: number) => String(n).padStart(2, '0')
  return `${pad(Math.floor(s / 60))}:${pad(s % 60)}`
}

export type ClosedStep = 'salary' | 'deficitPending' | 'deficit' | 'waiting' | 'done'

export interface ClosedState {
  skipped: boolean
  verified: boolean
  deficitLoaded: boolean
  overTolerance: boolean
  countdown: number
}

/**
 * The step of a closed session. A skipped salary waits for the deficit before
 * going on: until it is known, neither the prompt nor the farewell may show.
 */
export function closedStep(s: ClosedState): ClosedStep {
  if (!s.skipped && !s.verified) return 'salary'
  if (s.skipped && !s.verified && !s.deficitLoaded) return 'deficitPending'
  if (s.skipped && !s.verified && s.overTolerance) return 'deficit'
  return s.countdown > 0 ? 'waiting' : 'done'
}

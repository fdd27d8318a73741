// Jobs the root starts once per page inside the desktop program (never in the
// TV-screen window): the hourly stack image check in every mode and, on a
// kiosk, the redeploy of pending stacks every night at local midnight.
import type { AppMode } from '@/services/models'

export const DAY_MS = 24 * 60 * 60 * 1000

export interface StackUpdateJobs {
  startHourlyCheck(): void
  redeployAllPending(): Promise<void>
}

/** The next local midnight after `now` (the local date plus one day at 00:00:00). */
export function nextLocalMidnight(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1, 0, 0, 0, 0)
}

/** Starts the jobs; the result stops them again (tests). */
export function startPeriodicJobs(
  jobs: StackUpdateJobs,
  mode: AppMode,
  now: () => Date = () => new Date(),
): () => void {
  jobs.startHourlyCheck()
  if (mode !== 'kiosk') return () => {}
  let interval: ReturnType<typeof setInterval> | undefined
  const redeploy = () => {
    // Nobody watches a kiosk's nightly redeploy; a failed stack stays pending for the next night.
    jobs.redeployAllPending().catch(() => {})
  }
  const first = now()
  const timeout = setTimeout(
    () => {
      redeploy()
      interval = setInterval(redeploy, DAY_MS)
    },
    nextLocalMidnight(first).getTime() - first.getTime(),
  )
  return () => {
    clearTimeout(timeout)
    if (interval !== undefined) clearInterval(interval)
  }
}

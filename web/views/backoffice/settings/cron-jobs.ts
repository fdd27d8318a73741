// What the cron monitoring screen shows of the back end's scheduled jobs. The health
// and run states are the back end's; the screen only names and colours them.

export interface CronJobMessage {
  id?: string
  createdAt?: string | null
  level?: string
  message?: string
  companyName?: string | null
  studioName?: string | null
}

export interface CronJobRun {
  startedAt?: string | null
  finishedAt?: string | null
  durationMs?: number | null
  status?: string
  studioCount?: number | null
  companyCount?: number | null
  successfulStudioCount?: number | null
  failedStudioCount?: number | null
  errorMessage?: string | null
  messages?: CronJobMessage[] | null
}

export interface CronJobStatus {
  jobName: string
  cronExpression?: string
  health?: string | null
  hadException?: boolean
  studioCount?: number | null
  nextRunAt?: string | null
  lastRun?: CronJobRun | null
}

const CRON = 'auto.views.backoffice.settings.cronmonitoringview.'

export const JOB_DISPLAY_NAMES: Readonly<Record<string, string>> = {
  'cashier-opening-incidents': `${CRON}1013`,
  'cashier-auto-close': `${CRON}1014`,
  'auto-close-shifts': `${CRON}1015`,
  'currency-sync': `${CRON}1016`,
}

export const HEALTH_COLOURS: Readonly<Record<string, string>> = {
  healthy: 'bg-green-700 text-white',
  warning: 'bg-amber-500 text-amber-950',
  error: 'bg-red-600 text-white',
  running: 'bg-blue-600 text-white',
  unknown: 'bg-slate-500 text-white',
}

export const RUN_STATUS_COLOURS: Readonly<Record<string, string>> = {
  running: 'bg-blue-600 text-white',
  success: 'bg-green-700 text-white',
  partial: 'bg-amber-500 text-amber-950',
  error: 'bg-red-600 text-white',
}

export const LEVEL_COLOURS: Readonly<Record<string, string>> = {
  info: 'bg-slate-500 text-white',
  warn: 'bg-amber-500 text-amber-950',
  error: 'bg-red-600 text-white',
}

export function healthOf(job: CronJobStatus): string {
  return job.health && job.health in HEALTH_COLOURS ? job.health : 'unknown'
}

/** "-" when absent; milliseconds below a second, else seconds with one decimal. */
export function durationText(ms: number | null | undefined): string {
  if (ms === undefined || ms === null || !Number.isFinite(ms)) return '-'
  if (ms < 1000) return `${ms} ms`
  return `${(ms / 1000).toFixed(1)} s`
}

/** The job's studio count, else its last run's; a 0 counts as none. */
export function studioFigure(job: CronJobStatus): string {
  const count = job.studioCount || job.lastRun?.studioCount
  return count ? String(count) : '-'
}

export function isAlarming(job: CronJobStatus): boolean {
  return healthOf(job) === 'error' || job.hadException === true
}

/** The answered list with every entry that names a job. */
export function cronJobsOf(answer: unknown[]): CronJobStatus[] {
  return answer.filter(
    (j): j is CronJobStatus =>
      !!j && typeof j === 'object' && typeof (j as CronJobStatus).jobName === 'string',
  )
}

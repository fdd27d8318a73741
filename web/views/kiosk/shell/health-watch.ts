// The kiosk's watch over the local data service: every 5 s a health check; the
// out-of-service overlay from the first failure on, and from the third failure
// in a row on every failed check abandons the purchase and returns to the
// welcome screen. An unconfigured service is configured automatically, once per
// stretch in which it reports itself unconfigured.
import { reactive } from 'vue'
import type { Company, HealthStatus } from '@/services/models'

export const HEALTH_PERIOD_MS = 5000
export const FAILURES_BEFORE_RESET = 3
export const STUDIO_SELECTION_MESSAGE_KEY = 'auto.services.offline.data.service.364'

export interface HealthWatchState {
  healthOk: boolean
  firstCheckDone: boolean
  failureCount: number
  inFlight: boolean
  configureInFlight: boolean
  configureAttempted: boolean
  /** Shown in the settings' studio selection at the next staff access. */
  pendingStudioMessage: string
}

export interface HealthWatchDeps {
  healthcheck(): Promise<HealthStatus>
  configure(): Promise<unknown>
  isStudioSelectionRequired(failure: unknown): boolean
  setHc(hc: HealthStatus): void
  company(): Company | null
  setCompany(company: Company): void
  /** The station's company group and studio ids, as text ('' when absent). */
  station(): { companyId: string; studioId: string }
  resetPurchase(): void
  /** Goes to the welcome screen unless already there. */
  toWelcome(): void
  text(key: string): string
  log(message: string, failure: unknown): void
}

export function createHealthWatch(deps: HealthWatchDeps) {
  const state = reactive<HealthWatchState>({
    healthOk: false,
    firstCheckDone: false,
    failureCount: 0,
    inFlight: false,
    configureInFlight: false,
    configureAttempted: false,
    pendingStudioMessage: '',
  })

  async function autoConfigure() {
    const { companyId, studioId } = deps.station()
    if (companyId === '' || studioId === '' || studioId === 'root') return
    if (state.configureInFlight || state.configureAttempted) return
    state.configureInFlight = true
    state.configureAttempted = true
    try {
      await deps.configure()
    } catch (failure) {
      // Neither reaches the customer; staff meet the studio choice at their next access.
      if (deps.isStudioSelectionRequired(failure))
        state.pendingStudioMessage = deps.text(STUDIO_SELECTION_MESSAGE_KEY)
      else deps.log('Could not auto-configure local data service for kiosk', failure)
    } finally {
      state.configureInFlight = false
    }
  }

  function takeCompanyImage(hc: HealthStatus) {
    const url = hc.currentCompanyImageUrl
    const company = deps.company()
    if (typeof url !== 'string' || url === '' || url === company?.logoUrl) return
    deps.setCompany({ ...(company ?? {}), logoUrl: url })
  }

  /** One check; a tick that comes while one runs is skipped. */
  async function check(): Promise<void> {
    if (state.inFlight) return
    state.inFlight = true
    let hc: HealthStatus
    try {
      hc = await deps.healthcheck()
    } catch {
      state.inFlight = false
      state.healthOk = false
      state.firstCheckDone = true
      state.failureCount += 1
      deps.setHc({})
      if (state.failureCount >= FAILURES_BEFORE_RESET) {
        deps.resetPurchase()
        deps.toWelcome()
      }
      return
    }
    state.healthOk = true
    state.firstCheckDone = true
    state.failureCount = 0
    deps.setHc(hc)
    takeCompanyImage(hc)
    try {
      if (hc.configured === false) await autoConfigure()
      else state.configureAttempted = false
    } finally {
      state.inFlight = false
    }
  }

  /** The pending studio message, once: the access after it opens the settings normally. */
  function takePendingStudioMessage(): string {
    const message = state.pendingStudioMessage
    state.pendingStudioMessage = ''
    return message
  }

  return { state, check, takePendingStudioMessage }
}

export type HealthWatch = ReturnType<typeof createHealthWatch>

// The start-up sequence that readies a logged-in station: desktop update, local
// data service, company group, local configuration, colour mode, then the
// station's working screen. Every attempt carries a generation number; a
// continuation whose number is no longer current (or that finds the station
// activated or logged out) stops silently, so a late answer or an old timer of
// an abandoned attempt changes nothing.
import { reactive } from 'vue'
import type { AppStateStore } from '@/core/stores/app-state'
import type { Company, HealthStatus, Studio } from '@/services/models'
import type { HttpAnswer, RequestOptions } from '@/services/api-client'
import { ApiFailure } from '@/services/api-client'
import { t } from '@/core/i18n'
import type { ColorMode } from './color-mode'
import { isColorMode } from './color-mode'

export const LOCAL_DATA_SERVICE_DELAY_MS = 2000
export const STUDIO_LIST_LIMIT = 500
export const INTERNAL_STUDIO_PREFIX = 'INTERNAL_'

export const StartupStep = {
  checkForUpdates: 'init.step.checkForUpdates',
  startLocalDataService: 'init.step.startLocalDataService',
  checkCompanyConfiguration: 'init.step.checkCompanyConfiguration',
  configure: 'init.step.configure',
  selectStudioForLocalDataService: 'init.step.selectStudioForLocalDataService',
  loadConfiguration: 'init.step.loadConfiguration',
} as const

export type StartupFailure =
  | 'failedCheckLocalDataService'
  | 'failedCheckCompanyConfiguration'
  | 'failedToConfigureLocalDataService'

/** Failures after which the card offers to go on against the cloud API. */
export const ONLINE_FAILURES: readonly StartupFailure[] = [
  'failedCheckLocalDataService',
  'failedToConfigureLocalDataService',
]

export interface StartupView {
  stepTitleKey: string
  stepDescriptionKey: string
  failed: boolean
  detail: string
  companyIdRequired: boolean
  typedCompanyId: string
  companyError: boolean
  companyErrorText: string
  companyCheckBusy: boolean
  studioSelection: boolean
  studiosLoading: boolean
  studios: Studio[]
  studioListError: string
  generation: number
  running: boolean
  /** Activated, and the station's landing route is still being reached (its screen loading). */
  landing: boolean
}

export interface StartupDeps {
  app: AppStateStore
  api: {
    get<T = unknown>(url: string, options?: RequestOptions): Promise<HttpAnswer<T>>
  }
  offline: {
    readonly defaultEnv: string
    healthcheck(): Promise<HealthStatus>
    configure(): Promise<unknown>
    isConfigureStudioSelectionRequired(failure: unknown): boolean
  }
  desktop: {
    isDesktop(): boolean
    setFullscreen(): Promise<void>
    applyKioskDisplayMode(): Promise<void>
    /** The available update, or null. */
    checkForUpdate(): Promise<unknown>
    downloadAndInstallUpdate(): Promise<void>
    relaunch(): Promise<void>
  }
  resetCheckoutState(): Promise<void>
  replaceRoute(name: string): Promise<void>
  /** Starts fetching a route's screen (its code and texts) without going there. */
  preloadRoute?(name: string): void
  setColorMode(mode: ColorMode): void
  logout(): void | Promise<void>
  now?: () => Date
}

/**
 * The text shown for a failed back-end request: the body's `message`, else
 * `error`, else `detail`, else the body itself; a list joined with ", ", a text
 * unchanged, anything else as indented JSON; no answer body gives no text.
 */
export function backendErrorText(failure: unknown): string {
  if (!(failure instanceof ApiFailure) || !failure.answer) return ''
  const body = failure.answer.body
  if (body === null || body === undefined || body === '') return ''
  let value: unknown = body
  if (typeof body === 'object' && !Array.isArray(body)) {
    const record = body as Record<string, unknown>
    for (const field of ['message', 'error', 'detail']) {
      const candidate = record[field]
      if (candidate !== undefined && candidate !== null && candidate !== '') {
        value = candidate
        break
      }
    }
  }
  if (Array.isArray(value)) return value.map((v) => String(v)).join(', ')
  if (typeof value === 'string') return value
  try {
    return JSON.stringify(value, null, 2) ?? ''
  } catch {
    return String(value)
  }
}

function failureText(failure: unknown): string {
  if (failure instanceof Error && failure.message !== '') return failure.message
  if (typeof failure === 'string') return failure
  if (failure === null || failure === undefined) return ''
  try {
    return JSON.stringify(failure) ?? ''
  } catch {
    return String(failure)
  }
}

function isEmptyCompany(body: unknown): boolean {
  if (body === null || body === undefined || typeof body !== 'object' || Array.isArray(body))
    return true
  return Object.keys(body).length === 0
}

function studiosOf(body: unknown): Studio[] {
  let list: unknown = []
  if (Array.isArray(body)) list = body
  else if (body && typeof body === 'object') {
    const record = body as { items?: unknown; studios?: unknown }
    list = record.items ?? record.studios ?? []
  }
  if (!Array.isArray(list)) return []
  return (list as Studio[]).filter(
    (s) =>
      s !== null &&
      typeof s === 'object' &&
      !(typeof s.name === 'string' && s.name.startsWith(INTERNAL_STUDIO_PREFIX)),
  )
}

function idText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}

export class StartupSequence {
  readonly view: StartupView
  private timer: ReturnType<typeof setTimeout> | null = null
  private readonly deps: StartupDeps

  constructor(deps: StartupDeps) {
    this.deps = deps
    this.view = reactive<StartupView>({
      stepTitleKey: '',
      stepDescriptionKey: '',
      failed: false,
      detail: '',
      companyIdRequired: false,
      typedCompanyId: '',
      companyError: false,
      companyErrorText: '',
      companyCheckBusy: false,
      studioSelection: false,
      studiosLoading: false,
      studios: [],
      studioListError: '',
      generation: 0,
      running: false,
      landing: false,
    })
  }

  /** The failure shown now, or null. */
  get shownFailure(): StartupFailure | null {
    const match = /^init\.error\.(.+)\.title$/.exec(this.view.stepTitleKey)
    return this.view.failed && match ? (match[1] as StartupFailure) : null
  }

  get offersRetry(): boolean {
    return this.view.failed && this.view.stepTitleKey !== ''
  }

  get offersOnline(): boolean {
    const failure = this.shownFailure
    return failure !== null && ONLINE_FAILURES.includes(failure)
  }

  /** Runs the sequence unless one runs, the station is activated or nobody is logged in. */
  async start(): Promise<void> {
    const { app, desktop } = this.deps
    const v = this.view
    if (v.running || app.activated || !app.mockJwt) return
    const generation = ++v.generation
    v.running = true
    this.resetView()
    this.clearTimer()
    this.preloadLanding()

    if (desktop.isDesktop()) {
      try {
        if (app.mode === 'kiosk') await desktop.applyKioskDisplayMode()
        else await desktop.setFullscreen()
      } catch (failure) {
        // The window keeps its layout; the station still starts.
        console.warn('window layout not applied', failureText(failure))
      }
    }

    this.setStep(StartupStep.checkForUpdates)
    let updateFailed = false
    try {
      const update = await desktop.checkForUpdate()
      if (update) {
        app.setUpdateAvailable(true)
        app.setLastUpdateSearchDate((this.deps.now ?? (() => new Date()))())
        await desktop.downloadAndInstallUpdate()
        app.setUpdateAvailable(false)
        await desktop.relaunch()
        return
      }
    } catch (failure) {
      // Only a failure after an update was found matters; no network or no
      // desktop program simply means no update.
      if (app.updateAvailable) {
        updateFailed = true
        v.failed = true
        v.detail = failureText(failure) || t('auto.app.1')
      }
    }

    if (!this.current(generation)) return
    if (updateFailed) {
      v.running = false
      return
    }
    if (app.mode === 'fitness' && app.env === 'local-data-service') {
      app.setEnv(this.deps.offline.defaultEnv)
    }
    if (app.mode === 'kestrow' || (app.env === 'local-data-service' && app.mode !== 'fitness')) {
      this.localDataServiceStep(generation)
    } else {
      await this.companyStep(generation)
    }
  }

  /** "Újrapróbálkozás": again from the local data service step. */
  retry(): void {
    const v = this.view
    v.running = false
    const generation = ++v.generation
    this.resetView()
    v.running = true
    this.localDataServiceStep(generation)
  }

  /** "Online mód": on against the cloud API, from the company step. */
  async continueOnline(): Promise<void> {
    const { app, offline } = this.deps
    const v = this.view
    v.failed = false
    this.clearTimer()
    if (app.env === 'local-data-service') app.setEnv(offline.defaultEnv)
    const generation = ++v.generation
    v.running = true
    this.resetView()
    await this.companyStep(generation)
  }

  /** "Küldés" of the company-id entry. */
  async submitCompanyId(): Promise<void> {
    const v = this.view
    if (v.typedCompanyId.trim() === '' || v.companyCheckBusy) return
    this.clearTimer()
    const generation = ++v.generation
    v.running = true
    v.companyCheckBusy = true
    this.resetView({ keepCompanyIdRequired: true })
    v.companyCheckBusy = true
    v.companyIdRequired = true
    this.setStep(StartupStep.checkCompanyConfiguration)
    try {
      await this.companyCheck(generation)
    } finally {
      if (v.generation === generation) v.companyCheckBusy = false
    }
  }

  /** Content of the company-id entry. */
  setTypedCompanyId(text: string): void {
    this.view.typedCompanyId = text
  }

  /** A row of the studio list was clicked. */
  async pickStudio(studio: Studio): Promise<void> {
    const v = this.view
    if (idText(studio.id) === '' || !v.studioSelection) return
    this.deps.app.setStudio(studio)
    this.preloadLanding()
    v.studioSelection = false
    v.studioListError = ''
    await this.configureStep(v.generation)
  }

  /** " Kijelentkezés " of the card. */
  async logout(): Promise<void> {
    this.abandon()
    await this.deps.logout()
  }

  /**
   * Drops the attempt under way without a trace: the token went away (a log-out
   * from anywhere), so nothing of it may happen later and the next login starts afresh.
   */
  abandon(): void {
    const v = this.view
    v.running = false
    v.generation += 1
    this.clearTimer()
  }

  /** The route activation lands on, by mode and studio (none for the gym entry). */
  private landingRoute(): string | null {
    const { app } = this.deps
    if (app.mode === 'kiosk') return 'kiosk_welcome'
    if (app.mode === 'fitness') return null
    return app.isRootStudio ? 'root_dashboard' : 'machines'
  }

  /**
   * The landing screen's code comes while the start-up waits and asks, so the screen is drawn
   * as soon as the station is activated instead of being fetched only then.
   */
  private preloadLanding() {
    const name = this.landingRoute()
    // In a task of its own: asking for a screen's code puts a preload on the page for each of
    // its files, which would hold up the step that arms the pause.
    if (name && this.deps.preloadRoute) setTimeout(() => this.deps.preloadRoute?.(name), 0)
  }

  private current(generation: number): boolean {
    const { app } = this.deps
    return generation === this.view.generation && !app.activated && !!app.mockJwt
  }

  private setStep(key: string) {
    this.view.stepTitleKey = `${key}.title`
    this.view.stepDescriptionKey = `${key}.description`
  }

  private clearTimer() {
    if (this.timer !== null) clearTimeout(this.timer)
    this.timer = null
  }

  private resetView(options: { keepCompanyIdRequired?: boolean } = {}) {
    const v = this.view
    v.failed = false
    if (!options.keepCompanyIdRequired) v.companyIdRequired = false
    v.companyError = false
    v.companyErrorText = ''
    v.companyCheckBusy = false
    v.detail = ''
    v.studioSelection = false
    v.studioListError = ''
  }

  private showFailure(key: StartupFailure, detail = '') {
    const v = this.view
    v.running = false
    this.clearTimer()
    v.detail = detail
    v.stepTitleKey = `init.error.${key}.title`
    v.stepDescriptionKey = `init.error.${key}.description`
    v.failed = true
  }

  private localDataServiceStep(generation: number) {
    const { app, offline } = this.deps
    this.view.failed = false
    this.setStep(StartupStep.startLocalDataService)
    this.clearTimer()
    this.timer = setTimeout(() => {
      this.timer = null
      if (!this.current(generation)) return
      offline.healthcheck().then(
        (health) => {
          if (!this.current(generation)) return
          app.setHc(health ?? {})
          return this.companyStep(generation)
        },
        () => {
          if (!this.current(generation)) return
          app.setHc({})
          this.showFailure('failedCheckLocalDataService')
        },
      )
    }, LOCAL_DATA_SERVICE_DELAY_MS)
  }

  private async companyStep(generation: number) {
    const v = this.view
    this.setStep(StartupStep.checkCompanyConfiguration)
    const storedId = idText(this.deps.app.company?.id)
    if (storedId !== '') {
      v.typedCompanyId = storedId
      await this.companyCheck(generation)
    } else {
      v.companyIdRequired = true
    }
  }

  private async companyCheck(generation: number) {
    const { app, api } = this.deps
    const v = this.view
    v.companyError = false
    v.companyErrorText = ''
    const id = v.typedCompanyId.trim()
    let company: Company
    try {
      // The id is typed by the user: encoded, it can only ever name one company.
      const answer = await api.get<Company>(`/companies/${encodeURIComponent(id)}`, {
        headers: { 'X-Company-Id': id },
      })
      if (!this.current(generation)) return
      company = answer.body
    } catch (failure) {
      if (!this.current(generation)) return
      const status = failure instanceof ApiFailure ? failure.status : undefined
      const text =
        status !== undefined && status >= 500
          ? t('auto.app.4')
          : backendErrorText(failure) || t('auto.app.5')
      this.reportCompanyError(text)
      return
    }
    if (isEmptyCompany(company)) {
      this.reportCompanyError(t('auto.app.2'))
      return
    }

    try {
      await this.deps.resetCheckoutState()
    } catch (failure) {
      // A bed that could not be released stays reserved on the back end; the
      // station must still start.
      console.warn('cart reset failed', failureText(failure))
    }
    if (!this.current(generation)) return
    app.setCompany(company)
    app.setCashierSession({})
    await this.configureStep(generation)
    if (!this.current(generation)) return

    if (v.companyIdRequired && this.shownFailure === 'failedToConfigureLocalDataService') {
      const text = v.detail || v.companyErrorText || t('auto.app.3')
      this.setStep(StartupStep.checkCompanyConfiguration)
      v.failed = false
      v.detail = ''
      // Waiting for another id again, so no trigger may start a second sequence.
      v.running = true
      this.reportCompanyError(text)
    }
    v.typedCompanyId = ''
  }

  private reportCompanyError(text: string) {
    const v = this.view
    v.companyError = true
    v.companyErrorText = text
    if (!v.companyIdRequired) this.showFailure('failedCheckCompanyConfiguration', text)
  }

  private async configureStep(generation: number) {
    const { app, offline } = this.deps
    if (app.env !== 'local-data-service') {
      await this.loadConfigurationStep(generation)
      return
    }
    this.setStep(StartupStep.configure)
    try {
      await offline.configure()
    } catch (failure) {
      if (!this.current(generation)) return
      if (offline.isConfigureStudioSelectionRequired(failure)) {
        await this.studioSelectionStep(generation)
      } else {
        this.showFailure('failedToConfigureLocalDataService', backendErrorText(failure))
      }
      return
    }
    if (this.current(generation)) await this.loadConfigurationStep(generation)
  }

  private async studioSelectionStep(generation: number) {
    const v = this.view
    v.failed = false
    v.detail = ''
    v.studioSelection = true
    this.setStep(StartupStep.selectStudioForLocalDataService)
    v.studiosLoading = true
    v.studioListError = ''
    v.studios = []
    let studios: Studio[] = []
    let error = ''
    try {
      const answer = await this.deps.api.get<unknown>('/studios', {
        query: { page: 1, limit: STUDIO_LIST_LIMIT },
      })
      studios = studiosOf(answer.body)
    } catch (failure) {
      error = backendErrorText(failure) || t('auto.app.6')
    }
    if (!this.current(generation)) return
    v.studios = studios
    v.studioListError = error
    v.studiosLoading = false
  }

  private async loadConfigurationStep(generation: number) {
    this.setStep(StartupStep.loadConfiguration)
    try {
      const answer = await this.deps.api.get<{ value?: unknown } | null>(
        '/my/preferences/dark_mode',
      )
      const value = answer.body?.value
      if (this.current(generation) && isColorMode(value)) this.deps.setColorMode(value)
    } catch {
      // The preference is a nicety; it never stops the station.
    }
    if (this.current(generation)) await this.activate(generation)
  }

  private async activate(generation: number) {
    const { app, desktop } = this.deps
    const v = this.view
    if (!this.current(generation) || !app.mockJwt) return
    v.failed = false
    v.studioSelection = false
    v.stepTitleKey = ''
    v.stepDescriptionKey = ''
    v.landing = true
    app.setActivated(true)
    v.running = false
    this.clearTimer()
    const body = document.body.classList
    try {
      switch (app.mode) {
        case 'kiosk':
          this.deps.setColorMode('dark')
          body.add('kiosk-mode')
          body.remove('fitness-mode')
          if (desktop.isDesktop()) {
            await desktop.applyKioskDisplayMode().catch((failure: unknown) => {
              console.warn('kiosk display mode not applied', failureText(failure))
            })
          }
          await this.deps.replaceRoute('kiosk_welcome')
          break
        case 'fitness':
          this.deps.setColorMode('dark')
          body.remove('kiosk-mode')
          body.add('fitness-mode')
          break
        default:
          body.remove('kiosk-mode', 'fitness-mode')
          await this.deps.replaceRoute(this.landingRoute()!)
      }
    } catch (failure) {
      // The station is activated all the same; its shell shows the route it is on.
      console.warn('landing route not reached', failureText(failure))
    } finally {
      v.landing = false
    }
  }
}

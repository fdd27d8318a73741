// Client of the local data service's own two endpoints: the health check, which
// also decides whether the whole web interface talks to the local service or to
// the cloud API, and the configuration that binds the local service to this
// station's company group, studio and device id.
import { helperContext } from '@/lib/helper-context'
import {
  ApiFailure,
  apiClient,
  sharedHttpClient,
  waitForIdleRequests,
  type HttpAnswer,
  type Query,
} from './api-client'
import { Environment } from './environment'
import type { HealthStatus } from './models'
import { station } from './station-context'

export type { HealthStatus }

export const LOCAL_DATA_SERVICE_ENV = 'local-data-service'
export const HEALTHCHECK_TIMEOUT_MS = 3000
export const CONFIGURE_TIMEOUT_MS = 5000
export const CONFIGURE_PATH = '/offline/incoming/configure'

export interface ConfigureStudioRequiredDetail {
  message: string
}

function idText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}

export class OfflineDataService {
  /** The environment a failed health check falls back to. */
  static readonly defaultEnv = 'st1'
  /** Window event sent when the local service asks for a studio before it can be configured. */
  static readonly configureStudioSelectionRequiredEvent = 'orvanta:kiosk-configure-studio-required'
  /** The health check under way, shared by every caller, or null. */
  static healthcheckInFlight: Promise<HealthStatus> | null = null

  private constructor() {}

  /**
   * Completes with the service's health answer. Callers arriving while a check
   * is under way share it (one request, the same outcome); nothing is cached.
   */
  static healthcheck(): Promise<HealthStatus> {
    const pending = OfflineDataService.healthcheckInFlight
    if (pending) return pending
    const check = OfflineDataService.runHealthcheck()
    OfflineDataService.healthcheckInFlight = check
    const settle = () => {
      if (OfflineDataService.healthcheckInFlight === check)
        OfflineDataService.healthcheckInFlight = null
    }
    check.then(settle, settle)
    return check
  }

  /** One unshared check; use healthcheck. */
  static async runHealthcheck(): Promise<HealthStatus> {
    // The time limit must not be eaten by a queue of back-end requests ahead of
    // this one, so the check leaves only once none is pending.
    await waitForIdleRequests()
    const app = station()
    const companyId = idText(app.company?.id)
    const query: Query = {}
    if (companyId !== '') query['X-Company-Id'] = companyId
    try {
      const answer = await sharedHttpClient.get<HealthStatus>(
        Environment.getLocalInstanceEndpoint('/hc'),
        { query, timeoutMs: HEALTHCHECK_TIMEOUT_MS, retry: 0 },
      )
      app.setEnv(LOCAL_DATA_SERVICE_ENV)
      return answer.body
    } catch (failure) {
      app.setEnv(OfflineDataService.defaultEnv)
      throw failure
    }
  }

  /**
   * Binds the local service to the station's company, studio and device id.
   * Sends nothing (and completes with undefined) unless the station works
   * against the local service.
   */
  static async configure(): Promise<HttpAnswer | undefined> {
    const app = station()
    if (app.env !== LOCAL_DATA_SERVICE_ENV) return undefined
    const body: Record<string, string> = {}
    const companyId = idText(app.company?.id)
    const studioId = idText(app.studio.id)
    const deviceId = idText(app.uuid)
    if (companyId !== '') body.companyId = companyId
    if (studioId !== '') body.studioId = studioId
    if (deviceId !== '') body.deviceId = deviceId
    try {
      return await apiClient.post(CONFIGURE_PATH, body, {
        timeoutMs: CONFIGURE_TIMEOUT_MS,
        // Preset so that the client leaves the company id out of the header: it travels in the body.
        headers: { 'X-Company-Id': 'skip' },
      })
    } catch (failure) {
      if (OfflineDataService.isConfigureStudioSelectionRequired(failure)) {
        const detail: ConfigureStudioRequiredDetail = {
          message: helperContext().translate('auto.services.offline.data.service.364'),
        }
        window.dispatchEvent(
          new CustomEvent(OfflineDataService.configureStudioSelectionRequiredEvent, { detail }),
        )
      }
      throw failure
    }
  }

  /** True exactly when the failure carries an HTTP answer with status 400. */
  static isConfigureStudioSelectionRequired(failure: unknown): boolean {
    return failure instanceof ApiFailure && failure.answer?.status === 400
  }
}

// The one client of the platform back end. Every request reads the application
// store afresh when it is prepared, so a change of studio, company, mode,
// environment or token applies to the next request. It repeats nothing and
// handles no status itself: every failure reaches the calling screen.
import { helperContext, provideHelperContext } from '@/lib/helper-context'
import { buildSettings } from '@/lib/settings'
import type { ApiErrorBody } from './models'
import { Environment } from './environment'
import { cashierGateMessageKey, cashierOwnershipGate } from './cashier-gate'
import { ApiFailure, hasHeader, headerValue, setHeader, type RequestRecord } from './http-client'
import { sharedHttpClient } from './shared-http-client'
import { station } from './station-context'
import { attachXhrLogger } from './xhr-log'

let inFlight = 0
let idleWaiters: Array<() => void> = []

/** Number of tracked requests not yet ended. */
export function inFlightRequests(): number {
  return inFlight
}

/** Completes once no back-end request is in flight. */
export function waitForIdleRequests(): Promise<void> {
  if (inFlight === 0) return Promise.resolve()
  return new Promise((resolve) => idleWaiters.push(resolve))
}

function track(request: RequestRecord) {
  if (request.__orvantaRequestTracked) return
  request.__orvantaRequestTracked = true
  inFlight += 1
}

function release(request: RequestRecord) {
  if (!request.__orvantaRequestTracked) return
  delete request.__orvantaRequestTracked
  inFlight = Math.max(0, inFlight - 1)
  if (inFlight === 0) {
    const waiters = idleWaiters
    idleWaiters = []
    for (const w of waiters) w()
  }
}

function idText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}

function identityHeaders(request: RequestRecord) {
  const app = station()
  const identity: Array<[string, string]> = [
    ['X-Device-Id', app.uuid],
    ['X-Device-Type', app.mode],
    ['X-Company-Id', idText(app.company?.id)],
    ['X-Studio-Id', idText(app.studio.id)],
  ]
  for (const [name, value] of identity) {
    if (hasHeader(request.headers, name)) continue
    if (value !== '') setHeader(request.headers, name, value)
    else
      for (const k of Object.keys(request.headers))
        if (k.toLowerCase() === name.toLowerCase()) delete request.headers[k]
  }
}

function baseUrl(request: RequestRecord) {
  const app = station()
  const mainframe = headerValue(request.headers, 'X-Mainframe-Url')
  if (mainframe !== undefined && mainframe !== '') request.baseUrl = mainframe
  else if (app.mode === 'fitness' && app.env === 'local-data-service') {
    // Gym entry stations always talk to the cloud API.
    request.baseUrl = buildSettings.cloudApiUrl
  } else request.baseUrl = Environment.getBaseUrl(app.env)
}

function bearer(request: RequestRecord) {
  const token = station().mockJwt
  if (token && !hasHeader(request.headers, 'Authorization')) {
    setHeader(request.headers, 'Authorization', `Bearer ${token}`)
  }
}

export const apiClient = sharedHttpClient.derive()
apiClient.addPrepareStep((request) =>
  cashierOwnershipGate(request, (url, options) => apiClient.get(url, options)),
)
apiClient.addPrepareStep(track)
apiClient.addPrepareStep(identityHeaders)
apiClient.addPrepareStep(baseUrl)
apiClient.addPrepareStep(bearer)
apiClient.addAnswerStep((request) => release(request))
apiClient.addFailureStep((request) => release(request))
attachXhrLogger(apiClient)

// The helpers in lib download files through this client.
provideHelperContext({
  downloadBytes: async (path) =>
    (await apiClient.get<Uint8Array>(path, { responseType: 'bytes' })).body,
})

/**
 * The text a screen shows for a failed request: the body's `message` (a list
 * joined by ", "); a refusal of the cashier gate reads as the staff's own text.
 */
export function apiErrorMessage(failure: unknown, separator = ', '): string {
  if (failure instanceof ApiFailure) {
    if (failure.kind === 'ownership')
      return helperContext().translate(cashierGateMessageKey(failure.code))
    const body = failure.answer?.body
    if (body && typeof body === 'object' && !Array.isArray(body)) {
      const message = (body as ApiErrorBody).message
      if (Array.isArray(message)) return message.join(separator)
      if (typeof message === 'string' && message !== '') return message
    }
    return failure.message
  }
  return failure instanceof Error ? failure.message : String(failure)
}

export { ApiFailure } from './http-client'

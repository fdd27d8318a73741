// The back-end client as the rest of the web interface imports it. The client
// itself lives in backend-client.ts (identity headers, cashier gate, in-flight
// tracking), the transport and retry policy in http-client.ts, the request log
// in xhr-log.ts.
export { apiClient, apiErrorMessage, inFlightRequests, waitForIdleRequests } from './backend-client'
export {
  ApiFailure,
  DEFAULT_TIMEOUT_MS,
  encodeQuery,
  joinUrl,
  type ApiAnswer,
  type ApiFailureKind,
  type HttpAnswer,
  type HttpMethod,
  type Query,
  type QueryValue,
  type RequestOptions,
  type RequestRecord,
} from './http-client'
export { sharedHttpClient } from './shared-http-client'
export { XhrLog, attachXhrLogger, clearXhrLog, type XhrLogEntry } from './xhr-log'

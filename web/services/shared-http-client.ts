// Kept apart from http-client.ts: the request log reads the transport's records, and the
// transport must not need the log to load.
import { DEFAULT_RETRIES, HttpClient } from './http-client'
import { attachXhrLogger } from './xhr-log'

/** The plain client: request log and retry policy, no identity headers, no bearer token. */
export const sharedHttpClient = new HttpClient({ retry: { retries: DEFAULT_RETRIES } })
attachXhrLogger(sharedHttpClient)

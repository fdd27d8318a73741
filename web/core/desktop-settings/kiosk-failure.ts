// What the kiosk binding says when the back end turns it down. A refusal that
// carries no more than its HTTP status's own English name ("Unauthorized"),
// or the transport's "Request failed with status code 401", tells a cashier
// nothing; such an answer gets the screen's own Hungarian text instead.
import { ApiFailure, apiErrorMessage } from '@/services/api-client'

const BARE_REASON =
  /^(unauthorized|forbidden|bad request|not found|conflict|internal server error|bad gateway|service unavailable|gateway timeout|network error|request failed with status code \d+)\.?$/i

/** The text shown for `failure`: the back end's own words, else `refused` or `fallback`. */
export function kioskFailureText(failure: unknown, refused: string, fallback: string): string {
  const status = failure instanceof ApiFailure ? failure.status : undefined
  const message = apiErrorMessage(failure).trim()
  if (message !== '' && !BARE_REASON.test(message)) return message
  return status === 401 || status === 403 ? refused : fallback
}

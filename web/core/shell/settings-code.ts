// Checks codes typed on the settings pad against the build's settings code.
// A four-digit code is quickly guessed, so after a few wrong codes the pad
// refuses further codes for a while, longer after each further miss. The
// count lives in the page, not in the pad, so closing and reopening the pad
// does not reset it.
import { buildSettings } from '@/lib/settings'

export const CODE_LENGTH = 4
export const FREE_ATTEMPTS = 3
export const FIRST_LOCK_MS = 30_000
export const MAX_LOCK_MS = 10 * 60_000

export type CodeVerdict = { kind: 'ok' } | { kind: 'wrong' } | { kind: 'locked'; waitMs: number }

export function createCodeChecker(expected: () => string, now: () => number = Date.now) {
  let misses = 0
  let lockedUntil = 0
  const locked = (): CodeVerdict | null => {
    const wait = lockedUntil - now()
    return wait > 0 ? { kind: 'locked', waitMs: wait } : null
  }
  return {
    /** A pending lock, if any: the pad shows it instead of accepting digits. */
    lock: locked,
    check(digits: string): CodeVerdict {
      const pending = locked()
      if (pending) return pending
      const code = expected()
      // A build without a well-formed code opens the settings for nobody.
      if (/^\d{4}$/.test(code) && digits === code) {
        misses = 0
        return { kind: 'ok' }
      }
      misses += 1
      if (misses >= FREE_ATTEMPTS) {
        const ms = Math.min(MAX_LOCK_MS, FIRST_LOCK_MS * 2 ** (misses - FREE_ATTEMPTS))
        lockedUntil = now() + ms
      }
      return { kind: 'wrong' }
    },
  }
}

export const settingsCodeChecker = createCodeChecker(() => buildSettings.settingsCode)

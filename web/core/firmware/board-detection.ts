import { isWindows } from './terminal-tool'
import type { PlatformNameValue } from '@/services/environment'

/** How often the serial ports are listed while waiting for the board. */
export const BOARD_POLL_MS = 1000

export type BoardTick =
  { kind: 'baseline'; baseline: string[] } | { kind: 'found'; port: string } | { kind: 'none' }

/**
 * One look at the serial ports against the baseline: a shorter list becomes the
 * new baseline (something was unplugged), otherwise a port new to the baseline
 * is the board: the first new one on Windows, elsewhere the last new "tty" one.
 */
export function boardTick(
  platform: PlatformNameValue,
  baseline: readonly string[],
  ports: readonly string[],
): BoardTick {
  if (ports.length < baseline.length) return { kind: 'baseline', baseline: [...ports] }
  const known = new Set(baseline)
  const fresh = ports.filter((p) => !known.has(p))
  if (isWindows(platform))
    return fresh.length > 0 ? { kind: 'found', port: fresh[0]! } : { kind: 'none' }
  const ttys = fresh.filter((p) => p.includes('tty'))
  return ttys.length > 0 ? { kind: 'found', port: ttys[ttys.length - 1]! } : { kind: 'none' }
}

/** A serial port listing answer, or an error for anything else. */
export function portsOf(answer: unknown): string[] {
  if (!Array.isArray(answer) || !answer.every((p) => typeof p === 'string'))
    throw new Error('invalid serial port list')
  return answer as string[]
}

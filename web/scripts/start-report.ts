// The lines that the web benches print: each figure's minimum, median and maximum over its
// runs, beside the reference page measured in the same runs, and against its goal.

/** The start-up waits this long before it asks the local data service: no page can be faster. */
export const REQUIRED_WAIT_MS = 2000

export interface Sample {
  bare: number
  /** The Vue-only login page (stations with a login). */
  vue?: number
  login?: number
  loginJs?: { files: number; gzip: number }
  screen: number
}

export const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = sorted.length >> 1
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2
}

const ms = (n: number) => `${Math.round(n)}`.padStart(6)

/** A goal: at most `ratio` times the reference's median, or at most `ms` milliseconds. */
export type Goal = { ratio: number } | { ms: number }

/**
 * One figure: min / median / max in ms, its median against the reference's, and whether that
 * median meets the goal. A figure that counts from a required wait is given with the wait taken
 * off (never below 0).
 */
export function figureLine(
  label: string,
  values: number[],
  reference?: { name: string; values: number[] },
  goal?: Goal,
): string {
  const mid = median(values)
  let line = `    ${label.padEnd(38)}${ms(Math.min(...values))} /${ms(mid)} /${ms(Math.max(...values))} ms`
  if (reference) {
    const ref = median(reference.values)
    line += `  ${(ref > 0 ? mid / ref : 0).toFixed(2).padStart(5)}x ${reference.name}`
  }
  if (goal) {
    const met =
      'ratio' in goal ? !!reference && mid <= goal.ratio * median(reference.values) : mid <= goal.ms
    const wanted = 'ratio' in goal ? `${goal.ratio.toFixed(2)}x` : `${goal.ms} ms`
    line += `  (goal ${wanted}: ${met ? 'met' : 'MISSED'})`
  }
  return line
}

/**
 * A station with a login asks the local data service after the login and so waits the required
 * time; the kiosk and the gym entry, without a login, have no such wait, and no line for it.
 */
export function stationReport(name: string, hasLogin: boolean, samples: Sample[]): string[] {
  const bare = { name: 'bare', values: samples.map((s) => s.bare) }
  const screen = samples.map((s) => s.screen)
  const lines = [`  ${name}:`, figureLine('bare page with one input', bare.values)]
  if (!hasLogin) {
    lines.push(figureLine('page load to first working screen', screen, bare))
    return lines
  }
  const vue = { name: 'Vue-only', values: samples.map((s) => s.vue!) }
  const js = median(samples.map((s) => s.loginJs!.gzip))
  const files = median(samples.map((s) => s.loginJs!.files))
  lines.push(
    figureLine('Vue-only login page', vue.values, bare),
    figureLine(
      'login form usable',
      samples.map((s) => s.login!),
      vue,
      { ratio: 1.3 },
    ),
    `    JavaScript before the form works      ${(js / 1000).toFixed(1).padStart(6)} KB gzip in ${files} files`,
    figureLine('login to first working screen', screen),
    figureLine(
      `  of which after the required ${REQUIRED_WAIT_MS / 1000} s`,
      screen.map((s) => Math.max(s - REQUIRED_WAIT_MS, 0)),
      undefined,
      { ms: 500 },
    ),
  )
  return lines
}

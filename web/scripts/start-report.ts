// The lines that the start bench prints for one station, from the medians of its runs.

/** The start-up waits this long before it asks the local data service: no page can be faster. */
export const REQUIRED_WAIT_MS = 2000

export interface Sample {
  bare: number
  login?: number
  loginJs?: { files: number; gzip: number }
  screen: number
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b)
  const mid = sorted.length >> 1
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2
}

const ms = (n: number) => `${Math.round(n).toString().padStart(6)} ms`
const ratio = (n: number, bare: number) => `${(n / bare).toFixed(2).padStart(6)}x bare`

/**
 * A station with a login asks the local data service after the login and so waits the required
 * time; the kiosk and the gym entry, without a login, have no such wait, and no line for it.
 */
export function stationReport(name: string, hasLogin: boolean, samples: Sample[]): string[] {
  const bare = median(samples.map((s) => s.bare))
  const screen = median(samples.map((s) => s.screen))
  const lines = [`  ${name}:`, `    bare page with one input            ${ms(bare)}`]
  if (!hasLogin) {
    lines.push(`    page load to first working screen   ${ms(screen)} ${ratio(screen, bare)}`)
    return lines
  }
  const login = median(samples.map((s) => s.login!))
  const js = median(samples.map((s) => s.loginJs!.gzip))
  const files = median(samples.map((s) => s.loginJs!.files))
  const after = screen - REQUIRED_WAIT_MS
  lines.push(
    `    login form usable                   ${ms(login)} ${ratio(login, bare)}`,
    `    JavaScript before the form works    ${(js / 1000).toFixed(1).padStart(6)} KB gzip in ${files} files`,
    `    login to first working screen       ${ms(screen)} ${ratio(screen, bare)}`,
    `      of which after the required 2 s   ${ms(after)} ${ratio(Math.max(after, 0), bare)}`,
  )
  return lines
}

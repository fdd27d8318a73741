import { existsSync } from 'node:fs'

// Debian's Chromium as every browser test launches it; nothing may reach the internet.
export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
]

export const CHROMIUM_PATH = process.env.ORV_CHROMIUM ?? '/usr/bin/chromium'

// The tests run in Debian's headless shell of the same Chromium when it is installed: it renders
// and scripts the page as the full browser does, without the browser's own window machinery and
// with one renderer per page, and costs about a third less processor time per test, which is what
// a two-core CI machine runs out of. The start bench keeps the full browser above.
const HEADLESS_SHELL = '/usr/bin/chromium-headless-shell'
export const TEST_CHROMIUM_PATH =
  process.env.ORV_CHROMIUM ?? (existsSync(HEADLESS_SHELL) ? HEADLESS_SHELL : CHROMIUM_PATH)

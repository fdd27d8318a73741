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

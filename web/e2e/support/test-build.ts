// The browser tests' own build of the app. It carries what the product build
// must never carry: a settings code (so the tests can open the environment
// settings), a firmware repository account, and the tool pages that show one
// dialog or tool by itself. Built once per run by the global set-up.
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { build } from 'vite'

const WEB = fileURLToPath(new URL('../..', import.meta.url))

export const SETTINGS_CODE = '2468'
export const FIRMWARE_REPO_TOKEN = 'ghp_E2eTokenE2eToken12'
// An analytics server no test reaches: the specs answer it with page.route.
export const ANALYTICS_BASE_URL = 'https://analytics.orvanta.test'
export const ANALYTICS_EMBED_KEY = '5e2a7c'.repeat(10) + '9f0b'

const SETTINGS: Record<string, string> = {
  ORV_SETTINGS_CODE: SETTINGS_CODE,
  ORV_FIRMWARE_REPO_ACCOUNT: 'flasher',
  ORV_FIRMWARE_REPO_TOKEN: FIRMWARE_REPO_TOKEN,
  ORV_ANALYTICS_BASE_URL: ANALYTICS_BASE_URL,
  ORV_ANALYTICS_EMBED_KEY: ANALYTICS_EMBED_KEY,
}

/** The tool pages, at these paths under the app's address. */
export const TOOL_PAGES = {
  usbTools: '/core/firmware/harness/usb-tools.html',
  posTerminals: '/core/pos-terminals/harness/pos-terminals.html',
  fiscalDeviceStatus: '/views/frontdesk/cashier-session/harness/fiscal-device-status.html',
  dashboard: '/views/backoffice/dashboard/harness/dashboard.html',
  machinesDashboard: '/views/frontdesk/dashboard/harness/machines-dashboard.html',
  cashierSessionOpening: '/views/frontdesk/cashier-session/harness/start-cashier-session.html',
  cashierSessionCommissions:
    '/views/frontdesk/cashier-session/harness/cashier-session-commissions.html',
  userDetails: '/views/frontdesk/customers/harness/user-details.html',
  checkout: '/views/frontdesk/checkout/harness/checkout.html',
  checkoutPayments: '/views/frontdesk/checkout-payments/harness/checkout-payments.html',
} as const

// Written last, so a build that stopped half way is never taken for a finished one.
const MARK_FILE = 'e2e-build.json'
const MARK = JSON.stringify({ settings: SETTINGS, pages: TOOL_PAGES })

/** The product build's folder, which the tests' build must never overwrite. */
export const PRODUCT_DIST = resolve(WEB, 'dist')

export function isTestBuild(dir: string): boolean {
  const mark = join(dir, MARK_FILE)
  return existsSync(mark) && readFileSync(mark, 'utf8') === MARK
}

export async function buildTestApp(outDir: string) {
  if (resolve(outDir) === PRODUCT_DIST)
    throw new Error(`the tests' build would overwrite the product build in ${PRODUCT_DIST}`)
  const saved = Object.keys(SETTINGS).map((key) => [key, process.env[key]] as const)
  // The config reads the build settings from the environment when it is loaded.
  Object.assign(process.env, SETTINGS)
  try {
    await build({
      root: WEB,
      configFile: join(WEB, 'vite.config.ts'),
      logLevel: 'warn',
      build: {
        outDir,
        emptyOutDir: true,
        rollupOptions: {
          input: [join(WEB, 'index.html'), ...Object.values(TOOL_PAGES).map((p) => join(WEB, p))],
        },
      },
    })
  } finally {
    for (const [key, value] of saved) {
      if (value === undefined) delete process.env[key]
      else process.env[key] = value
    }
  }
  writeFileSync(join(outDir, MARK_FILE), MARK)
}

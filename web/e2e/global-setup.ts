import { existsSync } from 'node:fs'
import { execFileSync } from 'node:child_process'
import { fileURLToPath } from 'node:url'
import { serveDist } from './support/static-server'

const WEB = fileURLToPath(new URL('..', import.meta.url))

// ORV_E2E_DIST names another build folder (absolute), so several checkouts'
// runs on one machine do not overwrite each other's build; ORV_E2E_REBUILD=1
// builds it afresh.
export default async function globalSetup() {
  const dist = process.env.ORV_E2E_DIST ?? `${WEB}dist`
  if (process.env.ORV_E2E_REBUILD === '1' || !existsSync(`${dist}/index.html`)) {
    execFileSync(
      `${WEB}node_modules/.bin/vite`,
      ['build', '--logLevel', 'warn', '--outDir', dist, '--emptyOutDir'],
      { cwd: WEB, stdio: 'inherit' },
    )
  }
  const site = await serveDist(dist)
  process.env.ORV_E2E_APP_URL = site.url
  return () => site.close()
}

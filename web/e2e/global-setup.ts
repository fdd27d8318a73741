import { existsSync } from 'node:fs'
import { execFileSync } from 'node:child_process'
import { fileURLToPath } from 'node:url'
import { serveDist } from './support/static-server'

const WEB = fileURLToPath(new URL('..', import.meta.url))

export default async function globalSetup() {
  if (!existsSync(`${WEB}dist/index.html`)) {
    execFileSync(`${WEB}node_modules/.bin/vite`, ['build', '--logLevel', 'warn'], {
      cwd: WEB,
      stdio: 'inherit',
    })
  }
  const site = await serveDist(`${WEB}dist`)
  process.env.ORV_E2E_APP_URL = site.url
  return () => site.close()
}

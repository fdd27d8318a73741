import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { serveDist } from './support/static-server'
import { buildTestApp, isTestBuild } from './support/test-build'

// Every spec runs against one build of the app made for the tests, served here.
// By default it is built afresh into a temporary folder and removed after the
// run. ORV_E2E_DIST names a folder to keep it in instead (absolute), so a later
// run can reuse it; ORV_E2E_REBUILD=1 builds it afresh there.
export default async function globalSetup() {
  const named = process.env.ORV_E2E_DIST
  const dist = named ?? mkdtempSync(join(tmpdir(), 'orv-e2e-app-'))
  if (named === undefined || process.env.ORV_E2E_REBUILD === '1' || !isTestBuild(dist))
    await buildTestApp(dist)
  const site = await serveDist(dist)
  process.env.ORV_E2E_APP_URL = site.url
  return async () => {
    await site.close()
    if (named === undefined) rmSync(dist, { recursive: true, force: true })
  }
}

import { defineConfig } from '@playwright/test'
// The stations' calendar is the studios' own (the zone is set for every process it starts).
import './e2e/support/studio-zone'

// The browser tests that run in the program's own engine, WebKitGTK, through its WebDriver
// (see e2e/support/webkit.ts); they need a display (xvfb-run). Same build, same stand-in.
export default defineConfig({
  testDir: './e2e',
  testMatch: '**/*.webkit.ts',
  globalSetup: './e2e/global-setup.ts',
  fullyParallel: true,
  workers: 2,
  retries: process.env.CI ? 1 : 0,
  timeout: 240_000,
  expect: { timeout: process.env.CI ? 10000 : 5000 },
  reporter: process.env.CI ? 'line' : 'list',
  outputDir: 'test-results-webkit',
})

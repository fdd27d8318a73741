import { defineConfig } from '@playwright/test'
import { STUDIO_TIME_ZONE } from './e2e/support/studio-zone'
import { CHROMIUM_FLAGS, TEST_CHROMIUM_PATH } from './e2e/support/chromium'

export default defineConfig({
  testDir: './e2e',
  testMatch: '**/*.spec.ts',
  globalSetup: './e2e/global-setup.ts',
  fullyParallel: true,
  workers: 2,
  // One retry on CI only: the suite shares a small machine with the native tests' leftovers.
  retries: process.env.CI ? 1 : 0,
  // Long flows (the header's menus, the kiosk settings) need more room on CI's two cores.
  timeout: process.env.CI ? 30000 : 20000,
  // A route change on CI's two busy cores loads its screen's code and data before the first
  // row shows; 5 s is too tight for that there.
  expect: { timeout: process.env.CI ? 10000 : 5000 },
  reporter: process.env.CI ? 'line' : 'list',
  outputDir: 'test-results',
  use: {
    browserName: 'chromium',
    timezoneId: STUDIO_TIME_ZONE,
    headless: true,
    launchOptions: {
      executablePath: TEST_CHROMIUM_PATH,
      args: CHROMIUM_FLAGS,
    },
    trace: 'off',
    screenshot: 'only-on-failure',
  },
})

// Reads config/build-settings.env, the one file of deployment values that the
// native build reads too. An environment variable of the same name overrides the file.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'

export const BUILD_SETTINGS_FILE = fileURLToPath(
  new URL('../config/build-settings.env', import.meta.url),
)

export function parseSettingsText(text: string): Record<string, string> {
  const out: Record<string, string> = {}
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim()
    if (line === '' || line.startsWith('#')) continue
    const eq = line.indexOf('=')
    if (eq <= 0) continue
    out[line.slice(0, eq).trim()] = line.slice(eq + 1)
  }
  return out
}

export function readBuildSettings(
  env: Record<string, string | undefined>,
  file = BUILD_SETTINGS_FILE,
): Record<string, string> {
  const values = parseSettingsText(readFileSync(file, 'utf8'))
  for (const key of Object.keys(values)) {
    const override = env[key]
    if (override !== undefined) values[key] = override
  }
  return values
}

// The keys the page needs; everything else in the file (the updater's public
// key, for one) belongs to the native side and stays out of the bundle.
export const WEB_SETTING_KEYS = [
  'ORV_CLOUD_API_URL',
  'ORV_DEV_API_URL',
  'ORV_IDENTITY_URL',
  'ORV_IDENTITY_CLIENT_SECRET',
  'ORV_SETTINGS_CODE',
  'ORV_SUPPORT_EMAIL',
  'ORV_DOCS_URL',
  'ORV_CHECKIN_URL',
  'ORV_BARCODE_SERVICE_URL',
  'ORV_CONTAINER_REGISTRY_HOST',
  'ORV_CONTAINER_ENGINE_DOWNLOAD_URL',
  'ORV_FIRMWARE_REPO_HOST',
  'ORV_FIRMWARE_REPO_ACCOUNT',
  'ORV_FIRMWARE_REPO_TOKEN',
  'ORV_POS_APP_STORE_URL',
  'ORV_POS_TERMINAL_ACCOUNT',
  'ORV_STAFF_APP_PAGE_URL',
  'ORV_ANALYTICS_BASE_URL',
  'ORV_ANALYTICS_EMBED_KEY',
] as const

export type WebSettingKey = (typeof WEB_SETTING_KEYS)[number]

export function webBuildSettings(all: Record<string, string>): Record<WebSettingKey, string> {
  const out = {} as Record<WebSettingKey, string>
  for (const key of WEB_SETTING_KEYS) out[key] = all[key] ?? ''
  return out
}

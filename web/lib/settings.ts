// Deployment values baked in at build time from config/build-settings.env.
// Secrets among them (client secret, settings code, repository token, analytics embed key) are handed
// to the code that sends them and are never logged or shown.
const raw: Readonly<Record<string, string>> =
  typeof __ORV_BUILD_SETTINGS__ === 'undefined' ? {} : __ORV_BUILD_SETTINGS__

function value(key: string): string {
  return raw[key] ?? ''
}

export const buildSettings = Object.freeze({
  cloudApiUrl: value('ORV_CLOUD_API_URL'),
  devApiUrl: value('ORV_DEV_API_URL'),
  identityUrl: value('ORV_IDENTITY_URL'),
  identityClientSecret: value('ORV_IDENTITY_CLIENT_SECRET'),
  settingsCode: value('ORV_SETTINGS_CODE'),
  supportEmail: value('ORV_SUPPORT_EMAIL'),
  docsUrl: value('ORV_DOCS_URL'),
  checkinUrl: value('ORV_CHECKIN_URL'),
  barcodeServiceUrl: value('ORV_BARCODE_SERVICE_URL'),
  containerRegistryHost: value('ORV_CONTAINER_REGISTRY_HOST'),
  containerEngineDownloadUrl: value('ORV_CONTAINER_ENGINE_DOWNLOAD_URL'),
  firmwareRepoHost: value('ORV_FIRMWARE_REPO_HOST'),
  firmwareRepoAccount: value('ORV_FIRMWARE_REPO_ACCOUNT'),
  firmwareRepoToken: value('ORV_FIRMWARE_REPO_TOKEN'),
  posAppStoreUrl: value('ORV_POS_APP_STORE_URL'),
  posTerminalAccount: value('ORV_POS_TERMINAL_ACCOUNT'),
  staffAppPageUrl: value('ORV_STAFF_APP_PAGE_URL'),
  analyticsBaseUrl: value('ORV_ANALYTICS_BASE_URL'),
  analyticsEmbedKey: value('ORV_ANALYTICS_EMBED_KEY'),
})

export type BuildSettings = typeof buildSettings

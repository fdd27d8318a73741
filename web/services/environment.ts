import { buildSettings } from '@/lib/settings'

export const LOCAL_INSTANCE_KEY = 'kestrow-local-instance-url'
export const LOCAL_INSTANCE_DEFAULT = 'http://127.0.0.1:24015'
export const LOCAL_DEV_SERVER_URL = 'http://127.0.0.1:3000'
export const REPLICATION_STATS_PORT = '24016'

/** Turns the station's environment value into a base URL; owns the local instance address. */
export const Environment = {
  getBaseUrl(env: string): string {
    switch (env) {
      case 'dev':
        return buildSettings.devApiUrl
      case 'local':
        return LOCAL_DEV_SERVER_URL
      case 'local-data-service':
        return Environment.getLocalInstanceUrl()
      default:
        // "st1", and every value the client does not know ("production" included).
        return buildSettings.cloudApiUrl
    }
  },

  getLocalInstanceUrl(): string {
    return localStorage.getItem(LOCAL_INSTANCE_KEY) || LOCAL_INSTANCE_DEFAULT
  },

  setLocalInstanceUrl(url: string): void {
    const trimmed = url.trim()
    if (trimmed !== '') localStorage.setItem(LOCAL_INSTANCE_KEY, trimmed)
  },

  resetLocalInstanceUrl(): void {
    localStorage.removeItem(LOCAL_INSTANCE_KEY)
  },

  getLocalInstanceEndpoint(path: string): string {
    const base = Environment.getLocalInstanceUrl().replace(/\/+$/, '')
    return base + (path.startsWith('/') ? path : `/${path}`)
  },

  getReplicationStatsEndpoint(): string {
    const url = new URL(Environment.getLocalInstanceUrl())
    url.port = REPLICATION_STATS_PORT
    url.pathname = '/api/stats'
    url.search = ''
    url.hash = ''
    return url.toString()
  },
}

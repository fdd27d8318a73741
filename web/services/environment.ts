import { buildSettings } from '@/lib/settings'
import { invoke } from '@/lib/desktop'

export const LOCAL_INSTANCE_KEY = 'kestrow-local-instance-url'
export const LOCAL_INSTANCE_DEFAULT = 'http://127.0.0.1:24015'
export const LOCAL_DEV_SERVER_URL = 'http://127.0.0.1:3000'
export const REPLICATION_STATS_PORT = '24016'

/** The desktop platform as `get_platform` answers it; the Linux build answers "linux". */
export const PlatformName = {
  MACOS: 'macos',
  WINDOWS: 'windows',
  LINUX: 'linux',
} as const
export type PlatformNameValue = (typeof PlatformName)[keyof typeof PlatformName]
const PLATFORM_NAMES = new Set<string>(Object.values(PlatformName))

let platformName: PlatformNameValue | undefined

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

  /** Asked once per page; a failed call keeps nothing, so the next call asks again. */
  async getPlatform(): Promise<PlatformNameValue> {
    if (platformName !== undefined) return platformName
    const answer = await invoke<unknown>('get_platform')
    if (typeof answer !== 'string' || !PLATFORM_NAMES.has(answer))
      throw new Error('Invalid platform')
    platformName = answer as PlatformNameValue
    return platformName
  },

  /** Scratch folder of the firmware tool; every platform but Windows is of the POSIX family. */
  async getTempPath(): Promise<string> {
    const platform = await Environment.getPlatform()
    return platform === PlatformName.WINDOWS ? '..\\..\\git-tmp\\' : '/var/tmp/git-tmp/'
  },
}

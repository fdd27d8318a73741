// Where the TV screen reads its data: the local data service when it answers,
// else the configured back end. The answer of the availability check is kept for
// ten seconds so that the window's start-up requests share it.
import { useAppState } from '@/core/stores/app-state'
import { apiClient, attachXhrLogger, sharedHttpClient } from '@/services/api-client'
import type { HttpClient } from '@/services/http-client'
import { Environment } from '@/services/environment'
import { isRecord, type Rec } from './machines'
import { tvIdentity } from './identity'

export const AVAILABILITY_TIMEOUT_MS = 1500
export const AVAILABILITY_TTL_MS = 10_000

/** Plain client of the local data service, at the address the page was loaded with. */
export const localInstanceClient: HttpClient = sharedHttpClient.derive({
  baseUrl: Environment.getLocalInstanceUrl(),
})
attachXhrLogger(localInstanceClient)

/** Clock of the availability cache, replaceable in tests. */
export const tvClock = { now: (): number => Date.now() }

let cached: { at: number; available: boolean } | null = null

/** Forgets the cached availability (tests, and a window opened again). */
export function resetLocalAvailability(): void {
  cached = null
}

export async function isLocalInstanceAvailable(): Promise<boolean> {
  const now = tvClock.now()
  if (cached && now - cached.at < AVAILABILITY_TTL_MS) return cached.available
  let available = false
  try {
    const answer = await localInstanceClient.get('/hc', { timeoutMs: AVAILABILITY_TIMEOUT_MS })
    available = answer.status >= 200 && answer.status <= 299
  } catch {
    available = false
  }
  cached = { at: now, available }
  return available
}

function idText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}

async function clientFor(): Promise<HttpClient> {
  return (await isLocalInstanceAvailable()) ? localInstanceClient : apiClient
}

function listOf(body: unknown, fields: readonly string[]): unknown[] {
  if (Array.isArray(body)) return body
  if (isRecord(body)) {
    for (const field of fields) {
      const value = body[field]
      if (Array.isArray(value)) return value
    }
  }
  return []
}

export { tvIdentity } from './identity'

/** The public record of the station's studio. */
export async function fetchStudio(): Promise<Rec> {
  const app = useAppState()
  const { companyId, studioId } = tvIdentity()
  if (studioId === '') throw new Error('Missing studioId')
  if (companyId === '') throw new Error('Missing companyId')
  const client = await clientFor()
  const answer = await client.get('/public/studios', {
    headers: { 'X-Mode': app.mode, 'X-Company-Id': companyId },
  })
  const studio = listOf(answer.body, ['studios', 'items']).find(
    (s) => isRecord(s) && idText(s.id) === studioId,
  )
  if (!isRecord(studio)) throw new Error(`Studio not found for id ${studioId}`)
  return studio
}

/** The public device records of the station's studio, in the answer's order. */
export async function fetchDevices(): Promise<unknown[]> {
  const app = useAppState()
  const { companyId, studioId } = tvIdentity()
  if (studioId === '') throw new Error('Missing studioId')
  if (companyId === '') throw new Error('Missing companyId')
  const client = await clientFor()
  const answer = await client.get('/public/studios/devices', {
    headers: { 'X-Mode': app.mode, 'X-Company-Id': companyId, 'X-Studio-Id': studioId },
  })
  return listOf(answer.body, ['devices', 'items'])
}

// The stand-in started once per test file on the demo seed and reset before each
// test, with a JSON caller that sends the given studio header.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { afterAll, beforeAll, beforeEach } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'

export const demoSeed = JSON.parse(
  readFileSync(fileURLToPath(new URL('../seed/demo.json', import.meta.url)), 'utf8'),
) as Record<string, unknown>

export type Call = (
  method: string,
  path: string,
  body?: unknown,
  extraHeaders?: Record<string, string>,
) => Promise<{ status: number; body: any }>

/** `account` signs every call in as that seed account, as the station's logged-in user. */
export function useDemoPlatform(
  headers: Record<string, string> = {},
  account?: string,
): { call: Call } {
  let platform: Platform | undefined
  beforeAll(async () => {
    platform = await startPlatform({
      ports: { api: 0, lds: 0, stats: 0 },
      seed: demoSeed,
      requireAuth: false,
    })
  })
  afterAll(() => platform?.stop())
  beforeEach(() => platform?.reset())
  const call: Call = async (method, path, body, extraHeaders = {}) => {
    const res = await fetch(platform!.url('api') + path, {
      method,
      headers: {
        ...headers,
        ...(account
          ? {
              Authorization: `Bearer ${platform!.mintToken(platform!.store.get('accounts', account))}`,
            }
          : {}),
        ...extraHeaders,
        ...(body === undefined ? {} : { 'Content-Type': 'application/json' }),
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    const text = await res.text()
    return { status: res.status, body: text ? (JSON.parse(text) as any) : undefined }
  }
  return { call }
}

// The stand-in started once per test file on the demo seed and reset before each
// test, with a JSON caller that sends the given studio header.
import { readFileSync } from 'node:fs'
import { fileURLToPath } from 'node:url'
import { afterAll, beforeAll, beforeEach, expect } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'

export const demoSeed = JSON.parse(
  readFileSync(fileURLToPath(new URL('../seed/demo.json', import.meta.url)), 'utf8'),
) as Record<string, unknown>

/** Ten minutes on the demo studio's first bed, as a cart sends it (250 Ft a minute). */
export const DEMO_BED = {
  deviceId: 'd-1',
  seconds: 600,
  discountPercentage: 0,
  discountComment: '',
  parts: [],
}

/** The demo kiosk's purchase of that bed for Anna, paid by card. */
export const kioskPurchase = (fields: Record<string, unknown> = {}) => ({
  userId: 'u-1',
  source: 'kiosk',
  paymentMode: 'card',
  items: [],
  sessions: [DEMO_BED],
  passes: [],
  ...fields,
})

export interface Reply {
  status: number
  body: any
}

async function replyOf(res: Response): Promise<Reply> {
  const text = await res.text()
  return { status: res.status, body: text ? (JSON.parse(text) as any) : undefined }
}

/** One request to the stand-in, its JSON answer read (nothing for an empty body). */
export async function fetchJson(url: string, init: RequestInit = {}): Promise<Reply> {
  return replyOf(await fetch(url, init))
}

/** The same, with the answer's headers. */
export async function fetchWithHeaders(
  url: string,
  init: RequestInit = {},
): Promise<Reply & { headers: Headers }> {
  const res = await fetch(url, init)
  return { ...(await replyOf(res)), headers: res.headers }
}

/** A request with the given headers and, when there is one, a JSON body. */
export function sendJson(
  url: string,
  method: string,
  body?: unknown,
  headers: Record<string, string> = {},
): Promise<Reply> {
  return fetchJson(url, {
    method,
    headers: { ...headers, ...(body === undefined ? {} : { 'Content-Type': 'application/json' }) },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
}

/** The bearer header of a seed account, signed in as the station's user. */
export function bearer(platform: Platform, account: string): Record<string, string> {
  return {
    Authorization: `Bearer ${platform.mintToken(platform.store.get('accounts', account))}`,
  }
}

export type Call = (
  method: string,
  path: string,
  body?: unknown,
  extraHeaders?: Record<string, string>,
) => Promise<{ status: number; body: any }>

/**
 * `account` signs every call in as that seed account, as the station's logged-in user.
 * `now` gives the platform's clock (seconds since the epoch) instead of the wall clock's.
 */
export function useDemoPlatform(
  headers: Record<string, string> = {},
  account?: string,
  now?: () => number,
): { call: Call } {
  let platform: Platform | undefined
  beforeAll(async () => {
    platform = await startPlatform({
      ports: { api: 0, lds: 0, stats: 0 },
      seed: demoSeed,
      requireAuth: false,
      now,
    })
  })
  afterAll(() => platform?.stop())
  beforeEach(() => platform?.reset())
  const call: Call = (method, path, body, extraHeaders = {}) =>
    sendJson(platform!.url('api') + path, method, body, {
      ...headers,
      ...(account ? bearer(platform!, account) : {}),
      ...extraHeaders,
    })
  return { call }
}

/**
 * Starts (or finds) the stand-in's own gateway and answers where it listens. A start that
 * failed says why (the stand-in answers the gateway's own output), instead of leaving the
 * test to stumble on an address that is not there.
 */
export async function startedGateway(
  call: (method: string, path: string) => Promise<Reply>,
): Promise<{ url: string; token: string }> {
  const started = await call('POST', '/__control/gateway')
  if (started.status !== 200 || typeof started.body?.url !== 'string')
    throw new Error(
      `the gateway did not start (${started.status}): ${JSON.stringify(started.body)}`,
    )
  return started.body as { url: string; token: string }
}

/** Reads until `done` holds or 30 s have passed, and answers the last reading either way. */
export async function waitFor<T>(read: () => Promise<T>, done: (value: T) => boolean): Promise<T> {
  const deadline = Date.now() + 30_000
  for (;;) {
    const value = await read()
    if (done(value) || Date.now() > deadline) return value
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

/** The demo platform as the back end of the built gateway program `binary`. */
export function startGatewayPlatform(binary: string): Promise<Platform> {
  expect(binary, 'ORV_GATEWAY_BINARY must name the built registrona-gateway').not.toBe('')
  return startPlatform({
    ports: { api: 0, lds: 0, stats: 0 },
    seed: demoSeed,
    gatewayBinary: binary,
  })
}

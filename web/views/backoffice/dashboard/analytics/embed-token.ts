// Signed addresses of the analytics server's embedded dashboard. The page signs
// them itself: HMAC-SHA-256 in plain script, because the app's own scheme is no
// secure context and the web view offers no crypto.subtle there.
import { hmac } from '@noble/hashes/hmac.js'
import { sha256 } from '@noble/hashes/sha2.js'
import type { InjectionKey } from 'vue'
import { buildSettings } from '@/lib/settings'

/** The dashboard on the analytics server that the page embeds. */
export const EMBEDDED_DASHBOARD = 2
const LIFETIME_SECONDS = 3600
// The analytics server takes exactly this header; key order and spacing are part of it.
const HEADER = '{"alg":"HS256"}'
const KEY_FORM = /^[0-9a-fA-F]{64}$/

export interface AnalyticsSettings {
  baseUrl: string
  embedKey: string
}

const utf8 = new TextEncoder()

function base64Url(bytes: Uint8Array): string {
  let binary = ''
  for (const byte of bytes) binary += String.fromCharCode(byte)
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')
}

/**
 * The settings the page can sign with, or null when either is missing or the key is not
 * 64 hexadecimal characters. A base address that is no http(s) address counts as missing.
 */
export function usableAnalyticsSettings(settings: AnalyticsSettings): AnalyticsSettings | null {
  const { embedKey } = settings
  const baseUrl = settings.baseUrl.trim().replace(/\/+$/, '')
  if (!KEY_FORM.test(embedKey) || baseUrl === '') return null
  try {
    const { protocol } = new URL(baseUrl)
    if (protocol !== 'https:' && protocol !== 'http:') return null
  } catch {
    return null
  }
  return { baseUrl, embedKey }
}

export const builtAnalyticsSettings = (): AnalyticsSettings => ({
  baseUrl: buildSettings.analyticsBaseUrl,
  embedKey: buildSettings.analyticsEmbedKey,
})

/**
 * A compact JSON Web Signature over the embed claims. The key is the UTF-8 bytes of the
 * key text itself; the hexadecimal is not decoded, as the analytics server does not.
 */
export function signEmbedToken(embedKey: string, studioIds: string[], issuedAt: number): string {
  const iat = Math.floor(issuedAt)
  const claims = {
    resource: { dashboard: EMBEDDED_DASHBOARD },
    params: { studio: studioIds },
    exp: iat + LIFETIME_SECONDS,
    iat,
  }
  const signingInput = `${base64Url(utf8.encode(HEADER))}.${base64Url(utf8.encode(JSON.stringify(claims)))}`
  const signature = hmac(sha256, utf8.encode(embedKey), utf8.encode(signingInput))
  return `${signingInput}.${base64Url(signature)}`
}

/** The frame address for all studios (no id) or for one. */
export function embedAddress(
  settings: AnalyticsSettings,
  studioId: string | null,
  nowMs: number = Date.now(),
): string {
  const token = signEmbedToken(settings.embedKey, studioId === null ? [] : [studioId], nowMs / 1000)
  return `${settings.baseUrl}/#${token}`
}

/** What the detailed statistics page signs with; the build's settings unless a test page says otherwise. */
export const ANALYTICS_SETTINGS: InjectionKey<AnalyticsSettings> = Symbol('analyticsSettings')

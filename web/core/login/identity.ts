// The identity server's password grant. The client secret is a build setting:
// it goes into the form body and nowhere else (the request log shows form
// bodies only as an empty record).
import { sharedHttpClient } from '@/services/api-client'
import { buildSettings } from '@/lib/settings'

export const TOKEN_PATH = '/realms/kelbrandt/protocol/openid-connect/token'
export const CLIENT_ID = 'yc-dphc'

export function tokenEndpoint(identityUrl: string = buildSettings.identityUrl): string {
  return identityUrl.replace(/\/+$/, '') + TOKEN_PATH
}

/** The access token for these credentials; fails for a refusal, no answer, or an answer without a token. */
export async function requestToken(username: string, password: string): Promise<string> {
  const form = new URLSearchParams()
  form.append('client_id', CLIENT_ID)
  form.append('client_secret', buildSettings.identityClientSecret)
  form.append('grant_type', 'password')
  form.append('username', username)
  form.append('password', password)
  const answer = await sharedHttpClient.post<{ access_token?: unknown }>(tokenEndpoint(), form, {
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
  })
  const token = answer.body?.access_token
  if (typeof token !== 'string' || token === '') throw new Error('no access token in the answer')
  return token
}

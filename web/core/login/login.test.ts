import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { stubFetch } from '@/services/testing/fetch-stub'
import { XhrLog, clearXhrLog } from '@/services/xhr-log'
import { APP_STATE_KEYS, useAppState } from '@/core/stores/app-state'
import { installDesktopBridgeFake } from '@/testing/desktop-bridge-fake'
import { AuthHelper } from '@/core/auth/auth-helper'
import { tokenFromEmployeeAuth } from './employee-auth'
import {
  entryFromProfile,
  initialsOf,
  loadSavedLogins,
  SAVED_LOGINS_KEY,
  withLogin,
  type SavedLogin,
} from './saved-logins'
import { passwordLogin } from './login-flow'

vi.mock('@/lib/settings', () => ({
  buildSettings: {
    identityUrl: 'http://id.test/',
    identityClientSecret: 'S3cr3tS3cr3tS3cr3tS3cr3tS3cr3t12',
    cloudApiUrl: 'http://cloud.test',
    devApiUrl: 'http://dev.test',
  },
}))

const entry = (n: number): SavedLogin => ({ name: `U ${n}`, email: `u${n}@x`, avatar: null })

describe('saved logins', () => {
  it('keeps six, newest first, one per address; a returning user moves to the front', () => {
    let list: SavedLogin[] = []
    for (let i = 1; i <= 7; i += 1) list = withLogin(list, entry(i))
    expect(list.map((e) => e.email)).toEqual(['u7@x', 'u6@x', 'u5@x', 'u4@x', 'u3@x', 'u2@x'])
    list = withLogin(list, { name: 'Új Név', email: 'u4@x', avatar: { hair: 1 } })
    expect(list[0]).toEqual({ name: 'Új Név', email: 'u4@x', avatar: { hair: 1 } })
    expect(list).toHaveLength(6)
  })

  it.each<[string, Record<string, unknown>, string, SavedLogin | null]>([
    [
      'first and last name',
      { firstName: 'Réka', lastName: 'Balogh', email: 'r@x' },
      '',
      { name: 'Réka Balogh', email: 'r@x', avatar: null },
    ],
    [
      'full name only',
      { fullName: 'Kiss Anna', email: 'a@x' },
      '',
      { name: 'Kiss Anna', email: 'a@x', avatar: null },
    ],
    ['no name at all', { email: 'n@x' }, 'typed@x', { name: 'n@x', email: 'n@x', avatar: null }],
    ['only the typed address', {}, 'typed@x', { name: 'typed@x', email: 'typed@x', avatar: null }],
    [
      'avatar as JSON text',
      { email: 'a@x', avatar: '{"eyes":2}' },
      '',
      { name: 'a@x', email: 'a@x', avatar: { eyes: 2 } },
    ],
    [
      'unparsable avatar',
      { email: 'a@x', avatar: '{oops' },
      '',
      { name: 'a@x', email: 'a@x', avatar: null },
    ],
    ['no address anywhere', { firstName: 'X' }, '', null],
  ])('entry from a profile with %s', (_name, profile, typed, expected) => {
    expect(entryFromProfile(profile, typed)).toEqual(expected)
  })

  it.each([
    ['Kovács Béla János', 'KB'],
    ['anna', 'A'],
    ['  ', 'NA'],
    ['', 'NA'],
  ])('initials of %j are %s', (name, initials) => {
    expect(initialsOf(name)).toBe(initials)
  })

  it.each([
    ['not JSON', '{oops', []],
    ['not a list', '{"email":"a@x"}', []],
    [
      'entries without address dropped',
      '[{"name":"A"},{"name":"B","email":"b@x"}]',
      [{ name: 'B', email: 'b@x', avatar: null }],
    ],
  ])('loading damaged storage: %s', (_name, stored, expected) => {
    localStorage.setItem(SAVED_LOGINS_KEY, stored)
    expect(loadSavedLogins()).toEqual(expected)
  })
})

describe('employee_auth payloads', () => {
  it.each<[string, unknown, string]>([
    ['object token with blanks', { token: '  abc.def.ghi ' }, 'abc.def.ghi'],
    ['prefixed text', 'auth: tok1', 'tok1'],
    ['object auth with prefix', { auth: 'auth:tok2' }, 'tok2'],
    ['object message with prefix', { message: 'auth:tok3' }, 'tok3'],
    ['content holding JSON with a token', { content: '{"token":"tok4"}' }, 'tok4'],
    ['JSON text with an auth field', '{"auth":"auth:tok5"}', 'tok5'],
    ['auth without prefix', { auth: 'tok6' }, ''],
    ['plain text', 'hello', ''],
    ['a number', 42, ''],
    ['message not a text', { message: { token: 'x' } }, ''],
  ])('%s', (_name, payload, token) => {
    expect(tokenFromEmployeeAuth(payload)).toBe(token)
  })
})

describe('password login and logout', () => {
  beforeEach(() => {
    localStorage.clear()
    setActivePinia(createPinia())
    clearXhrLog()
  })
  afterEach(() => {
    delete window.__ORVANTA_BRIDGE__
    vi.unstubAllGlobals()
  })

  it('sends the password grant, stores the token and keeps the secret out of the request log', async () => {
    const fetch = stubFetch((call) =>
      call.path.endsWith('/token')
        ? { body: { access_token: 'h.p.s' } }
        : { body: { firstName: 'Réka', lastName: 'Balogh', email: 'r@x' } },
    )
    await passwordLogin('recepcio', 'demo1234')
    const grant = fetch.calls[0]!
    expect(grant.url).toBe('http://id.test/realms/kelbrandt/protocol/openid-connect/token')
    expect(String(grant.rawBody)).toBe(
      'client_id=yc-dphc&client_secret=S3cr3tS3cr3tS3cr3tS3cr3tS3cr3t12&grant_type=password&username=recepcio&password=demo1234',
    )
    expect(useAppState().mockJwt).toBe('h.p.s')
    expect(localStorage.getItem(APP_STATE_KEYS.jwt)).toBe('h.p.s')
    expect(fetch.calls[1]?.headers.Authorization ?? fetch.calls[1]?.headers.authorization).toBe(
      'Bearer h.p.s',
    )
    expect(loadSavedLogins()).toEqual([{ name: 'Réka Balogh', email: 'r@x', avatar: null }])
    expect(JSON.stringify(XhrLog)).not.toContain('S3cr3t')
    expect(JSON.stringify(XhrLog)).not.toContain('demo1234')
  })

  it.each([
    ['refused', { status: 401, body: { error: 'invalid_grant' } }],
    ['answer without a token', { body: { token_type: 'Bearer' } }],
  ])('fails and stores nothing when the grant is %s', async (_name, answer) => {
    stubFetch(answer)
    await expect(passwordLogin('recepcio', 'x')).rejects.toBeDefined()
    expect(useAppState().mockJwt).toBeNull()
  })

  it('logs out: empty token, not activated, previous studio back, window to 1120 x 800', async () => {
    const fake = installDesktopBridgeFake({
      answers: {
        'plugin:window|set_maximizable': { result: null },
        'plugin:window|set_fullscreen': { result: null },
        'plugin:window|set_size': { error: 'no window' },
      },
    })
    const app = useAppState()
    app.setMockJwt('a.b.c')
    app.setActivated(true)
    app.setStudio({ id: 'root' })
    app.setPrevStudio({ id: 's-2' })
    await AuthHelper.logout()
    expect(localStorage.getItem(APP_STATE_KEYS.jwt)).toBe('')
    expect(app.activated).toBe(false)
    expect(app.studio).toEqual({ id: 's-2' })
    expect(app.prevStudio.id).toBeUndefined()
    expect(fake.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['plugin:window|set_maximizable', { value: false }],
      ['plugin:window|set_fullscreen', { value: false }],
      ['plugin:window|set_size', { width: 1120, height: 800 }],
    ])
  })
})

// @vitest-environment node
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterEach, describe, expect, it } from 'vitest'
import { startPlatform, TOKEN_PATH, type Platform } from '../src/server.ts'
import { fetchJson } from './demo-platform.ts'

// The logins the stand-in issued, across a restart of its own, as a demo run restarts it.

const seed = {
  accounts: [{ id: 'a-1', username: 'kata', password: 'titok', roles: ['employee'] }],
}
const T0 = 1_900_000_000

const started: Platform[] = []
const folders: string[] = []
afterEach(async () => {
  await Promise.all(started.splice(0).map((p) => p.stop()))
  for (const f of folders.splice(0)) rmSync(f, { recursive: true, force: true })
})

function folder(): string {
  const made = mkdtempSync(join(tmpdir(), 'orv-logins-'))
  folders.push(made)
  return made
}

async function start(stateDir: string | undefined, now = T0): Promise<Platform> {
  const p = await startPlatform({
    ports: { api: 0, lds: 0, stats: 0 },
    seed,
    clientSecret: 'sek',
    stateDir,
    now: () => now,
  })
  started.push(p)
  return p
}

async function login(p: Platform): Promise<string> {
  const answer = await fetchJson(p.url('api') + TOKEN_PATH, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({
      client_id: 'yc-dphc',
      client_secret: 'sek',
      grant_type: 'password',
      username: 'kata',
      password: 'titok',
    }),
  })
  expect(answer.status).toBe(200)
  return answer.body.access_token as string
}

const profile = async (p: Platform, token: string) =>
  (await fetchJson(`${p.url('api')}/profile`, { headers: { Authorization: `Bearer ${token}` } }))
    .status

describe('logins across a restart', () => {
  it.each([
    ['the same state folder, within the hour', 'same', T0 + 3599, 200],
    ['the same state folder, once the token expired', 'same', T0 + 3600, 401],
    ['another state folder', 'other', T0 + 60, 401],
    ['no state folder', 'none', T0 + 60, 401],
  ])('%s', async (_name, where, later, status) => {
    const kept = folder()
    const first = await start(where === 'none' ? undefined : kept)
    const token = await login(first)
    expect(await profile(first, token)).toBe(200)
    await first.stop()
    started.splice(started.indexOf(first), 1)

    const dir = where === 'same' ? kept : where === 'other' ? folder() : undefined
    const second = await start(dir, later)
    expect(await profile(second, token)).toBe(status)
    // Logins made after the restart are kept beside the earlier ones.
    if (status === 200) expect(await profile(second, await login(second))).toBe(200)
  })

  it('keeps no token itself, and a token altered after its issue is refused', async () => {
    const kept = folder()
    const first = await start(kept)
    const token = await login(first)
    await first.stop()
    started.splice(0)
    expect(readFileSync(join(kept, 'issued-logins.json'), 'utf8')).not.toContain(token)

    const second = await start(kept, T0 + 10)
    const [head, body, sig] = token.split('.') as [string, string, string]
    const claims = JSON.parse(Buffer.from(body, 'base64url').toString('utf8'))
    const forged = Buffer.from(
      JSON.stringify({ ...claims, realm_access: { roles: ['superadmin'] } }),
    ).toString('base64url')
    expect(await profile(second, `${head}.${forged}.${sig}`)).toBe(401)
    expect(await profile(second, token)).toBe(200)
  })

  it('refuses to start on a state file it cannot read, naming it', async () => {
    const kept = folder()
    writeFileSync(join(kept, 'issued-logins.json'), '{not json')
    await expect(start(kept)).rejects.toThrow('issued-logins.json')
  })
})

// The logins the identity server issued, kept in a state folder so that they outlive
// the stand-in's process as the platform's do: a station that was logged in before a
// restart stays logged in until its token expires. Only each token's SHA-256 and its
// expiry are written, so the file holds nothing a caller could sign in with.
import { createHash } from 'node:crypto'
import { mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import type { TokenClaims } from './jwt.ts'

interface Login {
  digest: string
  exp: number
}

const FILE = 'issued-logins.json'
const digestOf = (token: string) => createHash('sha256').update(token).digest('hex')

function claimsIn(token: string): TokenClaims | null {
  const body = token.split('.')[1]
  if (body === undefined) return null
  try {
    return JSON.parse(Buffer.from(body, 'base64url').toString('utf8')) as TokenClaims
  } catch {
    return null
  }
}

export class IssuedLogins {
  private readonly file: string
  private logins = new Map<string, number>()

  /** Reads what an earlier process left in `folder`; an unreadable file is a clear error. */
  constructor(folder: string, now: number) {
    mkdirSync(folder, { recursive: true })
    this.file = join(folder, FILE)
    let text: string | undefined
    try {
      text = readFileSync(this.file, 'utf8')
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code !== 'ENOENT') throw error
    }
    if (text === undefined) return
    let list: unknown
    try {
      list = JSON.parse(text)
    } catch (error) {
      throw new Error(`${this.file}: ${(error as Error).message}`)
    }
    if (!Array.isArray(list)) throw new Error(`${this.file}: not a list of logins`)
    for (const entry of list as Login[]) {
      if (typeof entry?.digest === 'string' && typeof entry.exp === 'number' && entry.exp > now)
        this.logins.set(entry.digest, entry.exp)
    }
  }

  /** Keeps a token just issued, with the expired ones left out. */
  remember(token: string, exp: number, now: number): void {
    this.logins.set(digestOf(token), exp)
    for (const [digest, until] of this.logins) if (until <= now) this.logins.delete(digest)
    const list: Login[] = [...this.logins].map(([digest, until]) => ({ digest, exp: until }))
    // Written aside and moved into place, so a stop mid-write leaves the last whole list.
    const aside = `${this.file}.${process.pid}.tmp`
    writeFileSync(aside, `${JSON.stringify(list)}\n`, { mode: 0o600 })
    renameSync(aside, this.file)
  }

  /** The claims of a token issued here (by this process or an earlier one) and not expired. */
  claimsOf(token: string, now: number): TokenClaims | null {
    const until = this.logins.get(digestOf(token))
    if (until === undefined || until <= now) return null
    const claims = claimsIn(token)
    return claims && claims.exp === until ? claims : null
  }
}

import { createHmac, randomBytes, timingSafeEqual } from 'node:crypto'

const b64url = (data: Buffer | string) => Buffer.from(data).toString('base64url')

export interface TokenClaims {
  sub: string
  preferred_username: string
  realm_access: { roles: string[] }
  exp: number
  iat: number
  [claim: string]: unknown
}

/** HS256 tokens signed with a key that lives only as long as the process. */
export class TokenMinter {
  private readonly key: Buffer
  constructor(key: Buffer = randomBytes(32)) {
    this.key = key
  }

  mint(claims: TokenClaims): string {
    const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }))
    const body = b64url(JSON.stringify(claims))
    const sig = createHmac('sha256', this.key).update(`${head}.${body}`).digest('base64url')
    return `${head}.${body}.${sig}`
  }

  /** The claims of a token this minter signed and that has not expired; otherwise null. */
  verify(token: string, nowSeconds: number): TokenClaims | null {
    const parts = token.split('.')
    if (parts.length !== 3) return null
    const [head, body, sig] = parts as [string, string, string]
    const want = createHmac('sha256', this.key).update(`${head}.${body}`).digest()
    const got = Buffer.from(sig, 'base64url')
    if (got.length !== want.length || !timingSafeEqual(got, want)) return null
    try {
      const claims = JSON.parse(Buffer.from(body, 'base64url').toString('utf8')) as TokenClaims
      return typeof claims.exp === 'number' && claims.exp > nowSeconds ? claims : null
    } catch {
      return null
    }
  }
}

// A likely typo in an e-mail address's domain, against well-known public providers.
export const KNOWN_EMAIL_DOMAINS = [
  'gmail.com',
  'googlemail.com',
  'yahoo.com',
  'yahoo.co.uk',
  'hotmail.com',
  'hotmail.hu',
  'outlook.com',
  'outlook.hu',
  'live.com',
  'msn.com',
  'icloud.com',
  'me.com',
  'mac.com',
  'aol.com',
  'gmx.com',
  'gmx.net',
  'gmx.de',
  'web.de',
  'mail.com',
  'protonmail.com',
  'proton.me',
  'yandex.com',
  'zoho.com',
  'freemail.hu',
  'citromail.hu',
  't-online.hu',
  'indamail.hu',
  'vipmail.hu',
  'upcmail.hu',
  'invitel.hu',
] as const

export function levenshtein(a: string, b: string): number {
  const row = Array.from({ length: b.length + 1 }, (_, i) => i)
  for (let i = 1; i <= a.length; i += 1) {
    let diagonal = row[0]!
    row[0] = i
    for (let j = 1; j <= b.length; j += 1) {
      const above = row[j]!
      row[j] = Math.min(row[j]! + 1, row[j - 1]! + 1, diagonal + (a[i - 1] === b[j - 1] ? 0 : 1))
      diagonal = above
    }
  }
  return row[b.length]!
}

/** The address with its domain corrected, or nothing when no single known domain is nearest. */
export function emailSuggestion(text: string): string | undefined {
  const value = text.trim().toLowerCase()
  const at = value.lastIndexOf('@')
  if (at <= 0 || at === value.length - 1) return undefined
  const local = value.slice(0, at)
  const domain = value.slice(at + 1)
  if (!domain.includes('.') || domain.length < 5) return undefined
  if ((KNOWN_EMAIL_DOMAINS as readonly string[]).includes(domain)) return undefined
  const near = KNOWN_EMAIL_DOMAINS.map((d) => ({ d, distance: levenshtein(domain, d) }))
    .filter((n) => n.distance <= 2)
    .sort((x, y) => x.distance - y.distance)
  if (near.length === 0) return undefined
  if (near.length > 1 && near[0]!.distance === near[1]!.distance) return undefined
  return `${local}@${near[0]!.d}`
}

/** Fills digits into a mask where each "#" stands for one digit. */
export function applyMask(text: string, mask: string): string {
  const digits = text.replace(/\D/g, '')
  let out = ''
  let next = 0
  for (const char of mask) {
    if (next >= digits.length) break
    if (char === '#') out += digits[next++]
    else out += char
  }
  return out
}

// The duplicate check of a new customer: the values sent, when an e-mail address
// is complete enough to check, and how the answer reads.

export interface DuplicateValues {
  firstName: string
  lastName: string
  phoneNumber: string
  email: string
}

export interface DuplicateMatch {
  id?: string | number
  fullName?: string | null
  firstName?: string | null
  lastName?: string | null
  email?: string | null
  phoneNumber?: string | null
}

export interface DuplicateAnswer {
  matches: DuplicateMatch[]
  nameMatches: DuplicateMatch[]
  phoneNumberMatches: DuplicateMatch[]
  emailMatches: DuplicateMatch[]
}

const trimmed = (value: unknown) => (typeof value === 'string' ? value.trim() : '')

/** What the check sends: names trimmed, "+" before the phone digits, the address in lower case. */
export function normaliseDuplicateValues(values: Record<string, unknown>): DuplicateValues {
  const phone = trimmed(values.phoneNumber)
  return {
    firstName: trimmed(values.firstName),
    lastName: trimmed(values.lastName),
    phoneNumber: phone === '' || phone.startsWith('+') ? phone : `+${phone}`,
    email: trimmed(values.email).toLowerCase(),
  }
}

const EMAIL = /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)*\.[A-Za-z]{2,}$/

export function isCheckableEmail(email: string): boolean {
  return EMAIL.test(email)
}

function list(value: unknown): DuplicateMatch[] {
  return Array.isArray(value) ? (value as DuplicateMatch[]) : []
}

export function readDuplicateAnswer(answer: unknown): DuplicateAnswer {
  const body = (answer && typeof answer === 'object' ? answer : {}) as Record<string, unknown>
  return {
    matches: list(body.matches),
    nameMatches: list(body.nameMatches),
    phoneNumberMatches: list(body.phoneNumberMatches),
    emailMatches: list(body.emailMatches),
  }
}

/** The match's name: the back end's full name, else its parts, else none. */
export function matchName(match: DuplicateMatch): string | null {
  if (match.fullName) return match.fullName
  const parts = [match.firstName, match.lastName].filter((p) => typeof p === 'string' && p !== '')
  return parts.length > 0 ? parts.join(' ') : null
}

/** Which kinds of match (keys of the badges) name this candidate. */
export function matchKinds(answer: DuplicateAnswer, match: DuplicateMatch): string[] {
  const has = (entries: DuplicateMatch[]) =>
    match.id !== undefined && entries.some((e) => String(e.id) === String(match.id))
  const kinds: string[] = []
  if (has(answer.nameMatches)) kinds.push('users.duplicateCheck.nameMatch')
  if (has(answer.phoneNumberMatches)) kinds.push('users.duplicateCheck.phoneMatch')
  if (has(answer.emailMatches)) kinds.push('users.duplicateCheck.emailMatch')
  return kinds
}

export type DuplicateSend = (values: DuplicateValues) => Promise<unknown>

/**
 * The panel's checks. `schedule` is called with every change; each check counts a
 * request, and an answer that arrives after a later check has started is dropped.
 */
export function createDuplicateCheck(send: DuplicateSend, errorText: (failure: unknown) => string) {
  const state = {
    searching: false,
    error: '',
    answer: null as DuplicateAnswer | null,
  }
  let counter = 0
  let lastSent = ''
  const listeners = new Set<() => void>()
  const changed = () => listeners.forEach((l) => l())

  function clear() {
    counter += 1
    state.searching = false
    state.error = ''
    state.answer = null
    lastSent = ''
    changed()
  }

  async function check(active: boolean, values: DuplicateValues) {
    if (!active || !isCheckableEmail(values.email)) {
      clear()
      return
    }
    const text = JSON.stringify(values)
    // The same values again: the check already sent (or its answer) stands.
    if (text === lastSent) return
    const mine = ++counter
    lastSent = text
    state.searching = true
    state.error = ''
    changed()
    try {
      const answer = await send(values)
      if (mine !== counter) return
      state.answer = readDuplicateAnswer(answer)
    } catch (failure) {
      if (mine !== counter) return
      state.answer = null
      state.error = errorText(failure)
    } finally {
      if (mine === counter) {
        state.searching = false
        changed()
      }
    }
  }

  return { state, check, clear, onChange: (l: () => void) => listeners.add(l) }
}

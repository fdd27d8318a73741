import { describe, expect, it } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from './app-state'
import { KIOSK_KEY_PREFIX, useKioskState } from './kiosk-state'

const key = (field: keyof typeof KIOSK_KEY_PREFIX, studio = 's-1') =>
  `${KIOSK_KEY_PREFIX[field]}_${studio}`

function page(stored: Record<string, string> = {}, studio: unknown = { id: 's-1' }) {
  localStorage.clear()
  if (studio !== null) localStorage.setItem('kestrow_AppState', JSON.stringify(studio))
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v)
  setActivePinia(createPinia())
  return { app: useAppState(), kiosk: useKioskState() }
}

describe('KioskState loading', () => {
  it.each([
    ['a stored customer', { [key('user')]: '{"id":"u-1"}' }, 'user', { id: 'u-1' }],
    ['a customer that is not JSON reads as none', { [key('user')]: '{' }, 'user', null],
    ['a stored null customer', { [key('user')]: 'null' }, 'user', null],
    [
      'the lamp switch only for "true"',
      { [key('showLastLampReplacement')]: 'TRUE' },
      'showLastLampReplacement',
      false,
    ],
    [
      'the lamp switch on',
      { [key('showLastLampReplacement')]: 'true' },
      'showLastLampReplacement',
      true,
    ],
    [
      'a damaged presence reads as none',
      { [key('cleaningModePresence')]: 'x' },
      'cleaningModePresence',
      null,
    ],
    [
      'the cleaner as plain text',
      { [key('cleaningModeUserId')]: 'e-1' },
      'cleaningModeUserId',
      'e-1',
    ],
    ['no cleaner', {}, 'cleaningModeUserId', ''],
    ['another studio’s customer is not read', { [key('user', 's-2')]: '{"id":"u"}' }, 'user', null],
  ] as const)('%s', (_n, stored, field, expected) => {
    const { kiosk } = page(stored)
    expect(kiosk[field]).toEqual(expected)
    expect(kiosk.lastCheckoutSessions).toEqual([])
  })
})

describe('KioskState mutations', () => {
  it('writes each persisted field under the active studio and removes what is emptied', () => {
    const { kiosk } = page()
    kiosk.setUser(null)
    expect(localStorage.getItem(key('user'))).toBe('null')
    kiosk.setUser({ id: 'u-1' })
    expect(JSON.parse(localStorage.getItem(key('user'))!)).toEqual({ id: 'u-1' })
    kiosk.clearUser()
    expect(kiosk.user).toBeNull()
    expect(localStorage.getItem(key('user'))).toBeNull()

    kiosk.setShowLastLampReplacement(true)
    expect(localStorage.getItem(key('showLastLampReplacement'))).toBe('true')
    kiosk.setShowLastLampReplacement(false)
    expect(localStorage.getItem(key('showLastLampReplacement'))).toBe('false')

    kiosk.setCleaningModePresence({ id: 'p-1' })
    kiosk.setCleaningModeUserId('e-1')
    expect(kiosk.cleaningModeActive).toBe(true)
    expect(JSON.parse(localStorage.getItem(key('cleaningModePresence'))!)).toEqual({ id: 'p-1' })
    kiosk.setCleaningModePresence(null)
    kiosk.setCleaningModeUserId('')
    expect(localStorage.getItem(key('cleaningModePresence'))).toBeNull()
    expect(localStorage.getItem(key('cleaningModeUserId'))).toBeNull()
  })

  it('cleaning mode is active only for a presence with a non-empty id', () => {
    const { kiosk } = page()
    for (const [presence, active] of [
      [{ id: 'p-1' }, true],
      [{ id: 7 }, true],
      [{ id: '' }, false],
      [{ startedAt: 'x' }, false],
      [null, false],
    ] as const) {
      kiosk.setCleaningModePresence(presence)
      expect(kiosk.cleaningModeActive).toBe(active)
    }
  })

  it('the last sold sessions stay in memory; nothing given is an empty list', () => {
    const { kiosk } = page()
    kiosk.setLastCheckoutSessions([{ id: 'b-1' }])
    expect(kiosk.lastCheckoutSessions).toEqual([{ id: 'b-1' }])
    kiosk.setLastCheckoutSessions(null)
    expect(kiosk.lastCheckoutSessions).toEqual([])
    expect(localStorage.length).toBe(1) // only the active studio of AppState
  })

  it('a studio switch does not reload; the next write lands under the new studio', () => {
    const { app, kiosk } = page({ [key('user')]: '{"id":"u-1"}' })
    app.setStudio({ id: 's-2' })
    expect(kiosk.user).toEqual({ id: 'u-1' })
    kiosk.setCleaningModeUserId('e-2')
    expect(localStorage.getItem(key('cleaningModeUserId', 's-2'))).toBe('e-2')
    expect(localStorage.getItem(key('cleaningModeUserId'))).toBeNull()
  })

  it('without a studio the keys end in "_undefined"', () => {
    const { kiosk } = page({}, null)
    kiosk.setShowLastLampReplacement(true)
    expect(localStorage.getItem(`${KIOSK_KEY_PREFIX.showLastLampReplacement}_undefined`)).toBe(
      'true',
    )
  })
})

import { beforeEach, describe, expect, it } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { APP_STATE_KEYS, useAppState } from './app-state'
import { DEFAULT_PRIMARY_COLOR } from '@/core/theme/primary-color-theme'

function fresh(stored: Record<string, string> = {}) {
  localStorage.clear()
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v)
  setActivePinia(createPinia())
  return useAppState()
}

describe('AppState loading', () => {
  beforeEach(() => localStorage.clear())

  it('starts a fresh station as kestrow on production, logged out, with nothing chosen', () => {
    const app = fresh()
    expect(app.mode).toBe('kestrow')
    expect(app.env).toBe('production')
    expect(app.studio).toEqual({})
    expect(app.prevStudio).toEqual({})
    expect(app.company).toEqual({})
    expect(app.mockJwt).toBeNull()
    expect(app.activated).toBe(false)
    expect(app.cashierSession).toBeNull()
    expect(app.lastUpdateSearchDate).toBeNull()
  })

  it.each([
    ['company "null" is no company', { [APP_STATE_KEYS.company]: 'null' }, 'company', null],
    ['company empty text is an empty record', { [APP_STATE_KEYS.company]: '' }, 'company', {}],
    ['unreadable company is dropped', { [APP_STATE_KEYS.company]: '{oops' }, 'company', {}],
    ['a list is not a company', { [APP_STATE_KEYS.company]: '[1]' }, 'company', {}],
    ['studio "null" is an empty record', { [APP_STATE_KEYS.studio]: 'null' }, 'studio', {}],
    ['studio record', { [APP_STATE_KEYS.studio]: '{"id":"s-1"}' }, 'studio', { id: 's-1' }],
    ['previous studio', { [APP_STATE_KEYS.prevStudio]: '{"id":7}' }, 'prevStudio', { id: 7 }],
    ['empty env is production', { [APP_STATE_KEYS.env]: '' }, 'env', 'production'],
    ['stored env', { [APP_STATE_KEYS.env]: 'local-data-service' }, 'env', 'local-data-service'],
    ['empty token means logged out', { [APP_STATE_KEYS.jwt]: '' }, 'mockJwt', ''],
    ['stored token', { [APP_STATE_KEYS.jwt]: 'a.b.c' }, 'mockJwt', 'a.b.c'],
    ['stored mode', { [APP_STATE_KEYS.mode]: 'kiosk' }, 'mode', 'kiosk'],
    [
      'last update search text',
      { [APP_STATE_KEYS.lastUpdateSearch]: 'x' },
      'lastUpdateSearchDate',
      'x',
    ],
    [
      'empty last update search',
      { [APP_STATE_KEYS.lastUpdateSearch]: '' },
      'lastUpdateSearchDate',
      null,
    ],
  ] as const)('%s', (_name, stored, field, expected) => {
    const app = fresh(stored as Record<string, string>)
    expect(app[field]).toEqual(expected)
  })

  it('drops an unreadable stored value from storage', () => {
    fresh({ [APP_STATE_KEYS.company]: '{oops' })
    expect(localStorage.getItem(APP_STATE_KEYS.company)).toBeNull()
  })

  it('reads the legacy mode desktop as kestrow and heals storage', () => {
    const app = fresh({ [APP_STATE_KEYS.mode]: 'desktop' })
    expect(app.mode).toBe('kestrow')
    expect(localStorage.getItem(APP_STATE_KEYS.mode)).toBe('kestrow')
  })

  it('makes one version-4 device id on first read and keeps it', () => {
    const app = fresh()
    expect(localStorage.getItem(APP_STATE_KEYS.uuid)).toBeNull()
    const id = app.uuid
    expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
    expect(app.uuid).toBe(id)
    expect(localStorage.getItem(APP_STATE_KEYS.uuid)).toBe(id)
    setActivePinia(createPinia())
    expect(useAppState().uuid).toBe(id)
  })
})

describe('AppState mutations write through', () => {
  it.each([
    ['setMockJwt', (a: ReturnType<typeof useAppState>) => a.setMockJwt(''), APP_STATE_KEYS.jwt, ''],
    [
      'setMode',
      (a: ReturnType<typeof useAppState>) => a.setMode('fitness'),
      APP_STATE_KEYS.mode,
      'fitness',
    ],
    ['setEnv', (a: ReturnType<typeof useAppState>) => a.setEnv('st1'), APP_STATE_KEYS.env, 'st1'],
    [
      'setStudio',
      (a: ReturnType<typeof useAppState>) => a.setStudio({ id: 'root' }),
      APP_STATE_KEYS.studio,
      '{"id":"root"}',
    ],
    [
      'setPrevStudio',
      (a: ReturnType<typeof useAppState>) => a.setPrevStudio({ id: 's-2' }),
      APP_STATE_KEYS.prevStudio,
      '{"id":"s-2"}',
    ],
    [
      'setCompany',
      (a: ReturnType<typeof useAppState>) => a.setCompany({ id: 'c' }),
      APP_STATE_KEYS.company,
      '{"id":"c"}',
    ],
    [
      'setCompany null',
      (a: ReturnType<typeof useAppState>) => a.setCompany(null),
      APP_STATE_KEYS.company,
      'null',
    ],
  ] as const)('%s', (_name, mutate, key, stored) => {
    const app = fresh()
    mutate(app)
    expect(localStorage.getItem(key)).toBe(stored)
  })

  it('keeps unpersisted fields out of storage', () => {
    const app = fresh()
    app.setActivated(true)
    app.setUser({ id: 'u' })
    app.setCashierSession({ id: 1 })
    app.setHc({ configured: true })
    app.setStudios([{ id: 1 }])
    app.setUpdateAvailable(true)
    expect(localStorage.length).toBe(0)
  })

  it('survives a reload: log-out leaves an empty token, studio and env stay', () => {
    const app = fresh()
    app.setMockJwt('a.b.c')
    app.setStudio({ id: 's-3', name: 'X' })
    app.setEnv('local-data-service')
    app.setMockJwt('')
    setActivePinia(createPinia())
    const again = useAppState()
    expect(again.mockJwt).toBe('')
    expect(again.studio).toEqual({ id: 's-3', name: 'X' })
    expect(again.env).toBe('local-data-service')
  })

  it('stores the date text of the last update search', () => {
    const app = fresh()
    const when = new Date(2026, 0, 2, 3, 4, 5)
    app.setLastUpdateSearchDate(when)
    expect(app.lastUpdateSearchDate).toBe(when)
    expect(localStorage.getItem(APP_STATE_KEYS.lastUpdateSearch)).toBe(String(when))
  })

  it('applies the company colour, and the default for no company', () => {
    const app = fresh()
    app.setCompany({ id: 'c', primaryColor: '200 50% 40%' })
    expect(document.documentElement.style.getPropertyValue('--primary')).toBe('200 50% 40%')
    app.setCompany(null)
    expect(document.documentElement.style.getPropertyValue('--primary')).toBe(DEFAULT_PRIMARY_COLOR)
  })
})

describe('cashier getters', () => {
  const open = { id: 'cs-1', startedBy: { userId: 'u-1' } }
  it.each([
    ['own open session', 'kestrow', open, 'u-1', true, false],
    ['another user’s session', 'kestrow', open, 'u-2', false, true],
    ['another user’s session in a kiosk', 'kiosk', open, 'u-2', false, false],
    ['ended session', 'kestrow', { ...open, endedAt: '2026-01-01T00:00:00Z' }, 'u-1', false, true],
    [
      'starter only in nested user',
      'kestrow',
      { id: 'cs', startedBy: { user: { id: 'u-1' } } },
      'u-1',
      true,
      false,
    ],
    ['no session', 'kestrow', null, 'u-1', false, false],
    ['empty session record', 'kestrow', {}, 'u-1', false, false],
    ['no user id', 'kestrow', open, '', false, true],
  ] as const)('%s', (_n, mode, session, userId, canOperate, readOnly) => {
    const app = fresh()
    app.setMode(mode)
    app.setCashierSession(session)
    app.setUser({ id: userId })
    expect(app.canOperateCashier).toBe(canOperate)
    expect(app.cashierReadOnly).toBe(readOnly)
  })

  it('isRootStudio follows the active studio', () => {
    const app = fresh()
    expect(app.isRootStudio).toBe(false)
    app.setStudio({ id: 'root' })
    expect(app.isRootStudio).toBe(true)
  })
})

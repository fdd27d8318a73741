import { beforeEach, describe, expect, it } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { mount } from '@vue/test-utils'
import { defineComponent, h, nextTick } from 'vue'
import { useAppState } from '@/core/stores/app-state'
import { allowedByGroups, allowedByRole } from './guard'
import { tokenRoles } from './token'
import { Permission, PERMISSION_FAMILIES, Role } from './roles'
import GroupGuard from './GroupGuard.vue'
import RoleGuard from './RoleGuard.vue'

function b64url(text: string): string {
  const bytes = new TextEncoder().encode(text)
  let binary = ''
  for (const b of bytes) binary += String.fromCharCode(b)
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')
}

function token(payload: unknown): string {
  return `${b64url('{"alg":"HS256"}')}.${b64url(JSON.stringify(payload))}.sig`
}
const withRoles = (...roles: string[]) => token({ realm_access: { roles } })

describe('guard decision', () => {
  it.each<[string, string | null, string[] | undefined, boolean]>([
    ['no requirement, logged out', null, undefined, true],
    ['empty list, logged out', '', [], true],
    ['requirement, no token', null, ['admin'], false],
    ['requirement, empty token', '', ['admin'], false],
    ['requirement, token that does not decode', 'not-a-jwt', ['admin'], false],
    ['requirement, payload not JSON', `x.${b64url('oops')}.y`, ['admin'], false],
    ['requirement, no roles claim', token({ sub: 'a' }), ['admin'], false],
    [
      'requirement, roles not a list',
      token({ realm_access: { roles: 'admin' } }),
      ['admin'],
      false,
    ],
    ['realm: prefix matches the bare role', withRoles('manager'), ['realm:manager', 'admin'], true],
    ['comparison is case-sensitive', withRoles('Manager'), ['realm:manager', 'admin'], false],
    ['any requested role is enough', withRoles('employee'), ['admin', 'employee'], true],
    ['none of them', withRoles('employee'), [Role.ADMIN, Role.SUPERADMIN], false],
    ['plain text role', withRoles('business_manager'), ['business_manager'], true],
    [
      'permission value',
      withRoles('orvanta_get_all_bills'),
      [Permission.CASHFLOW_GET_ALL_BILLS],
      true,
    ],
    ['only the first realm: is removed', withRoles('realm:x'), ['realm:realm:x'], true],
    ['non-ASCII payload decodes as UTF-8', withRoles('szervizes-é'), ['szervizes-é'], true],
  ])('GroupGuard: %s', (_name, jwt, groups, allowed) => {
    expect(allowedByGroups(jwt, groups)).toBe(allowed)
  })

  it.each<[string, string | null, string | undefined, boolean]>([
    ['no role given', null, undefined, true],
    ['ADMIN and REALM_ADMIN guard alike', withRoles('admin'), Role.REALM_ADMIN, true],
    [
      'switch-studio permission',
      withRoles('orvanta_desktop_switch_studio'),
      Permission.DESKTOP_SWITCH_STUDIO,
      true,
    ],
    [
      'family word is part of the action',
      withRoles('desktop_switch_studio'),
      Permission.DESKTOP_SWITCH_STUDIO,
      false,
    ],
    ['logged out', '', Role.EMPLOYEE, false],
  ])('RoleGuard: %s', (_name, jwt, role, allowed) => {
    expect(allowedByRole(jwt, role)).toBe(allowed)
  })

  it('reads realm_access.roles only, keeping the texts as they are', () => {
    expect(tokenRoles(withRoles('admin', 'default-roles-kelbrandt'))).toEqual([
      'admin',
      'default-roles-kelbrandt',
    ])
  })
})

describe('role and permission names', () => {
  const values = Object.values(Permission)

  it('has 265 distinct permissions, each realm:orvanta_ and a lower-case action', () => {
    expect(Object.keys(Permission)).toHaveLength(265)
    expect(new Set(values).size).toBe(265)
    for (const v of values) expect(v).toMatch(/^realm:orvanta_[a-z_]+$/)
    const counts = Object.fromEntries(
      Object.entries(PERMISSION_FAMILIES).map(([f, list]) => [f, list.length]),
    )
    expect(counts).toMatchObject({ DESKTOP: 2, CASHFLOW: 15, PRODUCT: 44, SHIFT: 30, USER: 12 })
  })

  it.each([
    ['CASHFLOW_GET_ALL_BILLS', 'realm:orvanta_get_all_bills'],
    ['LABOR_INSPECTION_NOTE_LABOR_INSPECTION', 'realm:orvanta_note_labor_inspection'],
    ['MUSIC_SPOTIFY_NEXT', 'realm:orvanta_spotify_next'],
    ['DESKTOP_SWITCH_STUDIO', 'realm:orvanta_desktop_switch_studio'],
    ['DESKTOP_APP_SETTINGS', 'realm:orvanta_desktop_app_settings'],
    ['DASHBOARD_GET_STATS', 'realm:orvanta_dashboard_get_stats'],
    ['DASHBOARD_GET_CHART', 'realm:orvanta_dashboard_get_chart'],
    ['MESSAGE_BOARD_GET_ALL_MESSAGES', 'realm:orvanta_get_all_board_messages'],
    ['MESSAGE_BOARD_SEND_MESSAGE', 'realm:orvanta_send_board_message'],
  ])('%s is %s', (name, value) => {
    expect((Permission as Record<string, string>)[name]).toBe(value)
  })

  it('has the ten role members', () => {
    expect(Object.values(Role)).toEqual([
      'superadmin',
      'admin',
      'employee',
      'manager',
      'service',
      'realm:superadmin',
      'realm:admin',
      'realm:employee',
      'realm:manager',
      'realm:service',
    ])
  })
})

describe('guard components', () => {
  beforeEach(() => {
    localStorage.clear()
    setActivePinia(createPinia())
  })

  const Host = defineComponent({
    setup() {
      return () =>
        h('div', [
          h(
            GroupGuard,
            { groups: [Role.MANAGER] },
            {
              default: () => h('span', { id: 'group' }, 'managers'),
              empty: () => h('span', { id: 'group-empty' }, 'nobody'),
            },
          ),
          h(
            RoleGuard,
            { role: Permission.DESKTOP_SWITCH_STUDIO },
            {
              default: () => h('span', { id: 'role' }, 'switch'),
            },
          ),
          h(GroupGuard, { groups: [] }, { default: () => h('span', { id: 'open' }, 'all') }),
        ])
    },
  })

  it('show and hide their content as the token changes, without a reload', async () => {
    const app = useAppState()
    app.setMockJwt(withRoles('manager', 'orvanta_desktop_switch_studio'))
    const wrapper = mount(Host)
    expect(wrapper.find('#group').exists()).toBe(true)
    expect(wrapper.find('#group').element.parentElement?.tagName).toBe('DIV')
    expect(wrapper.find('#role').exists()).toBe(true)
    expect(wrapper.find('#group-empty').exists()).toBe(false)

    app.setMockJwt('')
    await nextTick()
    expect(wrapper.find('#group').exists()).toBe(false)
    expect(wrapper.find('#role').exists()).toBe(false)
    expect(wrapper.find('#group-empty').exists()).toBe(true)
    expect(wrapper.find('#open').exists()).toBe(true)
  })
})

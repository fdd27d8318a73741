// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  MORE_MENU,
  ROOT_MENU,
  STUDIO_MENU,
  isItemActive,
  itemState,
  latestOnly,
  roleBadges,
  splitStudios,
  switchToRootStudio,
} from './header-state'

const byRoute = (route: string) => [...ROOT_MENU, ...STUDIO_MENU].find((i) => i.route === route)!

describe('header menus', () => {
  it('have their entries in order', () => {
    expect(ROOT_MENU.map((i) => i.route)).toEqual([
      'root_dashboard',
      'root_employees',
      'root_products',
      'root_cash_flow',
      'root_marketing',
      'root_projects',
      'settings',
    ])
    expect(STUDIO_MENU.map((i) => i.route)).toEqual([
      'machines',
      'users',
      'checkout_list',
      'browning_sessions',
      'products_stock_taking',
      'cashier_session_details',
      'duties',
      'cashier_session_close',
    ])
    expect(MORE_MENU).toHaveLength(10)
    expect(MORE_MENU.at(-1)?.click).toBe('help')
    expect(ROOT_MENU.some((i) => i.withSession || i.requiresCashierOwner)).toBe(false)
  })

  it.each([
    ['settings_logs', 'settings', true],
    ['root_employees_list', 'root_employees', true],
    ['root_dashboard', 'root_employees', false],
    [undefined, 'settings', false],
  ])('route %s highlights %s: %s', (name, route, active) => {
    expect(isItemActive(name, byRoute(route))).toBe(active)
  })

  const ctx = { isRoot: false, sessionOpen: true, canOperateCashier: true, cashierReadOnly: false }
  it.each([
    ['no session', { sessionOpen: false, canOperateCashier: false }, true, true, null],
    [
      "another user's session",
      { canOperateCashier: false, cashierReadOnly: true },
      true,
      true,
      'cashierOwnershipRequired',
    ],
    ['own session', {}, false, false, null],
  ])('duties with %s', (_label, over, blocked, forbidden, tooltip) => {
    expect(itemState(byRoute('duties'), { ...ctx, ...over })).toEqual({
      blocked,
      forbidden,
      tooltip,
    })
  })

  it('leaves items without flags alone whatever the session', () => {
    const state = itemState(byRoute('machines'), {
      ...ctx,
      sessionOpen: false,
      canOperateCashier: false,
      cashierReadOnly: true,
    })
    expect(state).toEqual({ blocked: false, forbidden: false, tooltip: null })
  })
})

describe('studio lists', () => {
  it('sort by order stably and part the internal studios off', () => {
    const { regular, internal } = splitStudios([
      { id: 1, name: 'B', order: 2 },
      { id: 2, name: 'INTERNAL_MAIN_STORE', order: 0 },
      { id: 3, name: 'A', order: 1 },
      { id: 4, name: 'C', order: 1 },
    ])
    expect(regular.map((s) => s.id)).toEqual([3, 4, 1])
    expect(internal.map((s) => s.id)).toEqual([2])
  })
})

describe('latest request guard', () => {
  it('takes only the newest answer when answers arrive out of order', async () => {
    const guard = latestOnly()
    const stored: string[] = []
    const answer = (value: string, ms: number) =>
      new Promise<string>((resolve) => setTimeout(() => resolve(value), ms))
    const ask = async (value: string, ms: number) => {
      const mine = guard.next()
      const got = await answer(value, ms)
      if (guard.isLatest(mine)) stored.push(got)
    }
    await Promise.all([ask('older', 20), ask('newer', 1)])
    expect(stored).toEqual(['newer'])
  })
})

describe('role badges', () => {
  it('leave out the technical roles', () => {
    expect(
      roleBadges([
        'manager',
        'orvanta_desktop_switch_studio',
        'uma_authorization',
        'offline_access',
        'default-roles-kelbrandt',
        'admin',
      ]),
    ).toEqual(['manager', 'admin'])
    expect(roleBadges(null)).toEqual([])
  })
})

describe('the switch to the company-wide studio', () => {
  function store(studio: { id: string; name?: string }) {
    const app = {
      studio: studio as { id: string; name?: string },
      prevStudio: null as unknown,
      setStudio(s: never) {
        app.studio = s
      },
      setPrevStudio(s: never) {
        app.prevStudio = s
      },
    }
    return app
  }

  it.each([
    ['from studio A it remembers A', { id: 'a', name: 'A' }, null, { id: 'a', name: 'A' }],
    ['from root it keeps the one remembered', { id: 'root' }, { id: 'a' }, { id: 'a' }],
  ])('%s', (_name, from, remembered, previous) => {
    const app = store(from)
    app.prevStudio = remembered
    switchToRootStudio(app)
    expect(app.studio).toEqual({ id: 'root' })
    expect(app.prevStudio).toEqual(previous)
  })
})

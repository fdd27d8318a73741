import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
// The checkout details a sale opens, as the app hands them over at start.
import '@/app/stations'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import type { BrowningSession } from '@/services/models'
import { stubFetch } from '@/services/testing/fetch-stub'
import { passUsages } from '@/core/sales/pass-usages'
import CashierSessionDetailsModal from './CashierSessionDetailsModal.vue'
import { balanceLines, differenceTile, parseBalances } from './session-details'

const money = (n: number) =>
  new Intl.NumberFormat('hu-HU', {
    style: 'currency',
    currency: 'HUF',
    maximumFractionDigits: 0,
    minimumFractionDigits: 0,
  }).format(n)

describe('session balances', () => {
  it.each<[string, unknown, number]>([
    ['absent', undefined, 0],
    ['a list', [{ cashRegisterName: 'K1', balance: 1 }], 1],
    ['its JSON text', '[{"cashRegisterName":"K1","balance":1},{"cashRegisterName":"K2"}]', 2],
    ['JSON text of no list', '{"cashRegisterName":"K1"}', 0],
    ['malformed text', '[{', 0],
    ['a number', 5, 0],
  ])('%s gives %d entries', (_name, value, count) => {
    expect(parseBalances(value)).toHaveLength(count)
  })

  it('writes one line per register, in Hungarian order, "?" without a closing entry', () => {
    expect(balanceLines('[{"cashRegisterName":"K2","balance":12000}]', undefined)).toEqual([
      `K2: ${money(12000)} → ?`,
    ])
    expect(
      balanceLines(
        [
          { cashRegisterName: 'Kassza 2', balance: 100 },
          { cashRegisterName: 'Kassza 10', balance: 5 },
          { cashRegisterName: 'Ábel', balance: 1 },
        ],
        [
          { cashRegisterName: 'Kassza 2', balance: 90 },
          { cashRegisterName: 'Zárt', balance: 7 },
        ],
      ),
    ).toEqual([
      `Ábel: ${money(1)} → ?`,
      `Kassza 10: ${money(5)} → ?`,
      `Kassza 2: ${money(100)} → ${money(90)}`,
      `Zárt: ${money(0)} → ${money(7)}`,
    ])
    expect(balanceLines('[', [])).toEqual([])
  })

  it.each<[number, ReturnType<typeof differenceTile>]>([
    [0, null],
    [300, { text: `+${money(300)}`, tone: 'positive' }],
    [-300, { text: money(-300), tone: 'negative' }],
  ])('a difference of %d', (sum, tile) => {
    expect(differenceTile(sum)).toEqual(tile)
  })
})

describe('the passes a bed start of a session used', () => {
  const session = (fields: Record<string, unknown>) => fields as unknown as BrowningSession
  it.each<[string, Record<string, unknown>, unknown[]]>([
    [
      'an empty usage text falls back to the session’s own pass',
      { usages: '[]', passId: 'p-1', passSeconds: 300, seconds: 600 },
      [{ passId: 'p-1', seconds: 300 }],
    ],
    [
      'the usage’s pass type name and kind from the pass',
      {
        usages: [
          { pass: { id: 'p-2', passType: { name: 'Havi', type: 'time' } }, usedSeconds: 60 },
        ],
      },
      [{ passId: 'p-2', seconds: 60, passTypeName: 'Havi', passTypeType: 'time' }],
    ],
    [
      'usages without a pass id are dropped; then the session’s pass counts',
      { parts: [{ seconds: 5 }], pass: { id: 'p-3', passType: { name: 'Alkalmi' } }, seconds: 90 },
      [{ passId: 'p-3', seconds: 90, passTypeName: 'Alkalmi' }],
    ],
    ['no pass at all', { usages: 'x', seconds: 90 }, []],
  ])('%s', (_name, fields, usages) => {
    expect(passUsages(session(fields), 'shift')).toEqual(usages)
  })
})

describe('session details figures', () => {
  let wrapper: VueWrapper | undefined
  beforeEach(() => {
    localStorage.clear()
    setActivePinia(createPinia())
    const app = useAppState()
    app.setStudio({ id: 's-1' })
    app.setCompany({ id: 'c-1' })
    app.setMockJwt('t')
  })
  afterEach(() => {
    wrapper?.unmount()
    wrapper = undefined
    document.body.innerHTML = ''
    vi.unstubAllGlobals()
  })

  const tile = (key: string) =>
    document.querySelector(`[data-testid="details-tile-${key}"] [data-testid="details-tile-value"]`)
      ?.textContent ?? null

  it('a sum that failed shows "-" and no difference; the next session gets its own sums', async () => {
    stubFetch((call) => {
      if (call.path.startsWith('/root/cashier-sessions/cs-1/')) return { status: 500, body: {} }
      if (call.path === '/root/cashier-sessions/cs-2/checkouts')
        return { body: { items: [{ subtotal: 1000 }, { subtotal: 500 }] } }
      if (call.path === '/root/cashier-sessions/cs-2/deficits')
        return { body: { items: [{ amount: -300 }] } }
      return { body: { items: [], meta: { totalPages: 1, totalItems: 0 } } }
    })
    wrapper = mount(CashierSessionDetailsModal, {
      props: { cashierSession: { id: 'cs-1' } },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    await flushPromises()
    expect(tile('sales')).toBe('-')
    expect(tile('deficit')).toBeNull()
    await wrapper.setProps({ cashierSession: { id: 'cs-2' } })
    await flushPromises()
    expect(tile('sales')).toBe(money(1500))
    expect(tile('deficit')).toBe(money(-300))
    expect(
      document.querySelector('[data-testid="details-tile-deficit"]')!.getAttribute('data-tone'),
    ).toBe('negative')
  })

  it('drops the sums of a session that answers after the next one was shown', async () => {
    const f = stubFetch((call) => {
      const late = call.path.startsWith('/root/cashier-sessions/cs-1/')
      if (call.path.endsWith('/checkouts'))
        return { body: { items: late ? [{ subtotal: 99000 }] : [{ subtotal: 1500 }] } }
      if (call.path.endsWith('/deficits'))
        return { body: { items: [{ amount: late ? 5000 : -300 }] } }
      return { body: { items: [], meta: { totalPages: 1, totalItems: 0 } } }
    })
    let release!: () => void
    const gate = new Promise<void>((resolve) => (release = resolve))
    vi.stubGlobal('fetch', async (input: string | URL | Request, init?: RequestInit) => {
      if (new URL(String(input)).pathname.startsWith('/root/cashier-sessions/cs-1/')) await gate
      return f.fn(input, init)
    })
    wrapper = mount(CashierSessionDetailsModal, {
      props: { cashierSession: { id: 'cs-1' } },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    await flushPromises()
    await wrapper.setProps({ cashierSession: { id: 'cs-2' } })
    await flushPromises()
    expect(tile('sales')).toBe(money(1500))
    release()
    await vi.waitFor(() =>
      expect(
        f.calls.filter((c) => c.path.startsWith('/root/cashier-sessions/cs-1/')),
      ).not.toHaveLength(0),
    )
    await flushPromises()
    expect(tile('sales')).toBe(money(1500))
    expect(tile('deficit')).toBe(money(-300))
  })

  it('a sale in the sales tab opens its details, and closing them clears the choice', async () => {
    const sale = {
      id: 'ck-9',
      status: 'paid',
      subtotal: 1000,
      user: null,
      studio: { name: 'Buda' },
    }
    const f = stubFetch((call) => {
      if (call.path === '/root/cashier-sessions/cs-1/checkouts')
        return { body: { items: [sale], meta: { totalPages: 1, totalItems: 1 } } }
      if (call.path.startsWith('/checkouts/ck-9/')) return { body: [] }
      return { body: { items: [], meta: { totalPages: 1, totalItems: 0 } } }
    })
    wrapper = mount(CashierSessionDetailsModal, {
      props: { cashierSession: { id: 'cs-1' } },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    await flushPromises()
    const row = document.querySelector<HTMLElement>(
      '[data-testid="cashier-session-checkouts"] tbody tr',
    )!
    row.click()
    await vi.dynamicImportSettled()
    await flushPromises()
    expect(document.querySelector('[data-testid="checkout-details"]')).not.toBeNull()
    expect(
      document.querySelector('[data-testid="overview-studio"] [data-testid="overview-value"]')
        ?.textContent,
    ).toBe('Buda')
    expect(f.calls.map((c) => c.path)).toContain('/checkouts/ck-9/payments')
    const dialogs = document.querySelectorAll<HTMLElement>('[data-testid="modal"]')
    expect(dialogs).toHaveLength(2)
    dialogs[1]!.querySelector<HTMLElement>('[data-testid="modal-close"]')!.click()
    await vi.waitFor(() =>
      expect(document.querySelector('[data-testid="checkout-details"]')).toBeNull(),
    )
    expect(document.querySelector('[data-testid="cashier-session-details"]')).not.toBeNull()
  })

  it('stays closed and asks nothing without a session id', async () => {
    const f = stubFetch({ body: {} })
    wrapper = mount(CashierSessionDetailsModal, {
      props: { cashierSession: null },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    await flushPromises()
    expect(document.querySelector('[data-testid="cashier-session-details"]')).toBeNull()
    expect(f.calls).toHaveLength(0)
  })
})

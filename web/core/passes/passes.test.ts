import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import ContentManager from '@/core/components/ContentManager.vue'
import { resetToasts } from '@/core/components/use-toast'
import { stubFetch, type RecordedFetch } from '@/services/testing/fetch-stub'
import PassComponent from '@/core/sales/PassComponent.vue'
import PassExpirationModal from './PassExpirationModal.vue'
import { mergeRows, useMergeChoice } from './pass-merge'
import { remainingDaysText, type Pass } from '@/core/sales/pass-texts'

const SAVED_TZ = process.env.TZ
beforeAll(() => {
  process.env.TZ = 'Europe/Budapest'
})
afterAll(() => {
  if (SAVED_TZ === undefined) delete process.env.TZ
  else process.env.TZ = SAVED_TZ
})

let mounted: VueWrapper[] = []
beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 's-1' })
  app.setCompany({ id: 'c-1' })
  resetToasts()
})
afterEach(() => {
  vi.useRealTimers()
  for (const w of mounted) w.unmount()
  mounted = []
  document.body.innerHTML = ''
})

function open(component: unknown, props: Record<string, unknown>) {
  const wrapper = mount(component as never, {
    props: props as never,
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  mounted.push(wrapper)
  return wrapper as VueWrapper
}

const texts = (wrapper: VueWrapper, id: string) =>
  wrapper.findAll(`[data-testid="${id}"]`).map((e) => e.text())

describe('the pass card', () => {
  it.each<[string, Pass, string, string]>([
    [
      'minutes',
      { passType: { name: 'Arany', type: 'minutes' }, currentBalance: 630 },
      'Arany',
      '10 p 30 mp felhasználható',
    ],
    [
      'no minutes left',
      { passType: { name: 'Arany', type: 'minutes' }, currentBalance: 0 },
      'Arany',
      '0 mp felhasználható',
    ],
    [
      'occasions',
      { passType: { name: '10 alkalmas', type: 'occasion' }, currentBalance: 3 },
      '10 alkalmas',
      '3 alkalom felhasználható',
    ],
    [
      'unlimited',
      { passType: { name: 'Havi', type: 'unlimited_occasion' }, currentBalance: 0 },
      'Havi',
      'korlátlan alkalom felhasználható',
    ],
    ['no type', { currentBalance: 90 }, 'Online bérlet', '1 p 30 mp felhasználható'],
    ['no balance', { passType: { name: 'Arany', type: 'minutes' } }, 'Arany', '- felhasználható'],
  ])('%s', (_case, pass, name, balance) => {
    const card = open(PassComponent, { pass })
    expect(texts(card, 'pass-card-name')).toEqual([name])
    expect(texts(card, 'pass-card-balance')).toEqual([balance])
  })

  it('a slim card shows its balance only when asked to', () => {
    const pass = { passType: { name: 'Arany', type: 'minutes' }, currentBalance: 60 }
    expect(texts(open(PassComponent, { pass, slim: true }), 'pass-card-balance')).toEqual([])
    expect(
      texts(open(PassComponent, { pass, slim: true, showBalance: true }), 'pass-card-balance'),
    ).toEqual(['1 p felhasználható'])
  })

  it.each<[string, Pass, string[]]>([
    [
      'a discount with its reason',
      { discountPercentage: 15, discountComment: 'Törzsvendég' },
      ['15% akció alkalmazva"Törzsvendég"'],
    ],
    ['a reason of blanks', { discountPercentage: 15, discountComment: '   ' }, []],
    ['no percentage', { discountPercentage: 0, discountComment: 'x' }, []],
  ])('%s', (_case, pass, shown) => {
    expect(texts(open(PassComponent, { pass }), 'pass-card-discount')).toEqual(shown)
  })

  it('shows the notices in their order and dims a pass that cannot be used', () => {
    const card = open(PassComponent, {
      pass: { isTimeNotAllowed: true, isUsedToday: true, isExpired: true, isUsable: false },
    })
    expect(texts(card, 'pass-card-notice')).toEqual([
      'A bérlet lejárt',
      'A bérlet ma már használva volt',
      'A bérlet jelenleg nem használható',
    ])
    expect(card.find('.opacity-70').exists()).toBe(true)
    expect(
      open(PassComponent, { pass: { isUsable: true } })
        .find('.opacity-70')
        .exists(),
    ).toBe(false)
  })

  it.each([
    [false, true, 'bg-primary'],
    [true, false, 'bg-white'],
  ])('a new pass with noGlow %s: glow %s, badge %s', (noGlow, glow, badge) => {
    const card = open(PassComponent, { pass: { new: true }, noGlow })
    expect(card.find('[data-testid="pass-card-glow"]').exists()).toBe(glow)
    expect(card.get('[data-testid="pass-card-new"]').text()).toBe('új')
    expect(card.get('[data-testid="pass-card-new"]').classes()).toContain(badge)
  })
})

describe('remaining days of an expiry', () => {
  const NOW = new Date('2026-06-10T12:00:00Z')
  const DAY = 86_400_000
  it.each([
    ['5 whole days past', -5 * DAY - 1000, '5 napja lejárt'],
    ['3 days ahead', 3 * DAY, '3 nap múlva'],
    ['earlier today', -2 * 3600_000, '0 napja lejárt'],
    // Days ahead are rounded down from now, as every list counts them.
    ['later today', 2 * 3600_000, '1 nap múlva'],
    ['no expiry', null, '-'],
  ])('%s', (_case, offset, text) => {
    vi.useFakeTimers()
    vi.setSystemTime(NOW)
    createCatalogues()
    const at = offset === null ? null : new Date(NOW.getTime() + offset)
    expect(remainingDaysText(at)).toBe(text)
  })
})

describe('expiry shortcuts', () => {
  const settle = async () => {
    for (let i = 0; i < 5; i++) {
      await new Promise((r) => setTimeout(r, 0))
      await flushPromises()
    }
  }
  const sent = (calls: RecordedFetch[]) =>
    calls.filter((c) => c.method !== 'GET').map((c) => [c.method, c.path, c.body])

  it.each([
    // Half an hour after local midnight is still the previous day in UTC.
    ['winter', '2025-01-10T00:30:00+01:00', 30, '2025-02-09T00:00:00.000Z'],
    ['summer time', '2025-06-10T00:30:00+02:00', 30, '2025-07-10T00:00:00.000Z'],
    ['a later hour', '2025-01-10T15:00:00+01:00', 90, '2025-04-10T00:00:00.000Z'],
  ])('in %s, from %s, %i days send the local day', async (_season, now, days, expiresAt) => {
    const f = stubFetch({ body: {} })
    const wrapper = open(PassExpirationModal, { open: true, id: 'p1', now: () => new Date(now) })
    await flushPromises()
    document.querySelector<HTMLButtonElement>(`[data-testid="expiry-pick-${days}"]`)!.click()
    await flushPromises()
    // Reopened, the form starts from the last shortcut.
    await wrapper.setProps({ open: false })
    await wrapper.setProps({ open: true })
    await flushPromises()
    document
      .querySelector('[data-testid="modal-form"] form')!
      .dispatchEvent(new Event('submit', { cancelable: true }))
    await settle()
    expect(sent(f.calls)).toEqual([['POST', '/passes/p1/expiration', { expiresAt }]])
  })

  it('sends no day when none is chosen', async () => {
    const f = stubFetch({ body: {} })
    open(PassExpirationModal, { open: true, id: 'p1' })
    await flushPromises()
    document
      .querySelector('[data-testid="modal-form"] form')!
      .dispatchEvent(new Event('submit', { cancelable: true }))
    await settle()
    expect(sent(f.calls)).toEqual([['POST', '/passes/p1/expiration', {}]])
  })
})

describe('the label and value list', () => {
  it('shows values as text, "–" for empty ones and each line of a value apart', () => {
    const list = open(ContentManager, {
      instance: {
        name: '<b>Arany</b>',
        zero: 0,
        off: false,
        empty: '',
        lines: 'egy\nkettő',
        nested: { deep: 'mély' },
      },
      rows: ['name', 'zero', 'off', 'empty', 'missing.step', 'lines', 'nested.deep'].map(
        (property) => ({ property, title: 'passes.amount.title' }),
      ),
    })
    const values = list.findAll('[data-testid="content-manager-value"]')
    expect(values.map((v) => v.text())).toEqual([
      '<b>Arany</b>',
      '–',
      '–',
      '–',
      '–',
      'egykettő',
      'mély',
    ])
    expect(list.find('b').exists()).toBe(false)
    expect(values[5]!.findAll('span').map((s) => s.text())).toEqual(['egy', 'kettő'])
  })

  it('the merge rows read both balances in the kind of the merged pass', () => {
    createCatalogues()
    const rows = mergeRows('occasion')
    const target = { passType: { name: 'Arany', originalSeconds: 10 }, currentBalance: 4 }
    const list = open(ContentManager, { instance: target, rows })
    expect(list.findAll('[data-testid="content-manager-value"]').map((v) => v.text())).toEqual([
      'Arany',
      '10 alkalom',
      '4 alkalom',
      '–',
    ])
  })
})

describe('the merge target choice', () => {
  function deferred<T>() {
    let resolve!: (value: T) => void
    const promise = new Promise<T>((r) => (resolve = r))
    return { promise, resolve }
  }

  it('counts only the answer of the latest check and waits for it', async () => {
    const answers = new Map<string, ReturnType<typeof deferred<{ errors: string[] }>>>()
    const choice = useMergeChoice((to) => {
      const d = deferred<{ errors: string[] }>()
      answers.set(String(to), d)
      return d.promise
    })
    void choice.choose({ id: 'p2' })
    expect(choice.canMerge.value).toBe(false)
    choice.clear()
    void choice.choose({ id: 'p3' })
    answers.get('p3')!.resolve({ errors: ['no_mergeable_balance'] })
    await flushPromises()
    // The older check answers last and says the merge may go ahead: it no longer counts.
    answers.get('p2')!.resolve({ errors: [] })
    await flushPromises()
    expect(choice.target.value?.id).toBe('p3')
    expect(choice.errors.value).toEqual(['no_mergeable_balance'])
    expect(choice.canMerge.value).toBe(false)
  })

  it('enables the merge once a check finds nothing against it; a failed check keeps the reasons', async () => {
    let next: () => Promise<{ errors?: string[] | null }> = async () => ({ errors: null })
    const choice = useMergeChoice(() => next())
    await choice.choose({ id: 'p2' })
    expect(choice.canMerge.value).toBe(true)
    next = async () => ({ errors: ['no_mergeable_balance'] })
    await choice.choose({ id: 'p3' })
    next = () => Promise.reject(new Error('offline'))
    await choice.choose({ id: 'p2' })
    expect(choice.errors.value).toEqual(['no_mergeable_balance'])
    expect(choice.checking.value).toBe(false)
  })
})

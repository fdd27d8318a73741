import { afterEach, beforeEach, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { stubFetch, type StubAnswer } from '@/services/testing/fetch-stub'
import CashierSessionCommissionList from './CashierSessionCommissionList.vue'

const PATH = '/root/cashier-sessions/cs-1/commissions'
const money = (n: number) =>
  new Intl.NumberFormat('hu-HU', {
    style: 'currency',
    currency: 'HUF',
    maximumFractionDigits: 0,
    minimumFractionDigits: 0,
  }).format(n)
const paged = (items: unknown[], currentPage: number, totalPages: number) => ({
  body: { items, meta: { currentPage, totalPages, itemCount: items.length } },
})

let wrapper: VueWrapper | undefined
beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 'root' })
  app.setCompany({ id: 'c-1' })
  app.setMockJwt('t')
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  document.body.innerHTML = ''
})

async function show(answer: (query: Record<string, unknown>) => StubAnswer, id = 'cs-1') {
  const fetch = stubFetch((call) =>
    call.path === PATH || call.path === `/root/cashier-sessions/${id}/commissions`
      ? answer(call.query)
      : { status: 404, body: { message: 'nincs' } },
  )
  wrapper = mount(CashierSessionCommissionList, {
    props: { cashierSession: { id } },
    global: { plugins: [createCatalogues()] },
  })
  await flushPromises()
  return fetch
}

const headings = () => wrapper!.findAll('th').map((h) => h.text())
const firstRow = () =>
  wrapper!
    .findAll('tbody tr')[0]!
    .findAll('td')
    .map((c) => c.text())
const asked = (fetch: ReturnType<typeof stubFetch>) =>
  fetch.calls.map((c) => `${c.query.page}/${c.query.limit}/${c.query.grouping}`)

it('heads its columns with the tab’s own labels, counts pieces and sums the total', async () => {
  await show(() =>
    paged(
      [
        {
          checkoutItemId: 'ci-1',
          productName: 'Napolaj',
          quantity: 3,
          commissionPercent: 12.5,
          commissionTotal: 600,
          runningMinutes: 90,
          statusCode: 1,
        },
        { productName: 'Krém', quantity: 1, commissionTotal: 150 },
      ],
      1,
      1,
    ),
  )
  expect(headings()).toEqual([
    'Termék',
    'Mennyiség',
    'Jutalék százalék',
    'Jutalék összesen',
    'Running Minutes',
  ])
  expect(firstRow()).toEqual(['Napolaj', '3 db', '12,5 %', money(600), '1 óra 30 perc'])
  expect(wrapper!.get('[data-testid="commission-total"]').text()).toBe(
    `Teljes jutalék: ${money(750)}`,
  )
  expect(wrapper!.find('[data-testid="commission-pager"]').exists()).toBe(false)
})

it('“Tételes” on page 3 asks for page 3 of the itemised rows', async () => {
  const fetch = await show((q) => paged([{ productName: `p${q.page}` }], Number(q.page), 5))
  expect(wrapper!.get('[data-testid="commission-pager"]').text()).toContain('1. oldal / 5')
  expect(wrapper!.get('[data-testid="commission-previous"]').attributes('disabled')).toBeDefined()
  await wrapper!.get('[data-testid="commission-next"]').trigger('click')
  await flushPromises()
  await wrapper!.get('[data-testid="commission-next"]').trigger('click')
  await flushPromises()
  await wrapper!.get('[data-testid="grouping-itemized"]').trigger('click')
  await flushPromises()
  expect(asked(fetch)).toEqual(['1/20/grouped', '2/20/grouped', '3/20/grouped', '3/20/itemized'])
  expect(wrapper!.get('[data-testid="commission-pager"]').text()).toContain('3. oldal / 5')
  expect(firstRow()).toEqual(['p3'])
})

it('the last page disables “Következő”; a bare list has no pager and no total without commissions', async () => {
  await show(() => paged([{ name: 'x' }], 1, 2))
  await wrapper!.get('[data-testid="commission-next"]').trigger('click')
  await flushPromises()
  expect(wrapper!.get('[data-testid="commission-next"]').attributes('disabled')).toBeDefined()
  wrapper!.unmount()
  await show(() => ({ body: [{ name: 'a', commissionTotal: 0 }, { name: 'b' }] }))
  expect(wrapper!.findAll('tbody tr')).toHaveLength(2)
  expect(wrapper!.find('[data-testid="commission-pager"]').exists()).toBe(false)
  expect(wrapper!.find('[data-testid="commission-total"]').exists()).toBe(false)
})

it('a failed load says so and the next grouping change loads again', async () => {
  let fail = true
  const fetch = await show(() => (fail ? { status: 500, body: { message: 'x' } } : paged([], 1, 1)))
  expect(wrapper!.get('[data-testid="commission-error"]').text()).toBe(
    'Nem sikerült betölteni a jutalékokat.',
  )
  expect(wrapper!.find('table').exists()).toBe(false)
  fail = false
  await wrapper!.get('[data-testid="grouping-itemized"]').trigger('click')
  await flushPromises()
  expect(fetch.calls).toHaveLength(2)
  expect(wrapper!.text()).toContain('Nincs megjeleníthető jutaléktétel.')
})

it('a new session starts again on page 1; a late answer for the old one is dropped', async () => {
  const fetch = stubFetch((call) => {
    if (call.path === PATH && call.query.page === '2') return { hang: true } as StubAnswer
    return call.path === PATH
      ? paged([{ name: 'old' }], Number(call.query.page), 3)
      : paged([{ name: 'new' }], 1, 1)
  })
  wrapper = mount(CashierSessionCommissionList, {
    props: { cashierSession: { id: 'cs-1' } },
    global: { plugins: [createCatalogues()] },
  })
  await flushPromises()
  await wrapper.get('[data-testid="commission-next"]').trigger('click')
  await wrapper.setProps({ cashierSession: { id: 'cs-2' } })
  await flushPromises()
  expect(fetch.calls.map((c) => `${c.path} ${c.query.page}`)).toEqual([
    `${PATH} 1`,
    `${PATH} 2`,
    '/root/cashier-sessions/cs-2/commissions 1',
  ])
  expect(firstRow()).toEqual(['new'])
})

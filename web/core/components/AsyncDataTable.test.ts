import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { h } from 'vue'
import { createCatalogues } from '@/core/i18n'
import { useAppState } from '@/core/stores/app-state'
import { DataTableUtils as U } from '@/lib/data-table-utils'
import { AvatarImage } from '@/core/ui/avatar'
import type { TableColumn } from './table-types'

const service = {
  getName: () => 'products',
  getFormattedName: () => 'products',
  getAll: vi.fn(),
}
vi.mock('@/services/api-service-factory', () => ({
  useApiServiceFactory: () => ({ getService: () => service }),
}))

const { default: AsyncDataTable } = await import('./AsyncDataTable.vue')

beforeEach(() => {
  setActivePinia(createPinia())
  useAppState().setCompany({ id: 'c-1' })
})
afterEach(() => {
  document.body.innerHTML = ''
})

async function mountCell(column: TableColumn, record: Record<string, unknown>) {
  service.getAll.mockResolvedValue({
    items: [{ id: 'r-1', ...record }],
    meta: { totalItems: 1, itemCount: 1, itemsPerPage: 20, totalPages: 1, currentPage: 1 },
  })
  const wrapper = mount(AsyncDataTable, {
    props: { service: 'productApiService', columns: [column] },
    global: { plugins: [createCatalogues()] },
    attachTo: document.body,
  })
  await flushPromises()
  return { wrapper, td: document.querySelector('[data-testid="data-table-row"] td')! }
}
const cellOf = async (column: TableColumn, record: Record<string, unknown>) =>
  (await mountCell(column, record)).td

const col = (cell: TableColumn['cell']): TableColumn => ({ accessorKey: 'value', cell })

describe('the table draws the cells of the shared formatters', () => {
  it.each([
    ['open', undefined, 'red', 'open'],
    ['active', 'Aktív', 'green', 'Aktív'],
    ['started', null, 'primary', 'started'],
    ['unknown_state', 'X', 'grey', 'X'],
  ])('statusBadge(%s, %s) is a %s badge reading %s', async (value, label, color, text) => {
    const td = await cellOf(
      col(({ getValue }) => U.statusBadge(getValue() as string, label)),
      { value },
    )
    const badge = td.querySelector('[data-color]')!
    expect([badge.getAttribute('data-color'), badge.textContent]).toEqual([color, text])
    expect(badge.className).toMatch(/rounded-full/)
    expect(td.textContent).not.toContain('[object Object]')
  })

  it.each([
    [true, 'check', 'igen'],
    [false, 'x', 'nem'],
    [null, 'x', 'nem'],
  ])('boolean(%s) is the %s icon named %s', async (value, icon, name) => {
    const td = await cellOf(
      col(({ getValue }) => U.boolean(getValue())),
      { value },
    )
    const svg = td.querySelector('svg')!
    expect([svg.getAttribute('data-icon'), svg.getAttribute('aria-label')]).toEqual([icon, name])
  })

  it.each([
    ['m-7', `/media/m-7/download?X-Company-Id=c-1`, true],
    [null, '/no_image.png', false],
  ])('avatar(%s) draws the picture %s', async (value, src, bordered) => {
    const { wrapper, td } = await mountCell(
      col(({ getValue }) => U.avatar(getValue() as string | null)),
      { value },
    )
    const avatar = td.querySelector('[data-testid="cell-view"] > span')!
    expect(avatar.className.includes('border-border')).toBe(bordered)
    // The avatar primitive puts the picture in once it has loaded; its source is given at once.
    expect(String(wrapper.findComponent(AvatarImage).props('src'))).toContain(src)
  })

  it('review(3) is five stars, three of them yellow, read as one picture', async () => {
    const td = await cellOf(
      col(({ getValue }) => U.review(getValue() as number)),
      { value: 3 },
    )
    const stars = [...td.querySelectorAll('svg')].map((s) => s.getAttribute('data-color'))
    expect(stars).toEqual(['yellow', 'yellow', 'yellow', 'grey', 'grey'])
    expect(td.querySelector('[role="img"]')!.getAttribute('aria-label')).toBe('3/5')
  })

  it('daysFormatter gives one badge per set day', async () => {
    const td = await cellOf(
      col(({ row }) => U.daysFormatter(row.original)),
      { mondayEnabled: true, fridayEnabled: true },
    )
    expect([...td.querySelectorAll('[data-color="grey"]')].map((b) => b.textContent)).toEqual([
      'hé',
      'pé',
    ])
  })

  it.each([
    ['text', () => 'Szoli 1', 'Szoli 1'],
    ['a view element', () => h('b', 'vastag'), 'vastag'],
    ['a list of view elements', () => [h('i', 'a'), 'b'], 'ab'],
    ['an empty list', () => [], ''],
  ])('other renderers keep drawing %s', async (_what, cell, text) => {
    const td = await cellOf(col(cell), {})
    expect(td.textContent?.trim()).toBe(text)
    expect(td.querySelector('[data-testid="cell-view"]')).toBeNull()
  })

  it('text a customer typed is shown as text, never as markup', async () => {
    const td = await cellOf(
      col(({ getValue }) => U.statusBadge('x', getValue() as string)),
      { value: '<img src=x onerror=alert(1)>' },
    )
    expect(td.querySelector('img')).toBeNull()
    expect(td.textContent).toContain('<img src=x onerror=alert(1)>')
  })
})

describe('a row that opens its record works by keyboard', () => {
  it.each([
    [true, '0', 1],
    [false, null, 0],
  ])('clickable %s: tab stop %s, Enter opens %i times', async (rowClickable, tabindex, opened) => {
    service.getAll.mockResolvedValue({
      items: [{ id: 'r-1', value: 'a' }],
      meta: { totalItems: 1, itemCount: 1, itemsPerPage: 20, totalPages: 1, currentPage: 1 },
    })
    const wrapper = mount(AsyncDataTable, {
      props: { service: 'productApiService', columns: [col(undefined)], rowClickable },
      slots: { rowButtons: () => h('button', { type: 'button', 'data-testid': 'own' }, 'x') },
      global: { plugins: [createCatalogues()] },
      attachTo: document.body,
    })
    await flushPromises()
    const row = wrapper.get('[data-testid="data-table-row"]')
    expect(row.attributes('tabindex') ?? null).toBe(tabindex)
    await row.trigger('keydown', { key: 'Enter' })
    // Enter on a button of the row is that button's, not the row's.
    await wrapper.get('[data-testid="own"]').trigger('keydown', { key: 'Enter' })
    expect(wrapper.emitted('rowSelected') ?? []).toHaveLength(opened)
    wrapper.unmount()
  })
})

import { afterEach, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { createCatalogues } from '@/core/i18n'
import { NEW_RECORD_ID } from '@/services/api-service'
import RecordListPage from './RecordListPage.vue'

// The table's own behaviour has its tests; here it shows its header and two rows.
const TableShell = defineComponent({
  props: { service: { type: String, required: true } },
  setup(props, { slots }) {
    return () =>
      h('div', { 'data-service': props.service }, [
        slots.headerButtons?.(),
        ...[{ id: 7 }, { name: 'no id' }].map((original, index) =>
          h('div', { 'data-row': index }, slots.rowButtons?.({ row: { original, index } })),
        ),
      ])
  },
})

const LEVELS = {
  testId: 'level-list',
  title: 'levels.list.title',
  service: 'levelApiService',
  columns: [],
  createLabel: 'levels.list.create',
  createTestId: 'level-create',
  editTestId: 'level-edit',
}

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
})

it('opens the form of a new record or of the row, and shows the form it is given', async () => {
  wrapper = mount(RecordListPage, {
    props: LEVELS,
    slots: { default: '<p data-testid="form">form</p>' },
    global: { plugins: [createCatalogues()], stubs: { AsyncDataTable: TableShell } },
  })
  expect(wrapper.get('[data-service]').attributes('data-service')).toBe('levelApiService')
  expect(wrapper.find('[data-testid="form"]').exists()).toBe(true)
  await wrapper.get('[data-testid="level-create"]').trigger('click')
  const pencils = wrapper.findAll('[data-testid="level-edit"]')
  expect(pencils.map((p) => p.attributes('aria-label'))).toEqual(['Szerkesztés', 'Szerkesztés'])
  await pencils[0]!.trigger('click')
  await pencils[1]!.trigger('click')
  expect(wrapper.emitted('edit')).toEqual([[NEW_RECORD_ID], ['7'], ['']])
})

it.each([
  ['the company-wide scope and a bare pencil', {}, 'Globális', 0],
  [
    'no scope and the row buttons boxed',
    { scope: null, buttonsClass: 'flex gap-1 row-box' },
    null,
    2,
  ],
])('shows %s', (_name, options, scope, boxes) => {
  wrapper = mount(RecordListPage, {
    props: { ...LEVELS, ...options },
    slots: { rowButtons: '<button data-testid="more">more</button>' },
    global: { plugins: [createCatalogues()], stubs: { AsyncDataTable: TableShell } },
  })
  const header = wrapper.find('[data-testid="level-list"] > *')
  expect(scope === null ? !header.text().includes('Globális') : header.text().includes(scope)).toBe(
    true,
  )
  expect(wrapper.findAll('.row-box')).toHaveLength(boxes)
  // The row's own buttons follow its pencil, in one row.
  for (const row of wrapper.findAll('[data-row]')) {
    const box = boxes ? row.get('.row-box') : row
    expect(box.findAll('button').map((b) => b.attributes('data-testid'))).toEqual([
      'level-edit',
      'more',
    ])
  }
})

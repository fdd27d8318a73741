import { describe, expect, it } from 'vitest'
import { h } from 'vue'
import { mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'
import CellView from './CellView.vue'
import type { CellContent } from './cell-view'

function draw(value: CellContent) {
  return mount(CellView, { props: { value }, global: { plugins: [createCatalogues()] } })
}

describe('the cell view', () => {
  it.each([
    [
      'a status badge',
      DataTableUtils.statusBadge('net', 'nettó'),
      '[data-color="yellow"]',
      'nettó',
    ],
    [
      'a gross badge',
      DataTableUtils.statusBadge('gross', 'bruttó'),
      '[data-color="blue"]',
      'bruttó',
    ],
    ['an unknown status', DataTableUtils.statusBadge('x'), '[data-color="grey"]', 'x'],
    ['a yes', DataTableUtils.boolean(true), '[data-icon="check"][aria-label="igen"]', ''],
    ['a no', DataTableUtils.boolean(false), '[data-icon="x"][aria-label="nem"]', ''],
    ['no picture', DataTableUtils.avatar(null), 'img[src="/no_image.png"]', ''],
    ['three stars of five', DataTableUtils.review(3), '[role="img"][aria-label="3/5"]', ''],
    [
      'weekday badges',
      DataTableUtils.daysFormatter({ tuesdayEnabled: true }),
      '[data-color="grey"]',
      'ke',
    ],
  ])('draws %s', (_kind, value, selector, text) => {
    const view = draw(value)
    expect(view.find('[data-testid="cell-view"]').exists()).toBe(true)
    const found = view.find(selector)
    expect(found.exists()).toBe(true)
    if (text) expect(found.text()).toBe(text)
  })

  it('lights the stars up to the score', () => {
    const view = draw(DataTableUtils.review(2))
    expect(view.findAll('[data-icon="star"][data-color="yellow"]')).toHaveLength(2)
    expect(view.findAll('[data-icon="star"][data-color="grey"]')).toHaveLength(3)
  })

  it.each([
    ['text', '<b>nem jelölés</b>'],
    ['view elements', h('em', 'kiemelve')],
  ])('draws %s as given, never as markup', (_kind, value) => {
    const view = draw(value)
    expect(view.find('[data-testid="cell-view"]').exists()).toBe(false)
    expect(view.find('b').exists()).toBe(false)
    expect(view.text()).toBe(typeof value === 'string' ? value : 'kiemelve')
  })
})

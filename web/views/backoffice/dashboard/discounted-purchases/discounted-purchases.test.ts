// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { createCatalogues, loadTextGroups } from '@/core/i18n'
import { formatReportMoney } from '../reports'
import { itemRowKey, summaryMetrics, typeCaption, typeSums } from './discounted-purchases'

// These texts come with their screens, as on the page.
await loadTextGroups('dashboard-reports')

const { t } = createCatalogues().global

describe('discount sums per type', () => {
  it('adds each item to its type', () => {
    const sums = typeSums([
      { type: 'product', count: 2, discountValue: 100 },
      { type: 'product', count: 3, discountValue: 250 },
      { type: 'session' },
      { type: 'gift', count: 9, discountValue: 9 },
    ])
    expect(sums).toEqual({
      product: { count: 5, value: 350 },
      pass: { count: 0, value: 0 },
      session: { count: 0, value: 0 },
    })
    const product = summaryMetrics(
      {
        items: [
          { type: 'product', count: 2, discountValue: 100 },
          { type: 'product', count: 3, discountValue: 250 },
        ],
        byStudio: [],
        total: { count: 5, discountValue: 350 },
      },
      t,
    )[1]
    expect(product).toEqual({
      label: 'Termék kedvezmények',
      value: formatReportMoney(350),
      caption: '5 db',
    })
  })

  it.each([
    ['a pass only', [{ type: 'pass', count: 1 }], 'Bérlet'],
    [
      'every type, in their fixed order',
      [
        { type: 'session', count: 1 },
        { type: 'product', count: 1 },
        { type: 'pass', count: 4 },
      ],
      'Termék, Bérlet, Szolizás',
    ],
    ['nothing', [], '-'],
  ])('captions %s', (_case, items, caption) => {
    expect(typeCaption(typeSums(items), t)).toBe(caption)
  })

  it('keys an item by studio, type, target and comment', () => {
    expect(itemRowKey({ studioId: 's', type: 'pass', targetId: 'p', discountComment: 'VIP' })).toBe(
      's-pass-p-VIP',
    )
    expect(itemRowKey({ studioId: 's', type: 'pass', targetId: 'p', discountComment: '' })).toBe(
      's-pass-p-nocomment',
    )
  })
})

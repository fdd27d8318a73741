// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  allTicked,
  barcodesText,
  categoryName,
  closesNow,
  differenceText,
  rangeText,
  savedLines,
  simulationSums,
  visibleProducts,
} from './stock-taking'

describe('expected range', () => {
  it.each([
    [{ lowerBound: 3, upperBound: 0 }, ' – ', '0 db'],
    [{ lowerBound: -2, upperBound: 5 }, ' – ', '0 – 5 db'],
    [{ lowerBound: 2, upperBound: 4 }, ' - ', '2 - 4 db'],
    [{ upperBound: 1 }, ' – ', '0 – 1 db'],
  ])('%o reads %s %s', (bounds, separator, text) => {
    expect(rangeText({ id: 1, ...bounds }, separator)).toBe(text)
  })
})

describe('all lines ticked', () => {
  const on = { id: 1, checked: true }
  const off = { id: 2, checked: false }
  it.each([
    ['no lines at all', [], [], true],
    ['every category ticked, no products', [on, on], [], true],
    ['a category not ticked, no products', [on, off], [], false],
    ['products present: categories do not count', [off], [on], true],
    ['a product not ticked', [], [on, off], false],
  ])('%s', (_name, categories, products, expected) => {
    expect(allTicked(categories, products)).toBe(expected)
  })
})

describe('closing simulation', () => {
  it('splits the sums by the sign of the difference and nets them', () => {
    expect(
      simulationSums([
        { difference: -2, subtotal: -3000 },
        { difference: 1, subtotal: 1500 },
        { difference: 3, subtotal: 600 },
        { difference: 0, subtotal: 0 },
      ]),
    ).toEqual({ deficit: -3000, surplus: 2100, net: -900 })
    expect(simulationSums(undefined)).toEqual({ deficit: 0, surplus: 0, net: 0 })
  })

  it.each([
    [{ nextStatus: 'done', newProducts: [] }, true],
    [{ nextStatus: 'done', newProducts: [{ id: 1 }] }, false],
    [{ nextStatus: 'open', newProducts: [] }, false],
    [null, false],
  ])('%o closes now: %s', (simulation, expected) => {
    expect(closesNow(simulation)).toBe(expected)
  })
})

describe('line texts', () => {
  it.each([
    ['["1", "2"]', '1, 2'],
    ['[]', '-'],
    ['{"a":1}', '-'],
    ['nem json', '-'],
    [null, '-'],
  ])('barcodes %s read %s', (barcodes, text) => {
    expect(barcodesText({ product: { barcodes } })).toBe(text)
  })

  it('surplus, deficit and a match', () => {
    expect([2, -3, 0].map((difference) => differenceText({ id: 1, difference }))).toEqual([
      '2 db többlet',
      '3 db hiány',
      '',
    ])
  })

  it('a category names its parent', () => {
    expect(
      categoryName({ id: 1, category: { name: 'Krémek', parent: { name: 'Termékek' } } }),
    ).toBe('Krémek (szülő: Termékek)')
    expect(categoryName({ id: 1, category: { name: 'Krémek', parent: null } })).toBe('Krémek')
  })
})

describe('which product lines show', () => {
  const lines = [
    { id: 1, difference: 0, product: { category: { id: 'a' } } },
    { id: 2, difference: -1, product: { category: { id: 'b' } } },
  ]
  it.each([
    ['open, no filter', 'open', '', [1, 2]],
    ['open, filtered', 'open', 'a', [1]],
    ['done ignores the filter and keeps differences', 'done', 'a', [2]],
  ])('%s', (_name, status, filter, ids) => {
    expect(visibleProducts(lines, status, filter).map((l) => l.id)).toEqual(ids)
  })
})

it('a save carries every line with its count and tick only', () => {
  expect(savedLines([{ id: 1, count: 2, checked: true, difference: 4 }, { id: 2 }])).toEqual([
    { id: 1, count: 2, checked: true },
    { id: 2, count: 0, checked: false },
  ])
})

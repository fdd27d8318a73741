// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { attributeOptions, attributePairs, valueMap } from './attribute-values'

describe('attribute choices', () => {
  it.each([
    ['piros,kék', ['piros', 'kék']],
    ['S, M', ['S', ' M']],
    ['a,,b', ['a', 'b']],
    ['egy', ['egy']],
    ['', []],
    [null, []],
    [undefined, []],
  ])('%j offers %j', (values, options) => {
    expect(attributeOptions(values)).toEqual(options)
  })
})

describe('attribute values', () => {
  it('sends every stored value back, also of an attribute no longer listed', () => {
    const map = valueMap([
      { attribute: { id: 'at-1' }, value: 'piros' },
      { attribute: { id: 'gone' }, value: 'x' },
      { attribute: null, value: 'lost' },
      { attribute: { id: 'at-2' }, value: null },
    ])
    map['at-1'] = 'kék'
    expect(attributePairs(map)).toEqual([
      { attributeId: 'at-1', value: 'kék' },
      { attributeId: 'gone', value: 'x' },
      { attributeId: 'at-2', value: '' },
    ])
  })

  it('saves an empty list for a product without attributes', () => {
    expect(attributePairs(valueMap([]))).toEqual([])
  })
})

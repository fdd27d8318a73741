// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  bedNumber,
  historyItems,
  historyTotal,
  purchaseTime,
  studioName,
  usedSeconds,
} from './pass-history'

describe('a page of the pass history', () => {
  const twenty = Array.from({ length: 20 }, (_, i) => ({ id: `s-${i}` }))
  it.each([
    ['meta.totalItems', { items: twenty, meta: { totalItems: 45 }, total: 99 }, 45],
    ['total without meta', { items: twenty, total: 33 }, 33],
    ['meta without totalItems falls to total', { items: twenty, meta: {}, total: 21 }, 21],
    ['neither: the page length', { items: twenty }, 20],
    ['a plain list', twenty, 20],
  ])('counts %s', (_case, answer, total) => {
    const items = historyItems(answer)
    expect(items).toHaveLength(20)
    expect(historyTotal(answer, items.length)).toBe(total)
  })

  it('reads nothing from an answer without sessions', () => {
    expect(historyItems({ items: 'none' })).toEqual([])
    expect(historyItems(null)).toEqual([])
  })
})

describe('one line of the pass history', () => {
  it.each([
    [
      'a usage of this pass as JSON text',
      { seconds: 900, usages: '[{"passId":"p1","seconds":600}]' },
      600,
    ],
    [
      'a usage list of another pass',
      { seconds: 900, usages: [{ passId: 'p2', seconds: 60 }] },
      900,
    ],
    ['text that is not JSON', { seconds: 300, usages: 'broken' }, 300],
    ['nothing at all', {}, 0],
  ])('takes the used seconds from %s', (_case, session, seconds) => {
    expect(usedSeconds(session, 'p1')).toBe(seconds)
  })

  it.each([
    [{ device: { placeNumber: 3, name: 'Szolárium 3' } }, { number: '3' }],
    [{ device: { name: 'Szolárium 2' } }, { name: 'Szolárium 2' }],
    [{ device: {} }, {}],
  ])('names the bed of %j', (session, bed) => {
    expect(bedNumber(session)).toEqual(bed)
  })

  it('names the studio from the checkout, else the session, else the bed', () => {
    expect(studioName({ checkout: { studio: { name: 'A' } }, studio: { name: 'B' } })).toBe('A')
    expect(studioName({ studio: { name: 'B' }, device: { studio: { name: 'C' } } })).toBe('B')
    expect(studioName({ device: { studio: { name: 'C' } } })).toBe('C')
    expect(studioName({})).toBe('')
  })

  it('finds the purchase time in the first field that is set', () => {
    expect(purchaseTime({ purchaseDate: '2026-01-02', createdAt: '2025-01-01' })).toBe('2026-01-02')
    expect(purchaseTime({ checkout: { createdAt: '2026-05-05' } } as never)).toBe('2026-05-05')
    expect(purchaseTime({})).toBeUndefined()
  })
})

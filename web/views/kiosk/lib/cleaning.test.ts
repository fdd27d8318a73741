// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ApiFailure } from '@/services/api-client'
import { bedsOf, cleaningUserId, dutiesOf, errorDetails } from './cleaning'

describe('cleaning user id', () => {
  it.each([
    ['{"userId":"u-7"}', 'u-7'],
    ['{"id":"e1"}', 'e1'],
    ['{"user":{"id":"e2"}}', 'e2'],
    ['  e-plain  ', 'e-plain'],
    ['{"userId":42}', '{"userId":42}'],
    ['"e-text"', 'e-text'],
    ['{"userId":" u-8 "}', 'u-8'],
    ['   ', null],
    ['""', null],
  ])('%s gives %s', (scanned, expected) => {
    expect(cleaningUserId(scanned)).toBe(expected)
  })
})

describe('closing dialog lists', () => {
  it('offers only the four tanning-bed kinds, from a list or from items', () => {
    const devices = [
      { id: 'a', type: 'lay_down_tanning_bed' },
      { id: 'b', type: 'legacy_stand_up_tanning_bed' },
      { id: 'c', type: 'cash_register' },
    ]
    expect(bedsOf(devices).map((d) => d.id)).toEqual(['a', 'b'])
    expect(bedsOf({ items: devices }).map((d) => d.id)).toEqual(['a', 'b'])
    expect(bedsOf(null)).toEqual([])
    expect(dutiesOf({ items: [{ id: 1 }] })).toEqual([])
  })
})

describe('error details', () => {
  const answer = (status: number, body: unknown) =>
    new ApiFailure('answer', 'failed', { status, statusText: '', headers: {}, body })
  it.each([
    [
      'status, message and the whole body',
      answer(400, { message: 'Nincs jog' }),
      'HTTP 400\nNincs jog\n{\n  "message": "Nincs jog"\n}',
    ],
    [
      'a list message',
      answer(422, { message: ['a', 'b'] }),
      'HTTP 422\na, b\n{\n  "message": [\n    "a",\n    "b"\n  ]\n}',
    ],
    ['a text body', answer(502, 'Bad gateway'), 'HTTP 502\nBad gateway'],
    ['no body', answer(500, ''), 'HTTP 500'],
    ['no answer', new Error('offline'), 'offline'],
    ['nothing at all', new Error(''), 'fallback'],
  ])('%s', (_n, failure, expected) => {
    expect(errorDetails(failure, 'fallback')).toBe(expected)
  })
})

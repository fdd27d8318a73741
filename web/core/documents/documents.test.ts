import { CalendarDate } from '@internationalized/date'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { expiryTimestamp, localToday, shiftYears, shownFileName, splitByStatus } from './documents'

describe('shownFileName', () => {
  const forty = 'a'.repeat(36) + '.pdf'
  it.each([
    ['41 characters: 39 and "..."', 'b' + forty, 'b' + 'a'.repeat(36) + '.p...'],
    ['40 characters kept whole', forty, forty],
    ['UTF-8 bytes read one per character are decoded', 'Ã¡rlista.pdf', 'árlista.pdf'],
    ['a name that is no UTF-8 byte string stays', 'árlista.pdf', 'árlista.pdf'],
    ['a name with characters beyond one byte stays', 'szerződés.pdf', 'szerződés.pdf'],
    ['nothing stored', null, ''],
  ])('%s', (_case, stored, shown) => {
    expect(shownFileName(stored)).toBe(shown)
  })

  it('cuts after the repair, counting decoded characters', () => {
    const stored = 'Ã¡'.repeat(41)
    expect(shownFileName(stored)).toBe('á'.repeat(39) + '...')
  })
})

describe('expiry date', () => {
  afterEach(() => vi.useRealTimers())

  it.each([
    ['29 February a year on', new CalendarDate(2024, 2, 29), 1, '2025-02-28'],
    ['29 February a year back', new CalendarDate(2024, 2, 29), -1, '2023-02-28'],
    ['28 February into a leap year', new CalendarDate(2023, 2, 28), 1, '2024-02-28'],
    ['an ordinary day', new CalendarDate(2025, 3, 15), -1, '2024-03-15'],
  ])('%s', (_case, day, years, shifted) => {
    expect(shiftYears(day, years).toString()).toBe(shifted)
  })

  it('the upload panel starts on a leap day, and a year on is 28 February', () => {
    // Noon of the station's own day: noon in UTC is already 1 March east of UTC+12.
    vi.useFakeTimers({ now: new Date(2024, 1, 29, 12) })
    const start = localToday()
    expect(start.toString()).toBe('2024-02-29')
    expect(shiftYears(start, 1).toString()).toBe('2025-02-28')
    expect(shiftYears(start, -1).toString()).toBe('2023-02-28')
  })

  it('sends the chosen day at local midnight', () => {
    const sent = new Date(expiryTimestamp(new CalendarDate(2025, 3, 15)))
    expect([sent.getFullYear(), sent.getMonth() + 1, sent.getDate()]).toEqual([2025, 3, 15])
    expect([sent.getHours(), sent.getMinutes(), sent.getSeconds()]).toEqual([0, 0, 0])
  })
})

it('splits documents by status only, keeping their order', () => {
  const docs = [
    { id: 1, status: 'expired' },
    { id: 2, status: 'active' },
    { id: 3, status: 'other' },
    { id: 4, status: 'active' },
  ]
  const { active, expired } = splitByStatus(docs)
  expect(active.map((d) => d.id)).toEqual([2, 4])
  expect(expired.map((d) => d.id)).toEqual([1])
})

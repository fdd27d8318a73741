// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { expiryIso, quickPickInstant, utcCalendarDay } from './expiry'
import { deviceExpirationSchema } from './device-forms'

const SAVED_TZ = process.env.TZ
beforeAll(() => {
  process.env.TZ = 'Europe/Budapest'
})
afterAll(() => {
  if (SAVED_TZ === undefined) delete process.env.TZ
  else process.env.TZ = SAVED_TZ
})

const dayText = (d: Date) =>
  `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`

describe('expiry quick picks', () => {
  it.each([
    // 00:30 on a winter night is still the previous day in UTC.
    ['2025-01-10T00:30:00+01:00', 90, '2025-04-09', '2025-04-09T00:00:00.000Z'],
    ['2025-01-10T12:00:00+01:00', 90, '2025-04-10', '2025-04-10T00:00:00.000Z'],
    ['2025-01-10T12:00:00+01:00', 30, '2025-02-09', '2025-02-09T00:00:00.000Z'],
    ['2025-06-10T01:30:00+02:00', 60, '2025-08-08', '2025-08-08T00:00:00.000Z'],
  ])('from %s, %i days: day %s, sent as %s', async (now, days, day, sent) => {
    const field = utcCalendarDay(quickPickInstant(new Date(now), days))
    expect(dayText(field)).toBe(day)
    expect(expiryIso(field)).toBe(sent)
    const parsed = await deviceExpirationSchema.parseAsync({ expiresAt: field })
    expect(parsed).toEqual({ expiresAt: sent })
  })

  it('keeps the local clock time across a change to summer time', () => {
    const later = quickPickInstant(new Date('2025-03-20T10:00:00+01:00'), 30)
    expect(later.getHours()).toBe(10)
    expect(dayText(later)).toBe('2025-04-19')
  })

  it('sends no expiry when no day is chosen', async () => {
    expect(await deviceExpirationSchema.parseAsync({})).toEqual({})
  })
})

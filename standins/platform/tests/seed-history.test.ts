// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { rebaseHistory } from '../src/seed-history.ts'
import { demoSeed } from './demo-platform.ts'

const seedOf = (endedAt: string) => ({
  'cashier-sessions': [{ id: 's', startedAt: '2026-03-02T07:00:00.000Z', endedAt }],
  dashboard: { 'cashier-sessions': [{ openedAt: '2026-03-01' }] },
  employees: [{ id: 'e', createdAt: '2024-09-02T08:00:00.000Z' }],
})

describe('the seed history dated before the day the stand-in starts', () => {
  it.each([
    // today, the history's newest day, the newest day after the move
    ['2026-03-03', '2026-03-02', '2026-03-02'],
    ['2026-03-09', '2026-03-02', '2026-03-02'],
    ['2026-03-10', '2026-03-02', '2026-03-09'],
    ['2026-12-17', '2026-03-02', '2026-12-14'],
    ['2026-03-02', '2026-03-02', '2026-02-23'],
    ['2026-01-05', '2026-03-02', '2025-12-29'],
  ])('on %s, a history ending %s ends %s, on the same weekday', (today, newest, moved) => {
    const rebased = rebaseHistory(seedOf(`${newest}T19:00:00.000Z`), today) as any
    const [session] = rebased['cashier-sessions']
    expect(session.endedAt).toBe(`${moved}T19:00:00.000Z`)
    expect(new Date(session.endedAt).getUTCDay()).toBe(new Date(`${newest}T12:00:00Z`).getUTCDay())
    expect(session.endedAt < `${today}`).toBe(true)
    // Days without a time move alike; what is not history keeps its day.
    const shift = Date.parse(session.startedAt) - Date.parse('2026-03-02T07:00:00.000Z')
    expect(Date.parse(rebased.dashboard['cashier-sessions'][0].openedAt)).toBe(
      Date.parse('2026-03-01') + shift,
    )
    expect(rebased.employees[0].createdAt).toBe('2024-09-02T08:00:00.000Z')
  })

  it('moves the demo seed’s last close into the weeks before today, its counts as written', () => {
    const rebased = rebaseHistory(demoSeed, '2026-12-17') as any
    const closes = rebased['cashier-sessions'].map((s: any) => s.endedAt).sort()
    expect(closes.at(-1) < '2026-12-17').toBe(true)
    // The history's newest day (a report row) lands in the last week; its closes before it.
    expect(closes.at(-1) >= '2026-11-19').toBe(true)
    const last = rebased['cashier-sessions'].find((s: any) => s.endBalances)
    expect(last.endBalances).toEqual((demoSeed['cashier-sessions'] as any[])[0].endBalances)
  })
})
